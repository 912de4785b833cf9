#include "platform/text/CGbkCodec.h"

#include <gtest/gtest.h>

TEST(GbkCodec, EncodesChineseAndAsciiAndReplacesWhatGbkLacks) {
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
    CGbkCodec gbk;
    for (const Case& c : cases)
        EXPECT_EQ(gbk.Encode(c.text).toHex(), QByteArray(c.hex)) << c.text.toStdString();
}

TEST(GbkCodec, DecodesBackAndCutsOnlyBetweenCharacters) {
    CGbkCodec gbk;
    EXPECT_EQ(gbk.Decode(QByteArray::fromHex("bfa8bac5")), QStringLiteral("卡号"));
    EXPECT_EQ(gbk.Decode(gbk.Encode(QStringLiteral("周文涛 Tobrin"))),
              QStringLiteral("周文涛 Tobrin"));
    const QByteArray text = gbk.Encode(QStringLiteral("a卡号")); // 61 bf a8 ba c5
    EXPECT_EQ(CGbkCodec::PrefixLength(text, 5), 5u);
    EXPECT_EQ(CGbkCodec::PrefixLength(text, 4), 3u); // never half of 号
    EXPECT_EQ(CGbkCodec::PrefixLength(text, 2), 1u);
    EXPECT_EQ(CGbkCodec::PrefixLength(text, 0), 0u);
    // A lone lead byte at the end is no character.
    EXPECT_EQ(CGbkCodec::PrefixLength(QByteArray::fromHex("61bf"), 10), 1u);
}
