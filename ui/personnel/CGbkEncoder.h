#pragma once

#include <QByteArray>
#include <QString>

// Turns program text into GBK (code page 936) bytes through POSIX iconv, because
// Qt 6 carries no GBK codec. A character that GBK cannot hold becomes '?', as
// the code-page conversion of the original platform does by default.
class CGbkEncoder {
public:
    // Throws std::runtime_error when the system has no GBK converter.
    CGbkEncoder();
    CGbkEncoder(const CGbkEncoder&) = delete;
    CGbkEncoder& operator=(const CGbkEncoder&) = delete;
    ~CGbkEncoder();

    QByteArray Encode(const QString& text);

private:
    void* m_hConverter;
};
