/*
 * Checks that CReplyReader, which cuts frames by the length byte, finds replies that contain 0x68
 * as well as plain ones. ReaderLog checks the shape of each frame and writes it as a word;
 * AddressReply and CardReply build valid frames to feed it, and the address replies also go
 * through a ReplyFramer for comparison. The last test uses the reader directly to bound its
 * pending bytes and check Reset.
 */
#include "protocol/ReplyReader.h"
#include "protocol/ReplyFramer.h"

#include "ReplyStreams.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class ReaderLog {
public:
    void Feed(std::span<const Byte> chunk) {
        for (const ReplyRead& read : reader.Feed(chunk)) {
            // Frames with a bad checksum must pass these checks too. A failed ASSERT returns from
            // Feed alone, so the calling test carries on with fewer events.
            ASSERT_TRUE(read.frame.size() == 5 || read.frame.size() == 8);
            ASSERT_EQ(read.frame[0], FRAME_START);
            events.push_back(read.checksumOk ? ReplyWord(read.frame) : "checksum");
        }
    }
    void Feed(const char* hex) { Feed(Hex(hex)); }

    CReplyReader reader;
    Events events;
};

ByteVector AddressReply(int address) {
    ByteVector frame = {FRAME_START, 0x04, CMD_READ_ADDRESS, static_cast<Byte>(address)};
    // The sum skips the start byte: address 5 gives 0x04 + 0x07 + 0x05 = 0x10. It is computed
    // before push_back can reallocate the vector that the span views.
    frame.push_back(FrameChecksum(std::span<const Byte>(frame).subspan(1)));
    return frame;
}

ByteVector CardReply(int address, std::array<Byte, 4> data) {
    ByteVector frame = {FRAME_START, 0x07, static_cast<Byte>(address)};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(FrameChecksum(std::span<const Byte>(frame).subspan(1)));
    return frame;
}

class ReaderStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ReaderStreams, ReportInOrder) {
    ReaderLog log;
    log.Feed(GetParam().bytes);
    EXPECT_EQ(log.events, GetParam().reader) << GetParam().bytes;
}

INSTANTIATE_TEST_SUITE_P(Edges, ReaderStreams, ::testing::ValuesIn(ReplyStreamCases()));

TEST(ReplyReader, EveryStreamGivesTheSameReportsInAnySplitIntoThreeChunks) {
    ExpectSameInEveryThreeWaySplit<ReaderLog>(NOISY_STREAM, NOISY_EVENTS);
    for (const StreamCase& c : ReplyStreamCases())
        ExpectSameInEveryThreeWaySplit<ReaderLog>(c.bytes, c.reader);
}

TEST(ReplyReader, EverySplitOfAShortStreamGivesTheSameReports) {
    ExpectSameInEverySplit<ReaderLog>(SHORT_STREAM, SHORT_EVENTS);
}

// The window's framer loses exactly the address replies that hold 0x68 (93,
// whose checksum is 68, and 104); the reader reads every one, alone and in a
// stream of all 256 behind noise.
TEST(ReplyReader, ReadsTheAddressReplyOfEveryAddress) {
    ByteVector stream = Hex("68 00 FF 68 04");
    Events all;
    std::vector<int> lostByFramer;
    for (int address = 0; address <= 255; ++address) {
        const ByteVector reply = AddressReply(address);
        ReaderLog log;
        log.Feed(reply);
        EXPECT_EQ(log.events, Events{"addr=" + std::to_string(address)});
        EXPECT_EQ(log.reader.Pending(), 0);

        ReplyFramer framer;
        FeedReport last;
        for (Byte b : reply)
            last = framer.FeedByte(b);
        // For 93 the final 68 starts a new frame instead of ending this one; for 104 the framer
        // restarts at the address byte and takes the checksum 73 as an unknown length.
        if (last.status != FeedStatus::Frame)
            lostByFramer.push_back(address);

        stream.insert(stream.end(), reply.begin(), reply.end());
        all.push_back("addr=" + std::to_string(address));
    }
    EXPECT_EQ(lostByFramer, (std::vector<int>{93, 104}));

    // The same stream cut into chunks of every length from 1 to 9.
    for (std::size_t chunk = 1; chunk <= 9; ++chunk) {
        ReaderLog log;
        for (std::size_t at = 0; at < stream.size(); at += chunk)
            log.Feed(
                std::span<const Byte>(stream).subspan(at, std::min(chunk, stream.size() - at)));
        // The leading 68 00 is dropped; the stray 68 04 before address 0 makes one
        // bad candidate, after which every reply is found.
        Events expected = {"checksum"};
        // The failed candidate is 68 04 68 04 07: 0x04 + 0x68 + 0x04 is 0x70, not 07. The reader
        // must then retry from the inner 68 to find address 0.
        expected.insert(expected.end(), all.begin(), all.end());
        EXPECT_EQ(log.events, expected) << "chunks of " << chunk;
    }
}

TEST(ReplyReader, ReadsCardsHolding0x68AtEveryPlace) {
    const std::array<Byte, 4> plain = {0x12, 0x34, 0x56, 0x78};
    std::vector<std::pair<int, std::array<Byte, 4>>> cards = {{0x68, plain}};
    for (std::size_t i = 0; i < 4; ++i) {
        std::array<Byte, 4> data = plain;
        data[i] = 0x68;
        cards.push_back({5, data});
    }
    cards.push_back({0x68, {0x68, 0x68, 0x68, 0x68}});
    cards.push_back({0, {0x00, 0x00, 0x00, 0x61}}); // checksum 68
    ReaderLog log;
    Events expected;
    for (const auto& [address, data] : cards) {
        const ByteVector reply = CardReply(address, data);
        log.Feed(Hex("68 55")); // a start that is not one
        log.Feed(reply);
        expected.push_back(ReplyWord(reply));
    }
    EXPECT_EQ(log.events, expected);
}

TEST(ReplyReader, NoiseCostsNoMemoryAndResetDropsAPartialFrame) {
    std::mt19937 random(18);
    CReplyReader reader;
    ByteVector noise(1 << 16);
    for (Byte& b : noise)
        b = static_cast<Byte>(random());
    int good = 0;
    for (const ReplyRead& read : reader.Feed(noise))
        good += read.checksumOk;
    // The longest frame is 8 bytes, so an unfinished candidate holds at most 7.
    EXPECT_LE(reader.Pending(), 7);
    // A chance frame needs the start byte, one of two lengths and a matching checksum, about 2 in
    // 2^24 positions, so 65536 bytes give about 1/128 of a frame.
    EXPECT_LT(good, 16) << "random bytes rarely make a good frame";

    reader.Reset();
    reader.Feed(Hex("68 07 01"));
    EXPECT_EQ(reader.Pending(), 3);
    reader.Reset();
    // Had 68 07 01 survived Reset, 02 to 06 would complete an 8-byte candidate whose sum 0x16
    // differs from 06, and a checksum report would make two reads.
    const auto reads = reader.Feed(Hex("02 03 04 05 06 68 04 07 05 10"));
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].frame, Hex("68 04 07 05 10"));
}

} // namespace
