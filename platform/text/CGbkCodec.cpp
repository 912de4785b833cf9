/*
 * Converts text between UTF-16 QStrings and GBK bytes, with UTF-8 as the step between them and
 * iconv doing the work. The constructor opens one descriptor per direction and either keeps both
 * or throws, so the other methods use them unchecked. Encode and Decode share one conversion loop
 * and differ in the descriptor and in the function that tells how many bytes to skip after a
 * failure.
 */
#include "platform/text/CGbkCodec.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace {
iconv_t Converter(void* handle) {
    return static_cast<iconv_t>(handle);
}

const iconv_t NO_CONVERTER = reinterpret_cast<iconv_t>(-1);

// The length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Bytes below 0x81 stand alone; 0xC4 0xE3 is therefore one step of 2 and 0x41 a step of 1.
std::size_t GbkSequenceLength(unsigned char lead) {
    return lead >= 0x81 ? 2 : 1;
}

// Runs the converter over the whole input; a sequence it cannot convert becomes
// one '?'. The output grows as needed.
QByteArray Convert(iconv_t converter, QByteArray input,
                   std::size_t (*sequenceLength)(unsigned char)) {
    QByteArray output;
    char* in = input.data();
    std::size_t inLeft = static_cast<std::size_t>(input.size());
    char buffer[512];
    // The descriptor lives from call to call, so its state is reset before each new text.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
        output.append(buffer, static_cast<qsizetype>(out - buffer));
        if (done != static_cast<std::size_t>(-1))
            break;
        // A full buffer is no error: iconv has moved in and inLeft past what it converted, and the
        // next round goes on from there.
        if (errno == E2BIG)
            continue;
        // The limit matters for input cut inside a character: a lone last byte 0x81 asks for 2,
        // but only 1 is left, and inLeft must not wrap below zero.
        const std::size_t skipped =
            std::min(sequenceLength(static_cast<unsigned char>(*in)), inLeft);
        in += skipped;
        inLeft -= skipped;
        output.append('?');
    }
    return output;
}
} // namespace

CGbkCodec::CGbkCodec() {
    const iconv_t encoder = iconv_open("GBK", "UTF-8");
    const iconv_t decoder = iconv_open("UTF-8", "GBK");
    if (encoder == NO_CONVERTER || decoder == NO_CONVERTER) {
        // The destructor does not run when a constructor throws, so whichever descriptor did open
        // is closed here.
        if (encoder != NO_CONVERTER)
            iconv_close(encoder);
        if (decoder != NO_CONVERTER)
            iconv_close(decoder);
        throw std::runtime_error("系统缺少 GBK 编码转换。");
    }
    m_hEncoder = encoder;
    m_hDecoder = decoder;
}

CGbkCodec::~CGbkCodec() {
    iconv_close(Converter(m_hEncoder));
    iconv_close(Converter(m_hDecoder));
}

QByteArray CGbkCodec::Encode(const QString& text) {
    return Convert(Converter(m_hEncoder), text.toUtf8(), Utf8SequenceLength);
}

QString CGbkCodec::Decode(const QByteArray& gbk) {
    return QString::fromUtf8(Convert(Converter(m_hDecoder), gbk, GbkSequenceLength));
}

std::size_t CGbkCodec::PrefixLength(const QByteArray& gbk, std::size_t limit) {
    std::size_t length = 0;
    const auto size = static_cast<std::size_t>(gbk.size());
    while (length < size) {
        const std::size_t step =
            GbkSequenceLength(static_cast<unsigned char>(gbk[static_cast<qsizetype>(length)]));
        // For the bytes C4 E3 41, limit 1 gives 0, limit 2 gives 2 and limit 3 gives 3. A lead
        // byte at the very end without its second byte is left out too.
        if (length + step > limit || length + step > size)
            break;
        length += step;
    }
    return length;
}
