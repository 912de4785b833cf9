#pragma once

#include "protocol/Frame.h"

#include <array>
#include <cstddef>
#include <span>

enum class FeedStatus {
    Nothing,       // no frame completed by this byte
    ChecksumError, // a frame completed with a wrong checksum byte
    Frame,         // a frame completed with a good checksum
};

struct FeedReport {
    FeedStatus status = FeedStatus::Nothing;
    std::array<Byte, 8> frame{}; // the completed frame, start byte first
    int size = 0;                // its length in bytes (5 or 8)

    std::span<const Byte> Bytes() const {
        return std::span<const Byte>(frame).first(static_cast<std::size_t>(size));
    }
};

// Cuts reply frames out of the received byte stream, one byte at a time. One
// instance lives for the whole run; only FeedByte changes its state.
class ReplyFramer {
public:
    static constexpr int BUFFER_SIZE = 20;

    FeedReport FeedByte(Byte b);
    // Feeds bytes in order, as FeedByte one by one would, up to and including
    // the first that completes a frame; `used` tells how many it took. Bytes
    // the framer ignores are skipped to the next start byte at once.
    FeedReport FeedChunk(std::span<const Byte> bytes, std::size_t& used);

    const std::array<Byte, BUFFER_SIZE>& Buffer() const { return m_buffer; }
    int Count() const { return m_nCount; }
    int Expected() const { return m_nExpected; }

private:
    FeedReport CompleteFrame();

    std::array<Byte, BUFFER_SIZE> m_buffer{};
    int m_nCount = 0;
    int m_nExpected = 0;
};
