/*
 * Checks the GBK encoder's output against known bytes written as hex.
 */
#include "ui/personnel/CGbkEncoder.h"

#include <gtest/gtest.h>

TEST(GbkEncoder, EncodesChineseAndAsciiAndReplacesWhatGbkLacks) {
    struct Case {
        QString text;
        const char* hex;
    };
    const Case cases[] = {
        {QStringLiteral(""), ""},
        {QStringLiteral("卡号"), "bfa8bac5"},
        {QStringLiteral("Tobrin 1,2\t\r\n"), "546f6272696e20312c32090d0a"},
        {QStringLiteral("周文涛"), "d6dccec4ccce"},
        // One '?' for each character outside GBK, the rest kept.
        {QString::fromUtf8("a\xF0\x9F\x98\x80号\xF0\x9F\x98\x80"), "613fbac53f"},
    };
    // One encoder serves all cases in turn. In the last, each emoji is two UTF-16 units yet gives
    // a single 3f.
    CGbkEncoder gbk;
    for (const Case& c : cases)
        EXPECT_EQ(gbk.Encode(c.text).toHex(), QByteArray(c.hex)) << c.text.toStdString();
}
