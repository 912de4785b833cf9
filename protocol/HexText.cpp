/*
 * Converts between bytes and hex text half a byte at a time: the writers index a digit table with
 * the high and then the low four bits, and the reader joins two HexCharValue results.
 */
#include "protocol/HexText.h"

namespace {
constexpr char LOWER_DIGITS[] = "0123456789abcdef";
constexpr char UPPER_DIGITS[] = "0123456789ABCDEF";
} // namespace

std::string BytesToHexText(std::span<const Byte> bytes) {
    std::string text;
    if (bytes.empty())
        return text;
    // Two digits per byte and a blank between bytes: 4 bytes need 4 * 3 - 1 = 11 characters. For
    // no bytes the unsigned sum would wrap round, hence the early return.
    text.reserve(bytes.size() * 3 - 1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text.push_back(' ');
        text.push_back(LOWER_DIGITS[bytes[i] >> 4]);
        text.push_back(LOWER_DIGITS[bytes[i] & 0x0F]);
    }
    return text;
}

int HexCharValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool IsHexDigit(char c) {
    return HexCharValue(c) >= 0;
}

int HexTextToBytes(std::string_view text, ByteVector& out) {
    const std::size_t n = text.size();
    // A pair takes two characters, so n / 2 slots are enough: "68 04" gets 5 / 2 = 2.
    out.assign(n / 2, 0);
    std::size_t i = 0;
    std::size_t k = 0;
    while (i < n) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        const int high = HexCharValue(text[i]);
        ++i;
        if (i >= n)
            break;
        const int low = HexCharValue(text[i]);
        if (high < 0 || low < 0)
            break;
        out[k++] = static_cast<Byte>(high * 16 + low);
        ++i;
    }
    out.resize(k);
    return static_cast<int>(k);
}

void AppendReceiveEcho(std::string& text, Byte b) {
    text.push_back(UPPER_DIGITS[b >> 4]);
    text.push_back(UPPER_DIGITS[b & 0x0F]);
    text.push_back(' ');
}
