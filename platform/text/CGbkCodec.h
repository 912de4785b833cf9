#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

// Converts program text to and from GBK (code page 936) through the C library's
// iconv, because Qt 6 carries no GBK codec. A character the target cannot hold
// becomes '?', as the platform's code-page conversion does by default, so a text
// is never dropped as a whole.
class CGbkCodec {
public:
    // Throws std::runtime_error when the system has no GBK converter.
    CGbkCodec();
    CGbkCodec(const CGbkCodec&) = delete;
    CGbkCodec& operator=(const CGbkCodec&) = delete;
    ~CGbkCodec();

    QByteArray Encode(const QString& text);
    QString Decode(const QByteArray& gbk);

    // The longest prefix of a GBK text within limit bytes that does not cut a
    // double-byte character (a lead byte from 0x81 up always starts two bytes).
    static std::size_t PrefixLength(const QByteArray& gbk, std::size_t limit);

private:
    void* m_hEncoder;
    void* m_hDecoder;
};
