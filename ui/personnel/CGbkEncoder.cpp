#include "ui/personnel/CGbkEncoder.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace {
iconv_t Converter(void* handle) {
    return static_cast<iconv_t>(handle);
}

// The length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}
} // namespace

CGbkEncoder::CGbkEncoder() {
    const iconv_t converter = iconv_open("GBK", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("系统缺少 GBK 编码转换，无法保存人员信息。");
    m_hConverter = converter;
}

CGbkEncoder::~CGbkEncoder() {
    iconv_close(Converter(m_hConverter));
}

QByteArray CGbkEncoder::Encode(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    // GBK never needs more bytes than UTF-8 for the same text, so one buffer of
    // that size always suffices.
    QByteArray result(utf8.size(), '\0');
    char* in = utf8.data();
    std::size_t inLeft = static_cast<std::size_t>(utf8.size());
    char* out = result.data();
    std::size_t outLeft = static_cast<std::size_t>(result.size());
    iconv(Converter(m_hConverter), nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        if (iconv(Converter(m_hConverter), &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // Characters GBK lacks are replaced, one '?' per character.
        const std::size_t skipped =
            std::min(SequenceLength(static_cast<unsigned char>(*in)), inLeft);
        in += skipped;
        inLeft -= skipped;
        *out++ = '?';
        --outLeft;
    }
    result.truncate(static_cast<int>(out - result.data()));
    return result;
}
