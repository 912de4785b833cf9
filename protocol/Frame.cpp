/*
 * Builds the sensor's request frames. The named builders reduce their numbers to bytes and go
 * through BuildRequest, the one place that lays out a frame and computes its length and checksum;
 * the two output builders then copy the result into a fixed array.
 */
#include "protocol/Frame.h"

#include <algorithm>
#include <numeric>

Byte FrameChecksum(std::span<const Byte> lengthAndBody) {
    unsigned sum = std::accumulate(lengthAndBody.begin(), lengthAndBody.end(), 0u);
    return static_cast<Byte>(sum & 0xFF);
}

ByteVector BuildRequest(Byte command, std::span<const Byte> payload) {
    ByteVector frame;
    frame.reserve(payload.size() + 4);
    frame.push_back(FRAME_START);
    // Counts the length byte, command and checksum besides the payload, so one payload byte gives
    // 4. The field is one byte, so a payload may hold at most 252.
    frame.push_back(static_cast<Byte>(payload.size() + 3));
    frame.push_back(command);
    frame.insert(frame.end(), payload.begin(), payload.end());
    // Skips the start byte: for the read-address request, 03 + 07 = 0A.
    frame.push_back(FrameChecksum(std::span<const Byte>(frame).subspan(1)));
    return frame;
}

namespace {
Byte Low8(int value) {
    // -1 becomes FF and 256 becomes 00.
    return static_cast<Byte>(static_cast<unsigned>(value) & 0xFFu);
}

ByteVector BuildOneByteRequest(Byte command, int value) {
    const Byte payload[] = {Low8(value)};
    return BuildRequest(command, payload);
}

StoredFrame ToStored(const ByteVector& frame) {
    StoredFrame stored{};
    // Needs a frame of at least five bytes, which a one-byte request has exactly.
    std::copy_n(frame.begin(), stored.size(), stored.begin());
    return stored;
}
} // namespace

ByteVector BuildReadAddressRequest() {
    return BuildRequest(CMD_READ_ADDRESS, {});
}

ByteVector BuildReadCardRequest(int address) {
    return BuildOneByteRequest(CMD_READ_CARD, address);
}

ByteVector BuildWriteAddressRequest(int address) {
    return BuildOneByteRequest(CMD_WRITE_ADDRESS, address);
}

ByteVector BuildSetBaudRequest(int baudCode) {
    return BuildOneByteRequest(CMD_SET_BAUD, baudCode);
}

ByteVector BuildWriteCardRequest(int b1, int b2, int b3, int b4) {
    const Byte payload[] = {Low8(b1), Low8(b2), Low8(b3), Low8(b4)};
    return BuildRequest(CMD_WRITE_CARD, payload);
}

StoredFrame BuildOutputModeFrame(int mode) {
    // Mode 1 gives 68 04 04 01 09.
    return ToStored(BuildOneByteRequest(CMD_SET_OUTPUT_MODE, mode));
}

StoredFrame BuildOutputContentFrame(int content) {
    // Content 2 gives 68 04 05 02 0B.
    return ToStored(BuildOneByteRequest(CMD_SET_OUTPUT_CONTENT, content));
}
