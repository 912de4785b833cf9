#include "protocol/ReplyFramer.h"
#include "protocol/HexText.h"
#include "protocol/ReplyMeaning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ByteVector Hex(const char* text) {
    ByteVector bytes;
    HexTextToBytes(text, bytes);
    return bytes;
}

// Feeds bytes and writes each report as a short word, the way the window
// would apply it: "addr=N", "written", "other", "card=N:t1,t2,t3,t4", "checksum".
class FramerLog {
public:
    void Feed(std::span<const Byte> chunk) {
        for (Byte b : chunk)
            Record(framer.FeedByte(b));
    }
    void Feed(const char* hex) { Feed(Hex(hex)); }

    ReplyFramer framer;
    std::vector<std::string> events;

private:
    void Record(const FeedReport& report) {
        if (report.status == FeedStatus::Nothing)
            return;
        if (report.status == FeedStatus::ChecksumError) {
            events.push_back("checksum");
            return;
        }
        const ReplyMeaning meaning = InterpretReply(report.Bytes());
        switch (meaning.kind) {
        case ReplyKind::AddressReply:
            events.push_back("addr=" + std::to_string(meaning.address));
            break;
        case ReplyKind::AddressWritten:
            events.push_back("written");
            break;
        case ReplyKind::OtherShort:
            events.push_back("other");
            break;
        case ReplyKind::CardData:
            events.push_back("card=" + std::to_string(meaning.address) + ":" +
                             meaning.cardTexts[0] + "," + meaning.cardTexts[1] + "," +
                             meaning.cardTexts[2] + "," + meaning.cardTexts[3]);
            break;
        }
    }
};

using Events = std::vector<std::string>;

struct StreamCase {
    const char* bytes;
    Events expected;
};

class FramerStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(FramerStreams, ReportInOrder) {
    FramerLog log;
    log.Feed(GetParam().bytes);
    EXPECT_EQ(log.events, GetParam().expected) << GetParam().bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, FramerStreams,
    ::testing::Values(
        StreamCase{"68 04 07 05 10", {"addr=5"}}, StreamCase{"68 04 07 05 11", {"checksum"}},
        StreamCase{"68 04 02 FF 05", {"written"}}, StreamCase{"68 04 02 00 06", {"other"}},
        StreamCase{"68 07 12 AB CD EF 01 81", {"card=18:ab,cd,ef,01"}},
        StreamCase{"68 07 00 0A FF 00 10 20", {"card=0:0a,ff,00,10"}},
        // A length byte other than 4 or 7 drops the start; what follows waits for 68.
        StreamCase{"68 05 04 07 05 10", {}},
        StreamCase{"68 05 04 07 05 10 68 04 07 05 10", {"addr=5"}},
        // A 68 inside a card frame restarts the framer at that byte.
        StreamCase{"68 07 12 AB 68 EF 01 81", {}},
        StreamCase{"68 07 12 AB 68 04 07 05 10", {"addr=5"}},
        StreamCase{"00 FF 68 04 07 05 10", {"addr=5"}},
        StreamCase{"68 04 07 05 10 68 04 07 09 14", {"addr=5", "addr=9"}},
        // Bytes after a completed frame are ignored until the next start.
        StreamCase{"68 04 07 05 10 04 07 06 11", {"addr=5"}},
        StreamCase{"68 04 07 05 11 07 05 10", {"checksum"}}, StreamCase{"04 07 05 10", {}},
        StreamCase{"68 68 68 04 07 05 10", {"addr=5"}}));

TEST(ReplyFramer, StateCarriesOverBetweenEvents) {
    FramerLog log;
    log.Feed("68 04");
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(log.framer.Count(), 2);
    EXPECT_EQ(log.framer.Expected(), 5);
    log.Feed("07 05 10");
    EXPECT_EQ(log.events, Events{"addr=5"});
}

TEST(ReplyFramer, FieldsFollowTheStates) {
    ReplyFramer framer;
    EXPECT_EQ(framer.Count(), 0);
    EXPECT_EQ(framer.Expected(), 0);
    framer.FeedByte(0x68);
    EXPECT_EQ(framer.Count(), 1);
    EXPECT_EQ(framer.Expected(), 0);
    framer.FeedByte(0x05); // not a known length: back to idle, buffer zeroed
    EXPECT_EQ(framer.Count(), 0);
    EXPECT_EQ(framer.Buffer()[0], 0);
    for (Byte b : Hex("68 04 07 05 11"))
        framer.FeedByte(b);
    EXPECT_EQ(framer.Count(), 5); // a bad frame stays complete
    EXPECT_EQ(framer.Expected(), 5);
    EXPECT_EQ(framer.Buffer()[3], 0x05);
}

TEST(ReplyFramer, OtherShortReplyZeroesTheBufferButKeepsTheCount) {
    ReplyFramer framer;
    FeedReport last;
    for (Byte b : Hex("68 04 09 01 0E"))
        last = framer.FeedByte(b);
    EXPECT_EQ(last.status, FeedStatus::Frame);
    EXPECT_EQ(ByteVector(last.Bytes().begin(), last.Bytes().end()), Hex("68 04 09 01 0E"));
    for (Byte b : framer.Buffer())
        EXPECT_EQ(b, 0);
    EXPECT_EQ(framer.Count(), 5);
    // Complete and zeroed: later bytes are ignored until the next start.
    EXPECT_EQ(framer.FeedByte(0x04).status, FeedStatus::Nothing);
    EXPECT_EQ(framer.Count(), 5);
}

TEST(ReplyFramer, KnownRepliesKeepTheirBytes) {
    ReplyFramer framer;
    for (Byte b : Hex("68 04 07 05 10"))
        framer.FeedByte(b);
    EXPECT_EQ(framer.Buffer()[3], 0x05);
}

// A stream of several replies with noise, a bad frame, a dropped start and an
// unknown short reply. Chunking must not change the reports.
const char* const NOISY_STREAM = "00 FF 68 04 07 05 10 55 68 07 12 AB CD EF 01 81 68 04 07 05 11 "
                                 "68 05 33 68 04 02 FF 05 68 04 09 01 0E 68 04 07 FE 09";
const Events NOISY_EVENTS = {"addr=5",  "card=18:ab,cd,ef,01", "checksum", "written", "other",
                             "addr=254"};

TEST(ReplyFramer, NoisyStreamGivesTheSameReportsInAnySplitIntoThreeChunks) {
    const ByteVector stream = Hex(NOISY_STREAM);
    const std::size_t n = stream.size();
    const std::span<const Byte> all(stream);
    for (std::size_t i = 0; i <= n; ++i) {
        for (std::size_t j = i; j <= n; ++j) {
            FramerLog log;
            log.Feed(all.subspan(0, i));
            log.Feed(all.subspan(i, j - i));
            log.Feed(all.subspan(j));
            ASSERT_EQ(log.events, NOISY_EVENTS) << "split at " << i << ", " << j;
        }
    }
}

TEST(ReplyFramer, EverySplitOfAShortStreamGivesTheSameReports) {
    // 16 bytes: all 2^15 ways to cut it into chunks.
    const ByteVector stream = Hex("00 68 04 07 05 10 68 07 12 AB CD EF 01 81 68 04");
    const Events expected = {"addr=5", "card=18:ab,cd,ef,01"};
    const std::size_t cuts = stream.size() - 1;
    for (unsigned mask = 0; mask < (1u << cuts); ++mask) {
        FramerLog log;
        std::size_t begin = 0;
        for (std::size_t k = 0; k < cuts; ++k) {
            if (mask & (1u << k)) {
                log.Feed(std::span<const Byte>(stream).subspan(begin, k + 1 - begin));
                begin = k + 1;
            }
        }
        log.Feed(std::span<const Byte>(stream).subspan(begin));
        ASSERT_EQ(log.events, expected) << "mask " << mask;
    }
}

TEST(ReplyFramer, ABadChecksumIsReportedOncePerBadFrame) {
    FramerLog log;
    log.Feed("68 04 07 05 11 11 11 68 07 12 AB CD EF 01 80 80 68 04 07 05 11");
    EXPECT_EQ(log.events, (Events{"checksum", "checksum", "checksum"}));
}

TEST(InterpretReply, CardDataHasNoCommandByte) {
    const ByteVector card = Hex("68 07 07 AB CD EF 01 76");
    const ReplyMeaning meaning = InterpretReply(card);
    EXPECT_EQ(meaning.kind, ReplyKind::CardData);
    EXPECT_EQ(meaning.address, 7);
    EXPECT_EQ(meaning.cardTexts[0], "ab");
}

} // namespace
