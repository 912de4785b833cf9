/*
 * Sorts a checked reply frame by its size and its leading bytes, and fills in the fields that its
 * kind uses.
 */
#include "protocol/ReplyMeaning.h"

namespace {
std::string LowerHexPair(Byte b) {
    constexpr char DIGITS[] = "0123456789abcdef";
    return {DIGITS[b >> 4], DIGITS[b & 0x0F]};
}
} // namespace

ReplyMeaning InterpretReply(std::span<const Byte> frame) {
    ReplyMeaning meaning;
    if (frame.size() == 8 && frame[1] == 7) {
        meaning.kind = ReplyKind::CardData;
        meaning.address = frame[2];
        for (std::size_t i = 0; i < 4; ++i)
            meaning.cardTexts[i] = LowerHexPair(frame[3 + i]);
        return meaning;
    }
    // With neither test met the default OtherShort stands, as for 68 04 02 00 CS, whose fourth
    // byte is not FF.
    if (frame.size() == 5 && frame[2] == CMD_READ_ADDRESS) {
        meaning.kind = ReplyKind::AddressReply;
        meaning.address = frame[3];
    } else if (frame.size() == 5 && frame[2] == CMD_WRITE_ADDRESS && frame[3] == 0xFF) {
        meaning.kind = ReplyKind::AddressWritten;
    }
    return meaning;
}
