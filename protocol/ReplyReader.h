#pragma once

#include "protocol/Frame.h"

#include <array>
#include <vector>

// A reply frame as the reader cut it out: its bytes, start byte first, and
// whether its checksum byte matched.
struct ReplyRead {
    bool checksumOk = false;
    ByteVector frame;
};

// Reads reply frames for a caller that waits for one known reply. Unlike the
// window's ReplyFramer, which restarts at every 0x68, it cuts a frame by its
// length byte, so an address, card byte or checksum equal to 0x68 is read like
// any other. When a candidate frame fails its checksum, reading starts again
// at the next 0x68 after that candidate's start byte, so a reply hidden behind
// a stray start byte is still found. Only the reply lengths 4 and 7 are frames.
class CReplyReader {
public:
    // Appends bytes and returns every frame they complete, in order.
    std::vector<ReplyRead> Feed(std::span<const Byte> bytes);
    // Forgets a partly collected frame.
    void Reset() { m_nPending = 0; }
    // Bytes of a candidate frame collected so far (never more than a frame).
    int Pending() const { return m_nPending; }

private:
    void Scan(std::vector<ReplyRead>& reads);
    void Drop(int count);

    static constexpr int MAX_FRAME = 8;
    std::array<Byte, MAX_FRAME> m_pending{};
    int m_nPending = 0;
};
