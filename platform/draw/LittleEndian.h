#pragma once

#include <QByteArray>
#include <QtEndian>

// Resource formats (bitmaps, toolbars, menu templates) store their numbers
// little-endian. Readers check the bounds before they call these.

inline quint32 ReadU32(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}
inline quint16 ReadU16(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

inline void AppendU32(QByteArray& bytes, quint32 value) {
    char buffer[4];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 4);
}
inline void AppendU16(QByteArray& bytes, quint16 value) {
    char buffer[2];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 2);
}
