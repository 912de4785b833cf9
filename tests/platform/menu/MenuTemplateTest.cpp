/*
 * Encodes menu templates to bytes and checks that ParseMenuTemplate returns them as a flat list,
 * where the depth of an item and its MF_END flag carry the tree. Damaged input follows: cut,
 * unclosed or too deeply nested templates must be refused as a whole, with the output list
 * emptied.
 */
#include "platform/menu/MenuTemplate.h"
#include "encode/ResourceEncoders.h"

#include <gtest/gtest.h>

namespace {

using namespace mnu;

TEST(MenuTemplate, ItemsComeBackWithTheirFlagsIdsTextsAndDepths) {
    const QByteArray bytes = BuildMenuTemplate({
        Popup(u"&File"),
        Command(u"&Open\tCtrl+O", 100, MF_GRAYED),
        Popup(u"&Recent", MF_END),
        Command(u"一", 110, MF_END | MF_CHECKED),
        Popup(u"&Help", MF_END),
        Command(u"&About", 200, MF_END),
    });
    std::vector<MenuTemplateItem> items;
    ASSERT_TRUE(ParseMenuTemplate(bytes, &items));
    ASSERT_EQ(items.size(), 6u);
    // '一' ends the &Recent level. &Recent was itself the last item of &File, so that level ends
    // with it and &Help is back at depth 0.
    const int depths[] = {0, 1, 1, 2, 0, 1};
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].depth, depths[i]) << i;
    EXPECT_EQ(items[1].optionFlags, MF_GRAYED);
    EXPECT_EQ(items[1].id, 100u);
    EXPECT_EQ(items[1].text, u"&Open\tCtrl+O");
    EXPECT_EQ(items[3].text, u"一");
    EXPECT_EQ(items[3].optionFlags, MF_END | MF_CHECKED);
}

TEST(MenuTemplate, ReadingEndsAtTheOutermostEndMarkAndHonoursTheHeaderSize) {
    // The pop-up's last item closes the pop-up and the menu bar at once;
    // whatever follows is not read.
    QByteArray bytes = BuildMenuTemplate({Popup(u"&File", MF_END), Command(u"&Quit", 1, MF_END)});
    bytes.append("\x01\x02\x03", 3);
    std::vector<MenuTemplateItem> items;
    ASSERT_TRUE(ParseMenuTemplate(bytes, &items));
    EXPECT_EQ(items.size(), 2u);

    // A header of four extra bytes moves the first item.
    QByteArray padded = BuildMenuTemplate({Command(u"x", 5, MF_END)});
    // Bytes 2 and 3 hold the extra header size, low byte first. The non-zero filler would be
    // misread as an item if the parser started at offset 4 regardless.
    padded[2] = 4;
    padded.insert(4, QByteArray(4, '\x7F'));
    ASSERT_TRUE(ParseMenuTemplate(padded, &items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, 5u);
}

// Each pop-up is the last item of its level, so the single leaf closes all levels at once and sits
// at depth `depth`.
QByteArray NestedPopups(int depth) {
    std::vector<MenuTemplateItem> items;
    for (int i = 0; i < depth; ++i)
        items.push_back(Popup(u"p", MF_END));
    items.push_back(Command(u"leaf", 1, MF_END));
    return BuildMenuTemplate(items);
}

struct Malformed {
    const char* name;
    QByteArray bytes;
};

class MalformedTemplate : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedTemplate, IsRefusedWithNothingRead) {
    // The stale entry shows that a refused template clears the list rather than leaving it alone.
    std::vector<MenuTemplateItem> items{Command(u"stale", 9)};
    EXPECT_FALSE(ParseMenuTemplate(GetParam().bytes, &items));
    EXPECT_TRUE(items.empty());
}

// Texts are UTF-16 with a two-byte 0. Cutting one byte from the end halves that terminator, two
// remove it, and four also take the last letter of &Quit. Four bytes before the 'O' of &Open lies
// its id, with the '&' in between.
const QByteArray kGood = BuildMenuTemplate(
    {Popup(u"&File", MF_END), Command(u"&Open", 100), Separator(), Command(u"&Quit", 101, MF_END)});

// Byte strings with zeros inside need their explicit lengths. The oversized header claims 16 extra
// bytes in a template of 12. The case names become test names, so they must stay alphanumeric and
// unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedTemplate,
    ::testing::Values(
        Malformed{"Empty", QByteArray()}, Malformed{"HalfAHeader", QByteArray("\0\0\0", 3)},
        Malformed{"HeaderOnly", QByteArray("\0\0\0\0", 4)},
        Malformed{"HeaderSizePastTheEnd", QByteArray("\0\0\x10\0\x80\0\x01\0x\0\0\0", 12)},
        // Every cut of a good template, from inside the first item's flags
        // to just before its last text's terminating 0.
        Malformed{"CutInFlags", kGood.left(5)},
        Malformed{"CutBeforeId", kGood.left(kGood.indexOf("O\0", 0) - 4)},
        Malformed{"CutInsideText", kGood.left(kGood.size() - 4)},
        Malformed{"NoTerminatingZero", kGood.left(kGood.size() - 2)},
        Malformed{"OddByteCount", kGood.left(kGood.size() - 1)},
        Malformed{"PopupNeverClosed",
                  BuildMenuTemplate({Popup(u"&File", MF_END), Command(u"&Open", 100)})},
        Malformed{"MenuBarNeverEnded", BuildMenuTemplate({Command(u"a", 1), Command(u"b", 2)})},
        Malformed{"InnerPopupNeverClosed",
                  BuildMenuTemplate({Popup(u"a", MF_END), Popup(u"b", MF_END), Command(u"c", 3)})},
        Malformed{"NestedTooDeep", NestedPopups(64)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MenuTemplate, NestingUpToTheLimitIsRead) {
    std::vector<MenuTemplateItem> items;
    // With 63 pop-ups the leaf is at depth 63, one below the 64 that is refused above.
    ASSERT_TRUE(ParseMenuTemplate(NestedPopups(63), &items));
    EXPECT_EQ(items.back().depth, 63);
}

} // namespace
