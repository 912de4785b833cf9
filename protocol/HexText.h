#pragma once

#include "protocol/Frame.h"

#include <string>
#include <string_view>

// Requests travel as hex text: "%02x" per byte, one blank between bytes.
std::string BytesToHexText(std::span<const Byte> bytes);

// Fills out from the text and returns the number of bytes produced. Blanks are
// skipped only where a pair would begin; a lone last digit is dropped; the first
// pair holding a non-hex character ends the conversion.
int HexTextToBytes(std::string_view text, ByteVector& out);

// 0..15 for a hex digit of either case, -1 for anything else.
int HexCharValue(char c);

// True exactly for 0-9, A-F and a-f.
bool IsHexDigit(char c);

// Every received byte is echoed as two upper-case digits and a blank ("%02X ").
void AppendReceiveEcho(std::string& text, Byte b);
inline constexpr int RECEIVE_ECHO_WIDTH = 3;
