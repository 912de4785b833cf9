/*
 * Feeds byte streams to ReplyFramer and checks what it reports and what state it is left in.
 * FramerLog turns the reports into words, which are compared with the shared stream table and must
 * not change with the chunking. Other tests read Count, Expected and Buffer after chosen bytes,
 * and the last calls InterpretReply alone.
 */
#include "protocol/ReplyFramer.h"
#include "ReplyStreams.h"
#include "protocol/HexText.h"
#include "protocol/ReplyMeaning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds bytes and writes each report as a short word, the way the window
// would apply it.
class FramerLog {
public:
    void Feed(std::span<const Byte> chunk) {
        for (Byte b : chunk)
            Record(framer.FeedByte(b));
    }
    void Feed(const char* hex) { Feed(Hex(hex)); }

    ReplyFramer framer;
    Events events;

private:
    // A Nothing report leaves no entry, so events holds just the finished frames, good or bad, in
    // arrival order.
    void Record(const FeedReport& report) {
        if (report.status == FeedStatus::ChecksumError)
            events.push_back("checksum");
        else if (report.status == FeedStatus::Frame)
            events.push_back(ReplyWord(report.Bytes()));
    }
};

class FramerStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(FramerStreams, ReportInOrder) {
    FramerLog log;
    log.Feed(GetParam().bytes);
    EXPECT_EQ(log.events, GetParam().framer) << GetParam().bytes;
}

INSTANTIATE_TEST_SUITE_P(Edges, FramerStreams, ::testing::ValuesIn(ReplyStreamCases()));

TEST(ReplyFramer, StateCarriesOverBetweenEvents) {
    FramerLog log;
    log.Feed("68 04");
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(log.framer.Count(), 2);
    // Expected is the length byte plus one for the start byte: 4 + 1 = 5, and a length of 7 gives
    // 8.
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
    // The report must still hold the frame while the framer's own buffer is already zero, so it
    // cannot be a view of that buffer.
    EXPECT_EQ(ByteVector(last.Bytes().begin(), last.Bytes().end()), Hex("68 04 09 01 0E"));
    for (Byte b : framer.Buffer())
        EXPECT_EQ(b, 0);
    EXPECT_EQ(framer.Count(), 5);
    // Complete and zeroed: later bytes are ignored until the next start.
    EXPECT_EQ(framer.FeedByte(0x04).status, FeedStatus::Nothing);
    EXPECT_EQ(framer.Count(), 5);
}

// An address reply stays in the buffer after it is reported, unlike the command 09 reply above,
// which clears it.
TEST(ReplyFramer, KnownRepliesKeepTheirBytes) {
    ReplyFramer framer;
    for (Byte b : Hex("68 04 07 05 10"))
        framer.FeedByte(b);
    EXPECT_EQ(framer.Buffer()[3], 0x05);
}

TEST(ReplyFramer, NoisyStreamGivesTheSameReportsInAnySplitIntoThreeChunks) {
    ExpectSameInEveryThreeWaySplit<FramerLog>(NOISY_STREAM, NOISY_EVENTS);
}

TEST(ReplyFramer, EverySplitOfAShortStreamGivesTheSameReports) {
    ExpectSameInEverySplit<FramerLog>(SHORT_STREAM, SHORT_EVENTS);
}

TEST(ReplyFramer, ABadChecksumIsReportedOncePerBadFrame) {
    FramerLog log;
    // The spare 11 11 and 80 after the bad frames must add nothing. The card's bytes sum to 0x281,
    // whose low byte 81 differs from the 80 sent.
    log.Feed("68 04 07 05 11 11 11 68 07 12 AB CD EF 01 80 80 68 04 07 05 11");
    EXPECT_EQ(log.events, (Events{"checksum", "checksum", "checksum"}));
}

TEST(InterpretReply, CardDataHasNoCommandByte) {
    // The third byte equals the read-address command 07, but the length 07 makes it a card's
    // address instead.
    const ByteVector card = Hex("68 07 07 AB CD EF 01 76");
    const ReplyMeaning meaning = InterpretReply(card);
    EXPECT_EQ(meaning.kind, ReplyKind::CardData);
    EXPECT_EQ(meaning.address, 7);
    EXPECT_EQ(meaning.cardTexts[0], "ab");
}

} // namespace
