// Throughput of the receive path (framer, echo) and of the send path's text
// conversion, in bytes per second.
#include "protocol/HexText.h"
#include "protocol/ReplyFramer.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Builds exactly size bytes, the same on each run because the seed is fixed. The card's last byte
// is the low byte of the sum of the six before it, leaving out 0x68: 0x281 gives 0x81.
ByteVector ReplyStream(std::size_t size) {
    // Card replies back to back, with a byte of noise now and then.
    const Byte card[] = {0x68, 0x07, 0x12, 0xAB, 0xCD, 0xEF, 0x01, 0x81};
    std::mt19937 random(1);
    ByteVector stream;
    stream.reserve(size);
    while (stream.size() < size) {
        stream.insert(stream.end(), std::begin(card), std::end(card));
        if (random() % 4 == 0)
            stream.push_back(static_cast<Byte>(random()));
    }
    // The loop can overshoot by up to 8 bytes, so the last card may be cut short.
    stream.resize(size);
    return stream;
}

void BM_FeedByte(benchmark::State& state) {
    const ByteVector stream = ReplyStream(static_cast<std::size_t>(state.range(0)));
    // One framer serves all passes: a card cut at the end of the stream is still pending when the
    // next pass begins.
    ReplyFramer framer;
    for (auto _ : state) {
        int frames = 0;
        for (Byte b : stream)
            frames += framer.FeedByte(b).status == FeedStatus::Frame;
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FeedByte)->Arg(1024)->Arg(64 * 1024);

void BM_ReceiveEcho(benchmark::State& state) {
    const ByteVector stream = ReplyStream(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // A fresh string each pass, so the cost of growing it is part of the figure.
        std::string text;
        for (Byte b : stream)
            AppendReceiveEcho(text, b);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReceiveEcho)->Arg(1024)->Arg(64 * 1024);

// The argument counts the bytes before conversion to text, but the throughput counts the
// characters of text read. The output vector is kept across passes.
void BM_HexTextToBytes(benchmark::State& state) {
    const std::string text = BytesToHexText(ReplyStream(static_cast<std::size_t>(state.range(0))));
    ByteVector out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HexTextToBytes(text, out));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_HexTextToBytes)->Arg(8)->Arg(64 * 1024);

} // namespace

// No Qt application object is needed here, so the library's own main is enough.
BENCHMARK_MAIN();
