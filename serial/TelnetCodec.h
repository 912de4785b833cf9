#pragma once

#include "protocol/Frame.h"

#include <array>
#include <cstddef>
#include <span>
#include <vector>

// The telnet layer of a network port: the receive state machine, option
// negotiation by the Q method (which never loops: a request already answered
// or already in the state asked for is not answered again) and IAC doubling.
// It does no I/O: Feed takes what the socket delivered, and what it wants sent
// (answers to the server's negotiation) waits in TakeToSend.
//
// We offer BINARY and SUPPRESS-GO-AHEAD both ways, and COM-PORT-OPTION from our
// side when the line settings are to reach the far line; everything else (ECHO
// among it: the sensor's bytes must not come back as if the sensor sent them)
// is refused.
class CTelnetCodec {
public:
    static constexpr Byte IAC = 255;
    static constexpr Byte DONT = 254;
    static constexpr Byte DO = 253;
    static constexpr Byte WONT = 252;
    static constexpr Byte WILL = 251;
    static constexpr Byte SB = 250;
    static constexpr Byte SE = 240;
    static constexpr Byte OPT_BINARY = 0;
    static constexpr Byte OPT_ECHO = 1;
    static constexpr Byte OPT_SGA = 3;
    static constexpr Byte OPT_COM_PORT = 44;
    // Longer subnegotiations than this are cut: RFC 2217's longest is a
    // signature text, and nothing here reads more than a few bytes of one.
    static constexpr std::size_t MAX_SUBNEGOTIATION = 256;

    // What has become of COM-PORT-OPTION on our side.
    enum class ComPort { NotAsked, Asked, Agreed, Refused };

    // wantComPort: offer COM-PORT-OPTION (rfc2217); Start then asks for it.
    explicit CTelnetCodec(bool wantComPort);

    // Queues our own requests: WILL and DO BINARY and SGA, WILL COM-PORT.
    void Start();
    // Takes received bytes: line data goes to TakeData, each complete
    // COM-PORT subnegotiation (without the option byte) to TakeSubnegotiations.
    void Feed(std::span<const Byte> bytes);

    ByteVector TakeData();
    std::vector<ByteVector> TakeSubnegotiations();
    ByteVector TakeToSend();
    bool HasToSend() const { return !m_toSend.empty(); }

    // Line data as it must go on the wire: IAC doubled, and while the server has
    // not agreed to binary from us, CR followed by NUL.
    void AppendData(ByteVector& out, std::span<const Byte> data) const;
    // IAC SB COM-PORT payload IAC SE, the payload's IAC doubled.
    static void AppendComPortCommand(ByteVector& out, std::span<const Byte> payload);

    ComPort ComPortState() const;
    // Whether an option is on, or asked for and not yet answered (wanted),
    // on our side (ours) or the server's.
    bool IsOnOrWanted(bool ours, Byte option) const;

private:
    enum class Q : Byte { No, Yes, WantNo, WantYes };
    enum class Rx : Byte { Data, Cr, Iac, Verb, Sb, SbIac };

    bool AcceptsUs(Byte option) const;
    bool AcceptsHim(Byte option) const;
    void Send(Byte verb, Byte option);
    void OnVerb(Byte verb, Byte option);
    void EndSubnegotiation();

    bool m_bWantComPort;
    std::array<Q, 256> m_us{};
    std::array<Q, 256> m_him{};
    bool m_bComPortRefused = false;
    Rx m_rx = Rx::Data;
    Byte m_verb = 0;
    ByteVector m_sb;
    bool m_bSbCut = false;
    ByteVector m_data;
    std::vector<ByteVector> m_subs;
    ByteVector m_toSend;
};
