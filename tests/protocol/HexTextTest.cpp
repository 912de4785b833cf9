/*
 * Checks the conversions between bytes and hex text in both directions. The parsing table fixes
 * which texts are accepted and where parsing stops, and a round trip over all 256 byte values ties
 * BytesToHexText to HexTextToBytes. The receive echo is a format of its own: upper case with a
 * blank after each byte, where BytesToHexText writes lower case with blanks only in between.
 */
#include "protocol/HexText.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    std::string text;
    ByteVector expected;
};

class HexTextToBytesCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HexTextToBytesCases, GivesTheBytes) {
    ByteVector out = {0xEE, 0xEE}; // whatever was there before is replaced
    const int count = HexTextToBytes(GetParam().text, out);
    EXPECT_EQ(out, GetParam().expected) << '"' << GetParam().text << '"';
    EXPECT_EQ(count, static_cast<int>(out.size()));
}

// Digits count only as adjacent pairs, with blanks allowed between pairs, and parsing stops at the
// first thing that does not fit: "68 0g 05" gives just 68 and never reaches 05. A lone last digit
// is dropped, and a tab does not pass as a blank.
INSTANTIATE_TEST_SUITE_P(
    Edges, HexTextToBytesCases,
    ::testing::Values(ParseCase{"68 03 07 0A ", {0x68, 0x03, 0x07, 0x0A}},
                      ParseCase{"68  0a", {0x68, 0x0A}}, ParseCase{"68  0A", {0x68, 0x0A}},
                      ParseCase{"680307", {0x68, 0x03, 0x07}},
                      ParseCase{"68 03 07", {0x68, 0x03, 0x07}}, ParseCase{"", {}},
                      ParseCase{"6", {}}, ParseCase{"68 0", {0x68}}, ParseCase{"68 0g 05", {0x68}},
                      ParseCase{"6 8", {}}, ParseCase{"   ", {}}, ParseCase{"68\t03", {0x68}},
                      ParseCase{"ff FF aB", {0xFF, 0xFF, 0xAB}}));

TEST(HexCharValue, CoversDigitsBothCasesAndNothingElse) {
    int hexCount = 0;
    // The counter is an int because a signed char could not reach 128 to end the loop; the cast
    // yields each of the 256 char values once.
    for (int c = -128; c < 128; ++c) {
        const char ch = static_cast<char>(c);
        const int v = HexCharValue(ch);
        int expected = -1;
        if (ch >= '0' && ch <= '9')
            expected = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            expected = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            expected = ch - 'A' + 10;
        EXPECT_EQ(v, expected) << c;
        EXPECT_EQ(IsHexDigit(ch), expected >= 0) << c;
        hexCount += IsHexDigit(ch) ? 1 : 0;
    }
    // 10 digits and 6 letters in each of two cases.
    EXPECT_EQ(hexCount, 22);
}

TEST(BytesToHexText, LowerCaseWithSingleBlanksBetween) {
    const Byte five[] = {0x68, 0x04, 0x01, 0x00, 0x05};
    EXPECT_EQ(BytesToHexText(five), "68 04 01 00 05");
    const Byte card[] = {0x68, 0x07, 0x06, 0x12, 0x34, 0x56, 0x78, 0x21};
    // 8 bytes of two digits with 7 blanks between them: 16 + 7.
    EXPECT_EQ(BytesToHexText(card).size(), 23u);
    const Byte letters[] = {0xAB, 0x0F};
    EXPECT_EQ(BytesToHexText(letters), "ab 0f");
    EXPECT_EQ(BytesToHexText({}), "");
}

TEST(BytesToHexText, RoundTripsThroughHexTextToBytes) {
    ByteVector all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<Byte>(i);
    const std::string text = BytesToHexText(all);
    EXPECT_EQ(text.size(), 3 * all.size() - 1);
    ByteVector back;
    EXPECT_EQ(HexTextToBytes(text, back), 256);
    EXPECT_EQ(back, all);
}

TEST(ReceiveEcho, UpperCaseEachFollowedByABlank) {
    std::string text = "typed";
    for (Byte b : {0x68, 0x04, 0x07, 0x05, 0x10})
        AppendReceiveEcho(text, b);
    EXPECT_EQ(text, "typed68 04 07 05 10 ");
    std::string one;
    AppendReceiveEcho(one, 0x0A);
    EXPECT_EQ(one, "0A ");
    // Two digits and the blank make the 3 characters by which each echoed byte lengthens the text.
    EXPECT_EQ(one.size(), static_cast<std::size_t>(RECEIVE_ECHO_WIDTH));
}

} // namespace
