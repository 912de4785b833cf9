/*
 * Checks how toolbar resources are read and how a loaded toolbar numbers its buttons. The parser
 * is tested alone on whole and damaged bytes, then CToolBar is driven through Create, LoadToolBar
 * and its queries. Loading needs two resources under one id, the button list and the bitmap strip,
 * which the fixture registers before each of its tests and removes afterwards. The live bitmap
 * count taken at the start must be reached again at the end.
 */
#include "encode/ResourceEncoders.h"
#include "platform/draw/BitmapHandle.h"
#include "platform/draw/Dib.h"
#include "platform/draw/LiveCounts.h"
#include "platform/menu/CToolBar.h"
#include "platform/menu/ToolBarResource.h"
#include "platform/res/ResourceModule.h"

#include <gtest/gtest.h>

namespace {

constexpr int kToolbar = 700;

// A toolbar of command 100, a separator and command 101 over a 32 x 15 bitmap.
class ToolBars : public ::testing::Test {
protected:
    // The count is taken before anything is registered, so bitmaps still alive elsewhere do not
    // disturb the comparison in TearDown.
    void SetUp() override {
        m_bitmaps = LiveBitmapCount();
        RegisterResource(RT_TOOLBAR, kToolbar, EncodeToolBarResource({1, 16, 15, {100, 0, 101}}));
        // The strip is two buttons wide, 2 x 16 = 32, because the separator has no picture.
        QImage strip(32, 15, QImage::Format_Indexed8);
        strip.setColorTable({qRgb(192, 192, 192), qRgb(0, 0, 0)});
        strip.fill(0);
        RegisterResource(RT_BITMAP, kToolbar, EncodeDib(strip, 4));
    }
    void TearDown() override {
        UnregisterResource(RT_TOOLBAR, kToolbar);
        UnregisterResource(RT_BITMAP, kToolbar);
        // The toolbar is a local of the test body and is already destructed here, so a bitmap it
        // failed to release shows up as a higher count.
        EXPECT_EQ(LiveBitmapCount(), m_bitmaps);
    }
    int m_bitmaps = 0;
};

} // namespace

TEST(ToolBarResources, AreReadOnlyWhenTheirBytesHoldTheWholeButtonList) {
    const QByteArray good = EncodeToolBarResource({1, 16, 15, {100, 0, 101}});
    const std::optional<ToolBarResource> read = ParseToolBarResource(good);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->buttonWidth, 16);
    EXPECT_EQ(read->buttonHeight, 15);
    EXPECT_EQ(read->commands, (std::vector<UINT>{100, 0, 101}));
    // A list without commands is still a valid resource.
    EXPECT_TRUE(ParseToolBarResource(EncodeToolBarResource({1, 16, 15, {}})));

    // The format has four 16-bit words before its 16-bit commands, so the good bytes are 8 + 3 x 2
    // = 14. Ten of them hold one command where three are counted.
    const struct {
        const char* what;
        QByteArray bytes;
    } refused[] = {
        {"empty", QByteArray()},
        {"header cut short", good.left(7)},
        {"last command cut short", good.left(good.size() - 1)},
        {"fewer commands than counted", good.left(10)},
        {"no button width", EncodeToolBarResource({1, 0, 15, {100}})},
        {"no button height", EncodeToolBarResource({1, 16, 0, {100}})},
    };
    for (const auto& each : refused)
        EXPECT_FALSE(ParseToolBarResource(each.bytes)) << each.what;
}

TEST_F(ToolBars, ImageIndicesCountTheButtonsBeforeThatAreNotSeparators) {
    CToolBar toolbar;
    ASSERT_TRUE(toolbar.Create(nullptr));
    ASSERT_TRUE(toolbar.LoadToolBar(kToolbar));
    EXPECT_EQ(toolbar.GetCount(), 3);
    EXPECT_EQ(toolbar.GetButtonSize(), (SIZE{16, 15}));
    ASSERT_NE(toolbar.GetBitmap(), nullptr);
    struct Case {
        UINT command;
        int index, image;
        UINT style;
    };
    for (const Case& c : {Case{100, 0, 0, TBBS_BUTTON}, Case{101, 2, 1, TBBS_BUTTON}}) {
        EXPECT_EQ(toolbar.CommandToIndex(c.command), c.index);
        // Start values that differ from the expected results prove that GetButtonInfo writes style
        // and image.
        UINT command = 0, style = 99;
        int image = -9;
        toolbar.GetButtonInfo(c.index, command, style, image);
        EXPECT_EQ(command, c.command);
        EXPECT_EQ(style, c.style);
        EXPECT_EQ(image, c.image);
    }
    EXPECT_EQ(toolbar.CommandToIndex(102), -1);
    EXPECT_EQ(toolbar.CommandToIndex(0), -1); // a separator is no command's button
    EXPECT_TRUE(toolbar.DestroyWindow());
    EXPECT_EQ(toolbar.GetCount(), 0);
}

TEST_F(ToolBars, LoadingFailsWithoutItsBitmapOrWithDamagedResources) {
    CToolBar toolbar;
    toolbar.Create(nullptr);
    EXPECT_FALSE(toolbar.LoadToolBar(kToolbar + 1)); // no such toolbar

    // A copy of the bytes, since the entry itself is replaced and then removed below.
    const QByteArray bitmap = *FindResource(RT_BITMAP, kToolbar);
    RegisterResource(RT_BITMAP, kToolbar, bitmap.left(bitmap.size() - 1));
    EXPECT_FALSE(toolbar.LoadToolBar(kToolbar));
    UnregisterResource(RT_BITMAP, kToolbar);
    EXPECT_FALSE(toolbar.LoadToolBar(kToolbar));
    EXPECT_EQ(toolbar.GetCount(), 0);
    EXPECT_EQ(toolbar.CommandToIndex(100), -1);

    // With the whole bitmap back, only the shortened button list is left to make loading fail.
    RegisterResource(RT_BITMAP, kToolbar, bitmap);
    RegisterResource(RT_TOOLBAR, kToolbar, EncodeToolBarResource({1, 16, 15, {100, 101}}).left(10));
    EXPECT_FALSE(toolbar.LoadToolBar(kToolbar));
}
