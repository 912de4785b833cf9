#include "protocol/ReplyFramer.h"

#include "protocol/ReplyMeaning.h"

#include <algorithm>
#include <cstring>

FeedReport ReplyFramer::FeedByte(Byte b) {
    if (b == FRAME_START) {
        // A start byte anywhere abandons the frame being collected.
        m_buffer[0] = FRAME_START;
        m_nCount = 1;
        m_nExpected = 0;
        return {};
    }
    if (m_nCount == 1) {
        if (b == 4 || b == 7) {
            m_buffer[1] = b;
            m_nExpected = b + 1;
            m_nCount = 2;
        } else {
            m_nCount = 0;
            m_nExpected = 0;
            m_buffer.fill(0);
        }
        return {};
    }
    if (m_nCount < m_nExpected - 1) {
        m_buffer[static_cast<std::size_t>(m_nCount++)] = b;
        return {};
    }
    if (m_nCount == m_nExpected - 1) {
        m_buffer[static_cast<std::size_t>(m_nCount++)] = b;
        return CompleteFrame();
    }
    return {}; // idle, or after a completed frame: wait for the next start byte
}

FeedReport ReplyFramer::FeedChunk(std::span<const Byte> bytes, std::size_t& used) {
    std::size_t k = 0;
    while (k < bytes.size()) {
        // Idle, or after a completed frame: everything up to the next start
        // byte is ignored.
        if (m_nCount != 1 && m_nCount >= m_nExpected) {
            const void* start = std::memchr(bytes.data() + k, FRAME_START, bytes.size() - k);
            if (!start)
                break;
            k = static_cast<std::size_t>(static_cast<const Byte*>(start) - bytes.data());
        }
        const FeedReport report = FeedByte(bytes[k++]);
        if (report.status != FeedStatus::Nothing) {
            used = k;
            return report;
        }
    }
    used = bytes.size();
    return {};
}

FeedReport ReplyFramer::CompleteFrame() {
    FeedReport report;
    report.size = m_nCount;
    std::copy_n(m_buffer.begin(), m_nCount, report.frame.begin());
    const int length = m_buffer[1];
    const Byte checksum = FrameChecksum(std::span<const Byte>(m_buffer).subspan(1, length - 1));
    if (checksum != m_buffer[static_cast<std::size_t>(length)]) {
        report.status = FeedStatus::ChecksumError;
        return report;
    }
    report.status = FeedStatus::Frame;
    // A short reply of no known kind leaves nothing behind in the buffer.
    if (InterpretReply(report.Bytes()).kind == ReplyKind::OtherShort)
        m_buffer.fill(0);
    return report;
}
