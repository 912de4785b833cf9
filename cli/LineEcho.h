#pragma once

#include "cli/CliJob.h"

#include <QString>
#include <span>

// An echoing line (a loopback plug, an RS-485 adapter that hears itself)
// sends every request back before any answer. It shows itself by a copy of a
// request that is no reply (read-address); from then on one copy of each
// request sent is passed over, so that no echo is taken for the answer.
class CLineEcho {
public:
    bool Echoes() const { return m_bEchoes; }
    // A new exchange begins.
    void Begin();
    // Its request has gone out (again).
    void Sent();
    // Bytes heard while the exchange waits for its reply.
    void Notice(std::span<const Byte> bytes, const CExchange& exchange);
    // A good frame heard while the exchange waits: true when it is the echo
    // of the request, to be passed over.
    bool IsEcho(const ByteVector& frame, const CExchange& exchange);
    // Said after a result on a line that echoes; empty on any other.
    QString Note() const;
    // Said while a port waits for a sensor on a line that echoes, with no
    // sensor answering behind it.
    static QString WaitingText();

private:
    bool m_bEchoes = false;
    int m_nDue = 0;
    ByteVector m_heardTail; // the last bytes heard, as long as the request
};
