/*
 * Turns a settings text into checked values and puts those on an open port. Parse checks the
 * fields from left to right and throws at the first wrong one, so the settings it returns are
 * complete and in range. ApplyTo sets parity, data bits and stop bits and then the speed, through
 * Qt for a standard rate and through SetCustomSpeed for any other. Both report by CCommError; a
 * refusal halfway through ApplyTo leaves the earlier fields set on the port.
 */
#include "serial/LineSettings.h"

#include "serial/CommError.h"
#include "serial/CustomSpeed.h"

#include <QCoreApplication>
#include <QStringList>
#include <cerrno>

namespace {
// The largest rate the driver's speed field holds.
constexpr qint64 MAX_BAUD = 0x7FFFFFFF;

// One arg call fills both places at once, so a "%2" typed into the text, as in 9600,%2,8,1, is
// shown as typed and not replaced by the rule.
[[noreturn]] void ThrowBadField(const QString& text, const QString& rule) {
    throw CCommError(
        QCoreApplication::translate("CLineSettings", "串口参数“%1”无效：%2。请改正后重试。")
            .arg(text, rule));
}

[[noreturn]] void ThrowRefusedField(const QString& field, const QString& value,
                                    const QString& driverText) {
    throw CCommError(QCoreApplication::translate(
                         "CLineSettings", "串口驱动不接受%1“%2”（%3）：请换一个%1后重新打开串口。")
                         .arg(field, value, driverText));
}

// Only ASCII 0 to 9 count, and an empty text fails. Qt's number conversions would also take a sign
// or blanks around the number, which a settings text may not have.
bool IsAllDigits(const QString& s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

// Gives the letter Parse reads for the same parity; NoParity falls to the default.
QString CLineSettings::ParityName(QSerialPort::Parity parity) {
    switch (parity) {
    case QSerialPort::EvenParity:
        return QStringLiteral("e");
    case QSerialPort::OddParity:
        return QStringLiteral("o");
    case QSerialPort::MarkParity:
        return QStringLiteral("m");
    case QSerialPort::SpaceParity:
        return QStringLiteral("s");
    default:
        return QStringLiteral("n");
    }
}

QString CLineSettings::StopBitsName(QSerialPort::StopBits stopBits) {
    switch (stopBits) {
    case QSerialPort::OneAndHalfStop:
        return QStringLiteral("1.5");
    case QSerialPort::TwoStop:
        return QStringLiteral("2");
    default:
        return QStringLiteral("1");
    }
}

CLineSettings CLineSettings::Parse(const QString& text) {
    const QStringList fields = text.split(u',');
    // split keeps empty fields: "9600,,8,1" still has four and fails at the parity, where the
    // message can name the field, while "9600,n,8" stops here.
    if (fields.size() != 4)
        ThrowBadField(
            text, QCoreApplication::translate("CLineSettings",
                                              "应为用逗号分隔的四项：波特率,校验位,数据位,停止位"));
    CLineSettings settings;

    bool ok = false;
    const qint64 baud = fields[0].toLongLong(&ok);
    // Digits too many for toLongLong leave ok false and must pass on to the range check. So 0,
    // +9600 and an empty field stop here, while 3000000000 and a 20-digit number stop at the next
    // test.
    if (!IsAllDigits(fields[0]) || (ok && baud <= 0))
        ThrowBadField(
            text,
            QCoreApplication::translate("CLineSettings", "波特率“%1”不是正整数").arg(fields[0]));
    // Digits too many for a 64-bit number are out of range as well.
    if (!ok || baud > MAX_BAUD)
        ThrowBadField(
            text, QCoreApplication::translate("CLineSettings", "波特率“%1”超出范围：应为 %2～%3")
                      .arg(fields[0])
                      .arg(1)
                      .arg(MAX_BAUD));
    settings.nBaud = static_cast<qint32>(baud);

    const QString parity = fields[1].toLower();
    if (parity == u"n")
        settings.parity = QSerialPort::NoParity;
    else if (parity == u"e")
        settings.parity = QSerialPort::EvenParity;
    else if (parity == u"o")
        settings.parity = QSerialPort::OddParity;
    else if (parity == u"m")
        settings.parity = QSerialPort::MarkParity;
    else if (parity == u"s")
        settings.parity = QSerialPort::SpaceParity;
    else
        ThrowBadField(text,
                      QCoreApplication::translate("CLineSettings", "校验位“%1”应为 n、e、o、m 或 s")
                          .arg(fields[1]));

    // 0 stands for anything that is not a plain number; toInt gives 0 on overflow too, so both
    // fail the range check below.
    const int dataBits = IsAllDigits(fields[2]) ? fields[2].toInt() : 0;
    if (dataBits < 5 || dataBits > 8)
        ThrowBadField(
            text,
            QCoreApplication::translate("CLineSettings", "数据位“%1”应为 5 到 8").arg(fields[2]));
    // The cast holds because QSerialPort numbers Data5 to Data8 as 5 to 8.
    settings.dataBits = static_cast<QSerialPort::DataBits>(dataBits);

    if (fields[3] == u"1")
        settings.stopBits = QSerialPort::OneStop;
    else if (fields[3] == u"1.5")
        settings.stopBits = QSerialPort::OneAndHalfStop;
    else if (fields[3] == u"2")
        settings.stopBits = QSerialPort::TwoStop;
    else
        ThrowBadField(text,
                      QCoreApplication::translate("CLineSettings", "停止位“%1”应为 1、1.5 或 2")
                          .arg(fields[3]));
    // A serial line here knows one or two stop bits; only a 5-bit word turns
    // the two-stop-bit setting into 1.5 on the wire.
    if (settings.stopBits == QSerialPort::OneAndHalfStop && settings.dataBits != QSerialPort::Data5)
        ThrowBadField(text, QCoreApplication::translate("CLineSettings",
                                                        "停止位 1.5 只能与 5 个数据位一起使用，"
                                                        "%1 个数据位时请选 1 或 2 个停止位")
                                .arg(settings.dataBits));
    return settings;
}

void CLineSettings::ApplyTo(QSerialPort& port, bool lineless) const {
    const int descriptor = static_cast<int>(port.handle());
    // Has to come before the setters: on a port left at a custom 1500 even the parity would be
    // refused.
    ResetCustomSpeed(descriptor);
    // The setter runs for a lineless port as well; the flag only keeps a refusal from being
    // thrown. Stop bits and speed get no such allowance.
    if (!port.setParity(parity) && !lineless)
        ThrowRefusedField(QCoreApplication::translate("CLineSettings", "校验位"),
                          ParityName(parity), port.errorString());
    if (!port.setDataBits(dataBits) && !lineless)
        ThrowRefusedField(QCoreApplication::translate("CLineSettings", "数据位"),
                          QString::number(dataBits), port.errorString());
    // Qt takes 1.5 and sets one stop bit; the two-stop-bit flag is what gives
    // a 5-bit word its 1.5.
    const QSerialPort::StopBits lineStopBits =
        stopBits == QSerialPort::OneAndHalfStop ? QSerialPort::TwoStop : stopBits;
    if (!port.setStopBits(lineStopBits))
        ThrowRefusedField(QCoreApplication::translate("CLineSettings", "停止位"),
                          StopBitsName(stopBits), port.errorString());
    if (IsStandardSpeed(nBaud)) {
        if (!port.setBaudRate(nBaud))
            ThrowRefusedField(QCoreApplication::translate("CLineSettings", "波特率"),
                              QString::number(nBaud), port.errorString());
        return;
    }
    // -1 means that no rate was reported back. That keeps three endings apart below: above 0 the
    // driver runs at another rate, 0 it reports none, and -1 the call itself failed, so errno has
    // the reason.
    int taken = -1;
    if (SetCustomSpeed(descriptor, nBaud, &taken))
        return;
    // The driver may take the call and keep another rate, with no error of its own.
    const int error = errno;
    const QString reason =
        taken > 0
            ? QCoreApplication::translate("CLineSettings", "设备没有采用这个波特率，实际为 %1")
                  .arg(taken)
        : taken == 0 ? QCoreApplication::translate("CLineSettings", "设备没有采用这个波特率")
                     : qt_error_string(error);
    ThrowRefusedField(QCoreApplication::translate("CLineSettings", "波特率"),
                      QString::number(nBaud), reason);
}
