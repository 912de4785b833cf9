/*
 * Checks the parser that turns text such as "9600,n,8,1" into rate, parity, data bits and stop
 * bits. Good texts are compared field by field with QSerialPort's values. Bad ones must throw
 * CCommError with a message that names the wrong field and quotes the input. The limits of the
 * rate have a test of their own, because a number too large is worded differently from one that is
 * not positive.
 */
#include "serial/LineSettings.h"
#include "serial/CommError.h"

#include <gtest/gtest.h>

namespace {
TEST(LineSettings, ParsesEveryFieldTheLinkAccepts) {
    const CLineSettings plain = CLineSettings::Parse(QStringLiteral("9600,n,8,1"));
    EXPECT_EQ(plain.nBaud, 9600);
    EXPECT_EQ(plain.parity, QSerialPort::NoParity);
    EXPECT_EQ(plain.dataBits, QSerialPort::Data8);
    EXPECT_EQ(plain.stopBits, QSerialPort::OneStop);

    // Covers a rate outside the usual list, a capital parity letter, and 1.5 stop bits with the
    // 5-bit word they require.
    const CLineSettings typed = CLineSettings::Parse(QStringLiteral("1500,E,5,1.5"));
    EXPECT_EQ(typed.nBaud, 1500);
    EXPECT_EQ(typed.parity, QSerialPort::EvenParity);
    EXPECT_EQ(typed.dataBits, QSerialPort::Data5);
    EXPECT_EQ(typed.stopBits, QSerialPort::OneAndHalfStop);

    EXPECT_EQ(CLineSettings::Parse(QStringLiteral("115200,o,7,2")).parity, QSerialPort::OddParity);
    EXPECT_EQ(CLineSettings::Parse(QStringLiteral("115200,o,7,2")).stopBits, QSerialPort::TwoStop);
    EXPECT_EQ(CLineSettings::Parse(QStringLiteral("300,M,6,1")).parity, QSerialPort::MarkParity);
    EXPECT_EQ(CLineSettings::Parse(QStringLiteral("300,s,6,1")).parity, QSerialPort::SpaceParity);
}

TEST(LineSettings, RefusesBadTextNamingTheField) {
    // A text to refuse and the words its message must contain.
    struct Case {
        const char* text;
        const char* field;
    };
    // An empty field still counts as a field: "9600,,8,1" is refused for its parity and not for
    // its number of parts. Fields are matched strictly, so a leading space, the word "none" and
    // "1.0" are refused too.
    const Case cases[] = {
        {"", "四项"},
        {"9600,n,8", "四项"},
        {"9600,n,8,1,0", "四项"},
        {"0,n,8,1", "波特率"},
        {"-9600,n,8,1", "波特率"},
        {"abc,n,8,1", "波特率"},
        {" 9600,n,8,1", "波特率"},
        {"99999999999,n,8,1", "波特率"},
        {"9600,,8,1", "校验位"},
        {"9600,x,8,1", "校验位"},
        {"9600,none,8,1", "校验位"},
        {"9600,n,4,1", "数据位"},
        {"9600,n,9,1", "数据位"},
        {"9600,n,,1", "数据位"},
        {"9600,n,8,0", "停止位"},
        {"9600,n,8,3", "停止位"},
        {"9600,n,8,1.0", "停止位"},
        // A line here has 1.5 stop bits only after a 5-bit word.
        {"9600,n,8,1.5", "停止位 1.5"},
        {"9600,e,6,1.5", "停止位 1.5"},
    };
    for (const Case& c : cases) {
        try {
            CLineSettings::Parse(QString::fromUtf8(c.text));
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const CCommError& e) {
            // An exception of another type is not caught here and fails the test.
            EXPECT_TRUE(e.Text().contains(QString::fromUtf8(c.field)))
                << c.text << ": " << e.what();
            EXPECT_TRUE(e.Text().contains(QString::fromUtf8(c.text))) << e.what();
        }
    }
}
// A rate of digits only is a positive integer; past what the line can hold it
// is out of range, and the text gives the range (64-bit overflow included).
TEST(LineSettings, RateBeyondTheLineSaysTheRange) {
    // The largest 32-bit signed value is the last rate accepted.
    EXPECT_EQ(CLineSettings::Parse(QStringLiteral("2147483647,n,8,1")).nBaud, 2147483647);
    // The first value is one past the limit, the second still fits 64 bits, and the third, twenty
    // nines, overflows even those. All three must give the same wording.
    for (const char* baud : {"2147483648", "99999999999", "99999999999999999999"}) {
        const QString text = QString::fromLatin1(baud) + QStringLiteral(",n,8,1");
        try {
            CLineSettings::Parse(text);
            ADD_FAILURE() << baud << " was accepted";
        } catch (const CCommError& e) {
            // The whole message is compared: %1 takes the full text and %2 the rate alone, filled
            // in by a single arg call.
            EXPECT_EQ(e.Text(), QStringLiteral("串口参数“%1”无效：波特率“%2”超出范围：应为 "
                                               "1～2147483647。请改正后重试。")
                                    .arg(text, QString::fromLatin1(baud)))
                << e.what();
        }
    }
    try {
        CLineSettings::Parse(QStringLiteral("0,n,8,1"));
        ADD_FAILURE() << "0 was accepted";
    } catch (const CCommError& e) {
        // 0 also lies below the range of 1 to 2147483647, yet it gets the message for a number
        // that is not positive.
        EXPECT_TRUE(e.Text().contains(QStringLiteral("波特率“0”不是正整数"))) << e.what();
    }
}
} // namespace
