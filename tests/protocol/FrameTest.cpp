/*
 * Pins the exact bytes of the protocol's frames, both those put together by the Build functions
 * and two stored constants. The parameterised test compares each row with hex text that Hex()
 * turns into bytes. The checksum tests try FrameChecksum() on fixed input first and then on built
 * requests for every byte value. A built request is a start byte, a length, a body and a checksum.
 */
#include "protocol/Frame.h"
#include "protocol/HexText.h"

#include <gtest/gtest.h>

namespace {

// The count is dropped: HexTextToBytes stops at a malformed pair, so a slip in the expected text
// gives fewer bytes and the comparison fails.
ByteVector Hex(const char* text) {
    ByteVector bytes;
    HexTextToBytes(text, bytes);
    return bytes;
}

// Brings a stored frame to the type the request builders return, so that one table can hold both.
ByteVector ToVector(const StoredFrame& frame) {
    return {frame.begin(), frame.end()};
}

struct RequestCase {
    const char* name;
    ByteVector frame;
    const char* expected;
};

class RequestFrames : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestFrames, AreExactOnTheWire) {
    EXPECT_EQ(GetParam().frame, Hex(GetParam().expected)) << GetParam().name;
}

// In a built request the last byte is the low 8 bits of the sum of length and body: for address
// 251, 04 + 02 + FB = 101, so 01. The row names hold blanks and commas, which a test name may not,
// so the tests are named by index.
INSTANTIATE_TEST_SUITE_P(
    EveryRequest, RequestFrames,
    ::testing::Values(
        RequestCase{"read address", BuildReadAddressRequest(), "68 03 07 0A"},
        RequestCase{"read card at 0x12", BuildReadCardRequest(0x12), "68 04 01 12 17"},
        RequestCase{"read card at 0", BuildReadCardRequest(0), "68 04 01 00 05"},
        RequestCase{"read card takes the low 8 bits", BuildReadCardRequest(0x1FF),
                    "68 04 01 FF 04"},
        RequestCase{"write address 255", BuildWriteAddressRequest(255), "68 04 02 FF 05"},
        RequestCase{"write address 251 wraps", BuildWriteAddressRequest(251), "68 04 02 FB 01"},
        RequestCase{"set baud 9600", BuildSetBaudRequest(BAUD_CODE_9600), "68 04 03 03 0A"},
        RequestCase{"set baud 115200", BuildSetBaudRequest(BAUD_CODE_115200), "68 04 03 06 0D"},
        RequestCase{"set baud, nothing chosen", BuildSetBaudRequest(BAUD_CODE_NONE),
                    "68 04 03 00 07"},
        RequestCase{"mode continuous", ToVector(BuildOutputModeFrame(OUTPUT_MODE_CONTINUOUS)),
                    "68 04 04 01 09"},
        RequestCase{"mode single", ToVector(BuildOutputModeFrame(OUTPUT_MODE_SINGLE)),
                    "68 04 04 02 0A"},
        RequestCase{"mode answer", ToVector(BuildOutputModeFrame(OUTPUT_MODE_ANSWER)),
                    "68 04 04 03 0B"},
        RequestCase{"content data", ToVector(BuildOutputContentFrame(OUTPUT_CONTENT_DATA)),
                    "68 04 05 01 0A"},
        RequestCase{"content card number",
                    ToVector(BuildOutputContentFrame(OUTPUT_CONTENT_CARD_NO)), "68 04 05 02 0B"},
        RequestCase{"initial mode frame", ToVector(INITIAL_MODE_FRAME), "68 04 04 00 00"},
        RequestCase{"initial content frame", ToVector(INITIAL_CONTENT_FRAME), "68 04 05 00 00"},
        RequestCase{"write card", BuildWriteCardRequest(0x12, 0x34, 0x56, 0x78),
                    "68 07 06 12 34 56 78 21"},
        RequestCase{"write card FF", BuildWriteCardRequest(0xFF, 0xFF, 0xFF, 0xFF),
                    "68 07 06 FF FF FF FF 09"},
        RequestCase{"write card empty boxes", BuildWriteCardRequest(0, 0, 0, 0),
                    "68 07 06 00 00 00 00 0D"},
        RequestCase{"write card mixed", BuildWriteCardRequest(0x01, 0x00, 0xAB, 0xFF),
                    "68 07 06 01 00 AB FF B8"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(FrameChecksum, SumsLengthAndBodyModulo256) {
    // Standard C++ has no array of length zero, so the empty span is laid over a one-byte array.
    const Byte none[] = {0};
    EXPECT_EQ(FrameChecksum(std::span<const Byte>(none, 0)), 0);
    // 07 + 06 + 4 * FF = 409, of which 09 remains.
    const Byte wraps[] = {0x07, 0x06, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(FrameChecksum(wraps), 0x09);
}

TEST(FrameChecksum, EveryBuiltRequestSatisfiesIt) {
    for (int v = 0; v < 256; ++v) {
        for (const ByteVector& f :
             {BuildReadCardRequest(v), BuildWriteAddressRequest(v), BuildSetBaudRequest(v),
              BuildWriteCardRequest(v, v, 255 - v, 1)}) {
            ASSERT_EQ(f[0], FRAME_START);
            // The length byte does not count the start byte: a 5-byte frame holds 4.
            ASSERT_EQ(f[1] + 1u, f.size());
            // Leaves out the start byte and the checksum itself: of 5 bytes, those at 1 to 3 are
            // summed.
            EXPECT_EQ(FrameChecksum(std::span<const Byte>(f).subspan(1, f.size() - 2)), f.back());
        }
    }
}

} // namespace
