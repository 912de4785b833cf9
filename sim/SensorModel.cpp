/*
 * Plays the sensor's side of the line in two ways: Feed collects requests byte by byte and has
 * Answer check and carry out each whole one, while Poll sends the card frame unasked when it is
 * due. Both use the same address, card and output settings, so a request can change what Poll
 * sends next. It does no I/O, and the time comes in only through Poll's argument.
 */
#include "sim/SensorModel.h"

#include <algorithm>

namespace {
// A request is L + 1 bytes long; the sensor knows only these lengths.
bool IsRequestLength(Byte length) {
    return length == 3 || length == 4 || length == 7;
}
} // namespace

ByteVector CSensorModel::Feed(std::span<const Byte> bytes) {
    ByteVector replies;
    for (Byte b : bytes) {
        // Requests are cut by their length byte, not by the next 0x68: a payload
        // or checksum byte may well be 0x68 (write address 0x62 has checksum 0x68).
        if (m_nCount == 0) {
            if (b == FRAME_START)
                m_request[m_nCount++] = b;
            continue;
        }
        // This check also keeps the request within m_request: the longest, L = 7, fills its 8
        // bytes. A start byte in the length's place counts as a new start, so after 68 68 the next
        // byte is again taken as a length.
        if (m_nCount == 1 && !IsRequestLength(b)) {
            m_nCount = b == FRAME_START ? 1 : 0;
            continue;
        }
        m_request[m_nCount++] = b;
        // With L = 4 the request is complete at 5 bytes; a partial one stays in m_request for the
        // next Feed.
        if (m_nCount == m_request[1] + 1) {
            ByteVector reply = Answer(std::span<const Byte>(m_request).first(m_nCount));
            // Only a reply that would have been sent uses up the count, and by now Answer has
            // carried out the request.
            if (!reply.empty() && m_nLostReplies > 0) {
                --m_nLostReplies;
                reply.clear();
            }
            replies.insert(replies.end(), reply.begin(), reply.end());
            m_nCount = 0;
        }
    }
    return replies;
}

void CSensorModel::SetUnanswered(Byte command, bool takesEffect) {
    // The mask keeps the shift below 32; Answer finds the bit with the same mask.
    const unsigned bit = 1U << (command & 0x1F);
    m_unanswered |= bit;
    m_unheard = takesEffect ? m_unheard & ~bit : m_unheard | bit;
}

ByteVector CSensorModel::Answer(std::span<const Byte> frame) {
    const std::size_t length = frame[1];
    // The checksum covers the length byte up to the last payload byte: for L = 4, bytes 1 to 3 are
    // checked against byte 4.
    if (FrameChecksum(frame.subspan(1, length - 1)) != frame[length])
        return {};
    const Byte command = frame[2];
    const unsigned bit = 1U << (command & 0x1F);
    if ((m_unheard & bit) != 0)
        return {};
    // With the bit still set the inner call would come back here without end, so it is cleared for
    // that one call and then restored.
    if ((m_unanswered & bit) != 0) {
        m_unanswered &= ~bit; // answered normally below, then dropped
        static_cast<void>(Answer(frame));
        m_unanswered |= bit;
        return {};
    }
    if (length == 3)
        return command == CMD_READ_ADDRESS
                   ? ShortReply(CMD_READ_ADDRESS, static_cast<Byte>(m_nAddress))
                   : ByteVector{};
    if (length == 7) {
        if (command != CMD_WRITE_CARD)
            return {};
        std::copy_n(frame.begin() + 3, m_cardData.size(), m_cardData.begin());
        m_bCard = true;
        return ShortReply(CMD_WRITE_CARD, REPLY_DONE);
    }
    // With L = 4, byte 3 is the new setting, or for a card read the address being asked.
    const Byte value = frame[3];
    switch (command) {
    case CMD_READ_CARD:
        if (value != m_nAddress || !m_bCard)
            return {};
        return CardFrame();
    case CMD_WRITE_ADDRESS:
        m_nAddress = value;
        break;
    case CMD_SET_BAUD:
        m_nBaudCode = value;
        break;
    case CMD_SET_OUTPUT_MODE:
        SetOutputMode(value);
        break;
    case CMD_SET_OUTPUT_CONTENT:
        m_nOutputContent = value;
        break;
    default:
        return {};
    }
    return ShortReply(command, REPLY_DONE);
}

ByteVector CSensorModel::ShortReply(Byte kind, Byte data) {
    ByteVector reply = {FRAME_START, 0x04, kind, data, 0};
    reply[4] = FrameChecksum(std::span<const Byte>(reply).subspan(1, 3));
    return reply;
}

ByteVector CSensorModel::CardFrame() const {
    std::array<Byte, 4> body = m_cardData;
    if (m_nOutputContent == OUTPUT_CONTENT_CARD_NO) {
        // High byte first: card number 0x12345678 goes out as 12 34 56 78.
        for (std::size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<Byte>(m_nCardNumber >> (24 - 8 * i));
    }
    ByteVector frame = {FRAME_START, 0x07, static_cast<Byte>(m_nAddress), body[0], body[1], body[2],
                        body[3],     0};
    frame[7] = FrameChecksum(std::span<const Byte>(frame).subspan(1, 6));
    return frame;
}

void CSensorModel::SetOutputMode(Byte mode) {
    m_nOutputMode = mode;
    // The clock's epoch lies in the past, so the first continuous frame is due at once, not after
    // an interval.
    m_nextOutput = Clock::time_point{};
}

void CSensorModel::SetCard(std::uint32_t number, const std::array<Byte, 4>& data) {
    m_nCardNumber = number;
    m_cardData = data;
    m_bCard = true;
}

void CSensorModel::SetIntervalMs(int ms) {
    // An interval of 0 would leave a frame due at every moment, and a loop that waits for
    // NextOutputTime would spin.
    m_nIntervalMs = ms > 0 ? ms : 1;
}

bool CSensorModel::OutputsContinuously() const {
    return m_nOutputMode == OUTPUT_MODE_CONTINUOUS && m_bCard;
}

CSensorModel::Clock::time_point CSensorModel::NextOutputTime() const {
    return OutputsContinuously() ? m_nextOutput : Clock::time_point::max();
}

// Gives at most one frame a call: with an interval of 200 ms, a frame due at 1000 but polled at
// 1750 is sent once, and the next is due at 1950.
ByteVector CSensorModel::Poll(Clock::time_point now) {
    if (!OutputsContinuously() || now < m_nextOutput)
        return {};
    // Counting from now rather than from the missed time keeps a stalled
    // reader from being flooded with a burst of late frames.
    m_nextOutput = now + std::chrono::milliseconds(m_nIntervalMs);
    return CardFrame();
}
