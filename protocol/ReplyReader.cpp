#include "protocol/ReplyReader.h"

#include <algorithm>

namespace {
bool IsReplyLength(Byte length) {
    return length == 4 || length == 7;
}
} // namespace

std::vector<ReplyRead> CReplyReader::Feed(std::span<const Byte> bytes) {
    std::vector<ReplyRead> reads;
    for (Byte b : bytes) {
        // Outside a candidate only a start byte counts; the buffer never holds more
        // than one frame, so a stream of noise costs no memory.
        if (m_nPending == 0 && b != FRAME_START)
            continue;
        m_pending[static_cast<std::size_t>(m_nPending++)] = b;
        Scan(reads);
    }
    return reads;
}

void CReplyReader::Scan(std::vector<ReplyRead>& reads) {
    while (m_nPending > 0) {
        if (m_pending[0] != FRAME_START) {
            const auto next =
                std::find(m_pending.begin() + 1, m_pending.begin() + m_nPending, FRAME_START);
            Drop(static_cast<int>(next - m_pending.begin()));
            continue;
        }
        if (m_nPending < 2)
            return;
        const Byte length = m_pending[1];
        if (!IsReplyLength(length)) {
            Drop(1); // not a frame start after all: look for the next one
            continue;
        }
        if (m_nPending < length + 1)
            return;
        const std::span<const Byte> frame = std::span<const Byte>(m_pending).first(length + 1u);
        ReplyRead read;
        read.checksumOk = FrameChecksum(frame.subspan(1, length - 1u)) == frame[length];
        read.frame.assign(frame.begin(), frame.end());
        reads.push_back(std::move(read));
        // A good frame is used up whole; a bad one only loses its start byte, so
        // a real frame that begins inside it is still found.
        Drop(reads.back().checksumOk ? length + 1 : 1);
    }
}

void CReplyReader::Drop(int count) {
    std::copy(m_pending.begin() + count, m_pending.begin() + m_nPending, m_pending.begin());
    m_nPending -= count;
}
