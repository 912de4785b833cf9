#pragma once

#include "protocol/Frame.h"

#include <array>
#include <string>

enum class ReplyKind {
    AddressReply,   // 68 04 07 AA CS: the sensor's address is AA
    AddressWritten, // 68 04 02 FF CS: the new address was taken
    OtherShort,     // any other frame of length byte 4: no effect
    CardData,       // 68 07 AA D1 D2 D3 D4 CS
};

// What a good reply frame means to the window, as a value it applies later.
struct ReplyMeaning {
    ReplyKind kind = ReplyKind::OtherShort;
    int address = 0;                      // AddressReply, CardData
    std::array<std::string, 4> cardTexts; // CardData: "%02x" of D1..D4
};

// frame: a complete frame with a good checksum, start byte first.
ReplyMeaning InterpretReply(std::span<const Byte> frame);
