#pragma once

#include "protocol/Frame.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <span>

// A QLN-72T sensor as the setup tool sees it over the line: it cuts request
// frames out of the bytes it is fed and answers each one it understands.
// Frames with a bad checksum, unknown commands and card reads addressed to
// another sensor get no answer, like the real device on a shared bus.
class CSensorModel {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int DEFAULT_ADDRESS = 1;
    static constexpr Byte REPLY_DONE = 0xFF;
    static constexpr int DEFAULT_INTERVAL_MS = 200;

    // Feeds received bytes and returns every reply they complete, in order.
    ByteVector Feed(std::span<const Byte> bytes);

    // In continuous output mode with a card present the sensor keeps sending the
    // card frame. Returns that frame when one is due at now, else nothing.
    ByteVector Poll(Clock::time_point now);
    // When the next continuous frame is due; nullopt-like max() when none will be.
    Clock::time_point NextOutputTime() const;

    // The reply to a card read: address, then the four card bytes.
    ByteVector CardFrame() const;

    int Address() const { return m_nAddress; }
    void SetAddress(int address) { m_nAddress = address & 0xFF; }
    Byte BaudCode() const { return m_nBaudCode; }
    Byte OutputMode() const { return m_nOutputMode; }
    void SetOutputMode(Byte mode);
    Byte OutputContent() const { return m_nOutputContent; }
    const std::array<Byte, 4>& CardData() const { return m_cardData; }
    // Puts a card in front of the sensor.
    void SetCard(std::uint32_t number, const std::array<Byte, 4>& data);
    void SetIntervalMs(int ms);
    // A faulty line: requests of this command get no reply. With takesEffect
    // they still do what they ask (the reply is lost on the way back), else
    // the sensor never hears them.
    void SetUnanswered(Byte command, bool takesEffect);
    // A line that loses the next count replies: the requests still do what
    // they ask, their replies never come back.
    void SetLostReplies(int count) { m_nLostReplies = count > 0 ? count : 0; }
    int LostReplies() const { return m_nLostReplies; }

private:
    ByteVector Answer(std::span<const Byte> frame);
    static ByteVector ShortReply(Byte kind, Byte data);
    bool OutputsContinuously() const;

    int m_nAddress = DEFAULT_ADDRESS;
    Byte m_nBaudCode = BAUD_CODE_9600;
    Byte m_nOutputMode = OUTPUT_MODE_ANSWER;
    Byte m_nOutputContent = OUTPUT_CONTENT_DATA;
    bool m_bCard = false;
    std::uint32_t m_nCardNumber = 0;
    std::array<Byte, 4> m_cardData{};
    int m_nIntervalMs = DEFAULT_INTERVAL_MS;
    Clock::time_point m_nextOutput{};
    unsigned m_unanswered = 0; // bit n: command n gets no reply
    unsigned m_unheard = 0;    // bit n: and is not heard at all
    int m_nLostReplies = 0;

    // The request being collected: start byte, length byte, then the rest.
    std::array<Byte, 8> m_request{};
    int m_nCount = 0;
};
