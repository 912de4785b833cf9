#pragma once

#include <QSerialPort>
#include <QString>

// The four fields of a line-settings text such as 9600,n,8,1: baud rate,
// parity letter, data bits, stop bits.
struct CLineSettings {
    qint32 nBaud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    // Throws CCommError naming the field that is wrong. Fields are taken as they
    // stand: no blanks, the baud rate any positive decimal number (a typed 1500
    // too), parity one of n e o m s in either case, data bits 5..8, stop bits 1,
    // 2, or 1.5 with 5 data bits only (set on the line as two stop bits, which
    // the hardware sends as 1.5 after a 5-bit word).
    static CLineSettings Parse(const QString& text);

    // Sets every field on an open port; throws CCommError naming the field the
    // driver refused. A pseudo-terminal has no wire to frame: its driver always
    // keeps 8 data bits without parity, so those two fields are not held
    // against it (lineless), and a simulated sensor serves any settings.
    void ApplyTo(QSerialPort& port, bool lineless = false) const;

    // The fields as the settings text writes them: "n", "1.5" …
    static QString ParityName(QSerialPort::Parity parity);
    static QString StopBitsName(QSerialPort::StopBits stopBits);
};
