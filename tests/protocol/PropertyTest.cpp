// Long random byte streams through the framer and the codec. Run under the
// sanitizers, any read or write outside a buffer stops the test.
#include "protocol/HexText.h"
#include "protocol/ReplyFramer.h"
#include "protocol/ReplyMeaning.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(ProtocolProperty, RandomStreamsKeepTheFramerWithinItsBuffer) {
    std::mt19937 random(20261221);
    // Bias towards start bytes and the two known lengths so frames really form.
    const Byte favourites[] = {0x68, 0x04, 0x07, 0x02, 0xFF};
    ReplyFramer framer;
    int frames = 0;
    for (int i = 0; i < 2'000'000; ++i) {
        const unsigned r = random();
        const Byte b = (r & 3) == 0 ? favourites[(r >> 2) % 5] : static_cast<Byte>(r >> 8);
        const FeedReport report = framer.FeedByte(b);
        ASSERT_GE(framer.Count(), 0);
        ASSERT_LE(framer.Count(), 8);
        ASSERT_TRUE(framer.Expected() == 0 || framer.Expected() == 5 || framer.Expected() == 8);
        if (report.status != FeedStatus::Nothing) {
            ASSERT_TRUE(report.size == 5 || report.size == 8);
            if (report.status == FeedStatus::Frame) {
                ++frames;
                const ReplyMeaning meaning = InterpretReply(report.Bytes());
                ASSERT_GE(meaning.address, 0);
                ASSERT_LE(meaning.address, 255);
            }
        }
    }
    EXPECT_GT(frames, 0);
}

// Fed in chunks of any size, the framer reports the same frames and errors at
// the same bytes, and ends in the same state, as fed byte by byte.
TEST(ProtocolProperty, ChunksGiveWhatBytesOneByOneGive) {
    std::mt19937 random(20270103);
    const Byte favourites[] = {0x68, 0x04, 0x07, 0x02, 0xFF};
    std::vector<Byte> stream(400'000);
    for (Byte& b : stream) {
        const unsigned r = random();
        // Long stretches of noise between frames, as a sensor's output has.
        b = (r & 31) == 0 ? favourites[(r >> 5) % 5] : static_cast<Byte>((r >> 8) % 0x60);
    }
    struct Event {
        std::size_t at;
        FeedStatus status;
        std::array<Byte, 8> frame;
        bool operator==(const Event&) const = default;
    };
    ReplyFramer bytewise;
    std::vector<Event> expected;
    for (std::size_t k = 0; k < stream.size(); ++k) {
        const FeedReport report = bytewise.FeedByte(stream[k]);
        if (report.status != FeedStatus::Nothing)
            expected.push_back({k, report.status, report.frame});
    }
    ASSERT_GT(expected.size(), 50u);
    for (const std::size_t most :
         {std::size_t(1), std::size_t(3), std::size_t(9), std::size_t(4095)}) {
        ReplyFramer chunked;
        std::vector<Event> seen;
        for (std::size_t k = 0; k < stream.size();) {
            const std::size_t n = std::min<std::size_t>(stream.size() - k, 1 + random() % most);
            std::span<const Byte> chunk(stream.data() + k, n);
            while (!chunk.empty()) {
                std::size_t used = 0;
                const FeedReport report = chunked.FeedChunk(chunk, used);
                ASSERT_GT(used, 0u);
                if (report.status != FeedStatus::Nothing)
                    seen.push_back(
                        {k + (n - chunk.size()) + used - 1, report.status, report.frame});
                chunk = chunk.subspan(used);
            }
            k += n;
        }
        EXPECT_EQ(seen, expected) << "chunks of at most " << most;
        EXPECT_EQ(chunked.Count(), bytewise.Count());
        EXPECT_EQ(chunked.Expected(), bytewise.Expected());
        EXPECT_EQ(chunked.Buffer(), bytewise.Buffer());
    }
}

TEST(ProtocolProperty, RandomTextsConvertWithinTheirBuffers) {
    std::mt19937 random(7);
    const char alphabet[] = "0123456789abcdefABCDEF  \tgz";
    ByteVector out;
    for (int i = 0; i < 100'000; ++i) {
        std::string text(random() % 64, ' ');
        for (char& c : text)
            c = (random() % 8 == 0) ? static_cast<char>(random()) : alphabet[random() % 27];
        const int count = HexTextToBytes(text, out);
        ASSERT_EQ(count, static_cast<int>(out.size()));
        ASSERT_LE(out.size(), text.size() / 2);
        // Whatever was produced round-trips through the request text.
        ByteVector again;
        HexTextToBytes(BytesToHexText(out), again);
        ASSERT_EQ(again, out);
        std::string echo;
        for (Byte b : out)
            AppendReceiveEcho(echo, b);
        ASSERT_EQ(echo.size(), out.size() * RECEIVE_ECHO_WIDTH);
    }
}

} // namespace
