// The GBK codec over any bytes and any text: nothing is dropped without a '?',
// a decoded text encodes back to bytes that decode to it again, and a cut
// prefix never splits a double-byte character.
#include "FuzzCheck.h"
#include "platform/text/CGbkCodec.h"

#include <QByteArray>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CGbkCodec codec;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QString decoded = codec.Decode(bytes);
    FUZZ_CHECK(decoded.size() <= bytes.size());
    FUZZ_CHECK(size == 0 || !decoded.isEmpty());
    const QByteArray encoded = codec.Encode(decoded);
    FUZZ_CHECK(codec.Decode(encoded) == decoded);

    const QString text = QString::fromUtf8(bytes);
    const QByteArray gbk = codec.Encode(text);
    FUZZ_CHECK(text.isEmpty() == gbk.isEmpty());

    const std::size_t limit = size == 0 ? 0 : data[0] % (size + 1);
    const std::size_t prefix = CGbkCodec::PrefixLength(gbk, limit);
    FUZZ_CHECK(prefix <= limit && prefix <= static_cast<std::size_t>(gbk.size()));
    std::size_t at = 0;
    while (at < prefix)
        at += static_cast<unsigned char>(gbk[static_cast<qsizetype>(at)]) >= 0x81 ? 2 : 1;
    FUZZ_CHECK(at == prefix);
    return 0;
}
