/*
 * Drives the simulated sensor directly with byte vectors, so no port or real clock is involved.
 * Feed takes whatever bytes arrived and returns the replies, empty when the sensor stays silent;
 * Poll takes the time as an argument, so the output interval is tested without sleeping. A frame
 * is 0x68, a length, a command or address, the payload and a checksum. The length counts the bytes
 * after 0x68, itself included, and the checksum is the low byte of the sum of those before it.
 */
#include "sim/SensorModel.h"

#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;

// An empty reply means the sensor must stay silent; name only labels a failure.
struct Exchange {
    const char* name;
    ByteVector request;
    ByteVector reply;
};

// One sensor answering a session in order: each step may depend on the last.
TEST(SensorModel, AnswersEachRequestLikeTheSensor) {
    CSensorModel sensor;
    sensor.SetCard(0, {0x12, 0x34, 0x56, 0x78});
    // A card reply carries the sensor's address where other replies carry the command. Its
    // checksum shows the wrap: 07+01+12+34+56+78 is 0x11C, so 0x1C is sent. Of the last four
    // requests only the first has a wrong checksum; the others add up, so only their command or
    // length can be why they get no answer.
    const Exchange session[] = {
        {"read address", {0x68, 0x03, 0x07, 0x0A}, {0x68, 0x04, 0x07, 0x01, 0x0C}},
        {"read card here",
         {0x68, 0x04, 0x01, 0x01, 0x06},
         {0x68, 0x07, 0x01, 0x12, 0x34, 0x56, 0x78, 0x1C}},
        {"read card elsewhere", {0x68, 0x04, 0x01, 0x02, 0x07}, {}},
        {"write address", {0x68, 0x04, 0x02, 0x05, 0x0B}, {0x68, 0x04, 0x02, 0xFF, 0x05}},
        {"new address read", {0x68, 0x03, 0x07, 0x0A}, {0x68, 0x04, 0x07, 0x05, 0x10}},
        {"old address card", {0x68, 0x04, 0x01, 0x01, 0x06}, {}},
        {"set baud", {0x68, 0x04, 0x03, 0x06, 0x0D}, {0x68, 0x04, 0x03, 0xFF, 0x06}},
        {"output mode", {0x68, 0x04, 0x04, 0x02, 0x0A}, {0x68, 0x04, 0x04, 0xFF, 0x07}},
        {"output content", {0x68, 0x04, 0x05, 0x01, 0x0A}, {0x68, 0x04, 0x05, 0xFF, 0x08}},
        {"write card",
         {0x68, 0x07, 0x06, 0xAB, 0xCD, 0xEF, 0x01, 0x75},
         {0x68, 0x04, 0x06, 0xFF, 0x09}},
        {"card written",
         {0x68, 0x04, 0x01, 0x05, 0x0A},
         {0x68, 0x07, 0x05, 0xAB, 0xCD, 0xEF, 0x01, 0x74}},
        {"bad checksum", {0x68, 0x03, 0x07, 0x0B}, {}},
        {"unknown command", {0x68, 0x04, 0x09, 0x00, 0x0D}, {}},
        {"read address with payload", {0x68, 0x04, 0x07, 0x00, 0x0B}, {}},
        {"write card too short", {0x68, 0x04, 0x06, 0x00, 0x0A}, {}},
    };
    for (const Exchange& step : session)
        EXPECT_EQ(sensor.Feed(step.request), step.reply) << step.name;
    // The refused requests at the end of the session must leave the earlier settings as they were.
    EXPECT_EQ(sensor.Address(), 5);
    EXPECT_EQ(sensor.BaudCode(), 6);
    EXPECT_EQ(sensor.OutputMode(), OUTPUT_MODE_SINGLE);
    EXPECT_EQ(sensor.OutputContent(), OUTPUT_CONTENT_DATA);
}

TEST(SensorModel, CutsRequestsOutOfAnyStream) {
    CSensorModel sensor;
    // Noise first, a request split over two feeds, then two requests in one feed.
    EXPECT_TRUE(sensor.Feed(ByteVector{0x00, 0xFF, 0x68, 0x03}).empty());
    EXPECT_EQ(sensor.Feed(ByteVector{0x07, 0x0A}), (ByteVector{0x68, 0x04, 0x07, 0x01, 0x0C}));
    EXPECT_EQ(sensor.Feed(ByteVector{0x68, 0x03, 0x07, 0x0A, 0x68, 0x04, 0x03, 0x01, 0x08}),
              (ByteVector{0x68, 0x04, 0x07, 0x01, 0x0C, 0x68, 0x04, 0x03, 0xFF, 0x06}));
    // Address 0x62 makes the checksum 0x68: the frame still ends by its length.
    EXPECT_EQ(sensor.Feed(BuildWriteAddressRequest(0x62)),
              (ByteVector{0x68, 0x04, 0x02, 0xFF, 0x05}));
    EXPECT_EQ(sensor.Address(), 0x62);
    // A length the sensor does not know drops the start; the next frame is read.
    EXPECT_EQ(sensor.Feed(ByteVector{0x68, 0x05, 0x68, 0x03, 0x07, 0x0A}),
              (ByteVector{0x68, 0x04, 0x07, 0x62, 0x6D}));
}

TEST(SensorModel, ContinuousOutputSendsTheCardEveryInterval) {
    CSensorModel sensor;
    sensor.SetIntervalMs(50);
    const CSensorModel::Clock::time_point t0{std::chrono::seconds(100)};
    sensor.SetOutputMode(OUTPUT_MODE_CONTINUOUS);
    EXPECT_TRUE(sensor.Poll(t0).empty()) << "no card in front";
    // The largest time point stands for no output due.
    EXPECT_EQ(sensor.NextOutputTime(), CSensorModel::Clock::time_point::max());

    sensor.SetCard(0x0A0B0C0D, {1, 2, 3, 4});
    const ByteVector dataFrame = {0x68, 0x07, 0x01, 1, 2, 3, 4, 0x12};
    EXPECT_EQ(sensor.Poll(t0), dataFrame);
    EXPECT_TRUE(sensor.Poll(t0 + 49ms).empty());
    // The next output is counted from the last one sent; the empty poll at 49 ms does not move it.
    EXPECT_EQ(sensor.NextOutputTime(), t0 + 50ms);
    EXPECT_EQ(sensor.Poll(t0 + 50ms), dataFrame);

    // Card-number content sends the number, high byte first, in the same frame.
    sensor.Feed(BuildRequest(CMD_SET_OUTPUT_CONTENT, ByteVector{OUTPUT_CONTENT_CARD_NO}));
    // The checksum follows the new content: 07+01+0A+0B+0C+0D is 0x36.
    EXPECT_EQ(sensor.Poll(t0 + 100ms),
              (ByteVector{0x68, 0x07, 0x01, 0x0A, 0x0B, 0x0C, 0x0D, 0x36}));

    sensor.Feed(BuildRequest(CMD_SET_OUTPUT_MODE, ByteVector{OUTPUT_MODE_ANSWER}));
    EXPECT_TRUE(sensor.Poll(t0 + 1000ms).empty());
}
} // namespace
