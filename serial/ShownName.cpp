/*
 * Turns an outside name into text a message can show, one UTF-16 unit at a time: a backslash or
 * hidden character becomes an escape, anything else passes through, and a long name ends in a note
 * of its full length.
 */
#include "serial/ShownName.h"

#include <QCoreApplication>

namespace {
bool IsHidden(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029 || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}
} // namespace

QString ShownName(const QString& name) {
    QString shown;
    // The limit counts units of the name, not of the result: 256 units of 0x1B give 1024
    // characters, since each becomes \x1b.
    const qsizetype kept = std::min<qsizetype>(name.size(), SHOWN_NAME_MAX);
    for (qsizetype i = 0; i < kept; ++i) {
        const char16_t c = name[i].unicode();
        if (c == u'\\')
            shown += QStringLiteral("\\\\");
        else if (IsHidden(c) && c <= 0xFF)
            shown += QStringLiteral("\\x%1").arg(static_cast<int>(c), 2, 16, QChar(u'0'));
        else if (IsHidden(c))
            shown += QStringLiteral("\\u%1").arg(static_cast<int>(c), 4, 16, QChar(u'0'));
        else
            shown += name[i];
    }
    // A surrogate pair is never cut in two.
    if (kept < name.size() && kept > 0 && name[kept - 1].isHighSurrogate())
        shown.chop(1);
    if (kept < name.size())
        shown += QCoreApplication::translate("CShownName", "…（共 %1 个字符）").arg(name.size());
    return shown;
}
