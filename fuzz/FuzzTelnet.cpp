// The receive side of a network port's telnet layer over any byte stream from
// a server: it never answers with anything but whole negotiation commands, it
// keeps every subnegotiation within its bound, it reads the same line data and
// COM-PORT messages however the stream is split, and a peer that confirms
// what it is told draws no further answer (the Q method cannot loop).
#include "FuzzCheck.h"
#include "serial/TelnetCodec.h"

#include <span>
#include <vector>

namespace {
struct Heard {
    ByteVector data;
    std::vector<ByteVector> subs;
    ByteVector sent;
};

void CheckAnswers(const ByteVector& sent) {
    FUZZ_CHECK(sent.size() % 3 == 0);
    for (std::size_t i = 0; i < sent.size(); i += 3) {
        FUZZ_CHECK(sent[i] == CTelnetCodec::IAC);
        FUZZ_CHECK(sent[i + 1] >= CTelnetCodec::WILL && sent[i + 1] <= CTelnetCodec::DONT);
    }
}

Heard Feed(bool comPort, std::span<const Byte> stream, std::size_t cut) {
    CTelnetCodec codec(comPort);
    codec.Start();
    Heard heard;
    const auto take = [&] {
        const ByteVector data = codec.TakeData();
        heard.data.insert(heard.data.end(), data.begin(), data.end());
        for (ByteVector& sub : codec.TakeSubnegotiations()) {
            FUZZ_CHECK(sub.size() < CTelnetCodec::MAX_SUBNEGOTIATION);
            heard.subs.push_back(std::move(sub));
        }
        const ByteVector sent = codec.TakeToSend();
        heard.sent.insert(heard.sent.end(), sent.begin(), sent.end());
    };
    codec.Feed(stream.first(cut));
    take();
    codec.Feed(stream.subspan(cut));
    take();
    CheckAnswers(heard.sent);
    // Data comes out of the stream: never more of it than went in.
    FUZZ_CHECK(heard.data.size() <= stream.size());
    return heard;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool comPort = (data[0] & 1) != 0;
    const std::span<const Byte> stream(data + 1, size - 1);
    const Heard whole = Feed(comPort, stream, 0);
    const Heard split = Feed(comPort, stream, data[0] % (stream.size() + 1));
    FUZZ_CHECK(split.data == whole.data);
    FUZZ_CHECK(split.subs == whole.subs);
    FUZZ_CHECK(split.sent == whole.sent);

    // Escaped line data read back by a receiver in binary mode is the data.
    CTelnetCodec sender(comPort);
    ByteVector wire;
    sender.AppendData(wire, whole.data);
    CTelnetCodec receiver(false);
    receiver.Start();
    const Byte agree[] = {CTelnetCodec::IAC, CTelnetCodec::WILL, CTelnetCodec::OPT_BINARY};
    receiver.Feed(agree);
    receiver.TakeData();
    receiver.Feed(wire);
    const ByteVector back = receiver.TakeData();
    // The sender never heard binary agreed, so each CR went out as CR NUL,
    // which a binary receiver keeps.
    std::size_t crs = 0;
    for (Byte b : whole.data)
        crs += b == 0x0D ? 1 : 0;
    FUZZ_CHECK(back.size() == whole.data.size() + crs);

    // The Q method cannot loop: whatever commands a server sent, a peer that
    // confirms each of our answers and requests draws nothing more from us.
    // The input's bytes, two at a time, choose a verb and an option.
    CTelnetCodec codec(comPort);
    codec.Start();
    ByteVector commands;
    for (std::size_t i = 0; i + 1 < stream.size(); i += 2)
        commands.insert(commands.end(),
                        {CTelnetCodec::IAC, static_cast<Byte>(CTelnetCodec::WILL + stream[i] % 4),
                         static_cast<Byte>(stream[i + 1] % 64)});
    codec.Feed(commands);
    CheckAnswers(codec.TakeToSend());
    // The peer confirms where each option now stands (or what we still ask).
    ByteVector confirmations;
    for (int option = 0; option < 64; ++option) {
        const auto o = static_cast<Byte>(option);
        confirmations.insert(
            confirmations.end(),
            {CTelnetCodec::IAC, codec.IsOnOrWanted(true, o) ? CTelnetCodec::DO : CTelnetCodec::DONT,
             o, CTelnetCodec::IAC,
             codec.IsOnOrWanted(false, o) ? CTelnetCodec::WILL : CTelnetCodec::WONT, o});
    }
    codec.Feed(confirmations);
    FUZZ_CHECK(!codec.HasToSend());
    return 0;
}
