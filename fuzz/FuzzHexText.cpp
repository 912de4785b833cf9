// The hex text road: any text gives at most one byte per pair and writes back
// to a text that reads as the same bytes; any bytes survive the round trip.
#include "FuzzCheck.h"
#include "protocol/HexText.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    ByteVector bytes;
    const int count = HexTextToBytes(text, bytes);
    FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) == bytes.size());
    FUZZ_CHECK(bytes.size() <= size / 2);

    const std::string written = BytesToHexText(bytes);
    FUZZ_CHECK(written.size() == (bytes.empty() ? 0 : bytes.size() * 3 - 1));
    ByteVector again;
    HexTextToBytes(written, again);
    FUZZ_CHECK(again == bytes);

    const ByteVector raw(data, data + size);
    ByteVector back;
    HexTextToBytes(BytesToHexText(raw), back);
    FUZZ_CHECK(back == raw);

    std::string echo;
    for (Byte b : raw)
        AppendReceiveEcho(echo, b);
    FUZZ_CHECK(echo.size() == raw.size() * RECEIVE_ECHO_WIDTH);
    return 0;
}
