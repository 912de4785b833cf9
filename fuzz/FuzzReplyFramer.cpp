// The window's framer and the waiting reader over any byte stream: every frame
// they report is well formed and carries the checksum verdict it claims, and
// the reader finds the same frames however the stream is split.
#include "FuzzCheck.h"
#include "protocol/Frame.h"
#include "protocol/ReplyFramer.h"
#include "protocol/ReplyReader.h"

#include <span>
#include <vector>

namespace {
void CheckFrame(std::span<const Byte> frame, bool checksumOk) {
    FUZZ_CHECK(frame.size() == 5 || frame.size() == 8);
    FUZZ_CHECK(frame[0] == FRAME_START);
    FUZZ_CHECK(frame[1] == frame.size() - 1);
    const Byte expected = FrameChecksum(frame.subspan(1, frame.size() - 2));
    FUZZ_CHECK((frame.back() == expected) == checksumOk);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const Byte> stream(data, size);

    ReplyFramer framer;
    for (Byte b : stream) {
        const FeedReport report = framer.FeedByte(b);
        FUZZ_CHECK(framer.Count() >= 0 && framer.Count() <= ReplyFramer::BUFFER_SIZE);
        if (report.status != FeedStatus::Nothing)
            CheckFrame(report.Bytes(), report.status == FeedStatus::Frame);
    }

    CReplyReader whole;
    const std::vector<ReplyRead> all = whole.Feed(stream);
    for (const ReplyRead& read : all)
        CheckFrame(read.frame, read.checksumOk);

    // The first byte of the input chooses where the stream is cut in two.
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    CReplyReader split;
    std::vector<ReplyRead> parts = split.Feed(stream.first(cut));
    for (ReplyRead& read : split.Feed(stream.subspan(cut)))
        parts.push_back(std::move(read));
    FUZZ_CHECK(parts.size() == all.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        FUZZ_CHECK(parts[i].frame == all[i].frame);
        FUZZ_CHECK(parts[i].checksumOk == all[i].checksumOk);
    }
    FUZZ_CHECK(split.Pending() == whole.Pending());
    return 0;
}
