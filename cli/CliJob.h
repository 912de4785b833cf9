#pragma once

#include "cli/CliOptions.h"
#include "protocol/Frame.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// What a request waits for.
enum class Awaited {
    Nothing,        // sent and done (--no-wait)
    Address,        // 68 04 07 AA CS
    AddressWritten, // 68 04 02 FF CS
    CardAt,         // 68 07 AA D1..D4 CS with AA = value
    ShortKind,      // 68 04 KK DD CS with KK = value, the request's command code
};

// One request on one port and the reply it waits for.
struct CExchange {
    ByteVector request;
    Awaited awaited = Awaited::Nothing;
    int value = 0;
    int baud = 0; // find: the line speed to send at; 0 keeps the line as opened
};

bool Accepts(const CExchange& exchange, std::span<const Byte> frame);

// Frame bytes as the request text: "68 03 07 0a".
QString HexText(std::span<const Byte> bytes);

// What a port's run of the command came to.
struct CPortResult {
    int exitCode = EXIT_ALL_DONE;
    QString errorKind; // empty on success; open, no-reply, checksum, unexpected-reply, lost
    QString error;     // for people
    ByteVector request;
    ByteVector reply;
    QJsonObject values;      // the decoded values
    QString text;            // for people, on success
    bool powerCycle = false; // the sensor takes the change only after a power cycle
    bool lineEchoes = false; // the line sent the requests back (loopback, RS-485)
};

// A reply for people, and its decoded values for --json.
QString DescribeReply(std::span<const Byte> frame, QJsonObject& values);

// The window's own warning after a changed setting.
QString PowerCycleWarning();

// The requests one command sends on one port, in order: later ones may depend
// on earlier replies (read-card reads the address first; find steps through
// the rates until one answers).
class CCommandJob {
public:
    explicit CCommandJob(const CCliOptions& options);

    // The next exchange, or nothing when the command is done.
    std::optional<CExchange> Next();
    // The awaited reply of the exchange Next gave last.
    void Answered(std::span<const Byte> reply);
    // No awaited reply in time, retries spent: true when the command goes on
    // (find tries the next rate), false when it fails.
    bool GoOnAfterTimeout();
    // Fills the decoded values and the text of a successful run.
    void Describe(CPortResult& result) const;
    // find: true when no rate answered.
    bool FoundNothing() const { return m_bFindDone && m_nFoundBaud == 0; }

private:
    const CCliOptions& m_opts;
    int m_nStep = 0;
    int m_nAddress = -1;  // read from the sensor, or given
    int m_nFoundBaud = 0; // find
    bool m_bFindDone = false;
    ByteVector m_lastReply;
};
