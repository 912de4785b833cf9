#pragma once

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QList>
#include <QString>
#include <optional>

// A port behind a serial server, named as a URL: rfc2217://HOST:PORT (telnet
// with the COM-PORT option, so the line settings reach the far line) or
// socket://HOST:PORT (raw TCP). An IPv6 host is written in brackets, [::1].
struct CNetworkAddress {
    Q_DECLARE_TR_FUNCTIONS(CNetworkAddress)

public:
    bool rfc2217 = true;
    QString host; // without brackets
    quint16 port = 0;

    // True when the text is meant as a URL, whether or not it is right: it
    // starts with one of the two schemes in any case, however the rest is
    // written (rfc2217:/host), or with another scheme and a slash (telnet://,
    // loop://), blanks before it included. Parse then says what is wrong, so
    // that a mistyped URL is never taken for a device that is missing.
    static bool IsNetworkPortName(const QString& text);
    // The address, or nothing with *error saying what is wrong with the text.
    static std::optional<CNetworkAddress> Parse(const QString& text, QString* error = nullptr);

    // "HOST:PORT", IPv6 in brackets: how messages name the server.
    QString HostPort() const;
    // The URL in its plain form: lower-case scheme and host.
    QString Url() const;

    // The addresses the host stands for: itself when it is one, else what a
    // look-up within ms finds (nothing when it finds nothing in time).
    QList<QHostAddress> Addresses(int ms) const;
    // When the two name one server's port, in either URL form and by any
    // spelling of its host (127.0.0.1, 127.1 and localhost; [::1] and
    // [0:0::1]): the same port and a host or an address in common, given as
    // HOST:PORT. Else nothing.
    static std::optional<QString> SameServer(const CNetworkAddress& a, const CNetworkAddress& b,
                                             int ms);
};

// A host name looked up within ms. QTcpSocket's own blocking connect looks
// names up with no limit at all; a look-up left behind when time runs out
// finishes on its own thread and is dropped.
std::optional<QHostInfo> LookUpHostWithin(const QString& host, int ms);
