#pragma once

#include <QByteArray>
#include <QString>
#include <string>

// The ANSI code page of the narrow (A) calls is UTF-8 on this platform; wide
// texts are UTF-16.
inline QByteArray WideToAnsi(const std::u16string& wide) {
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size())).toUtf8();
}
inline std::u16string AnsiToWide(const char* narrow) {
    const QString text = QString::fromUtf8(narrow);
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}
