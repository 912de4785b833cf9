/*
 * Checks what the resource module hands out by type and number: dialog templates, strings, icons
 * and raw binary data. The tests of dialogs and program icons read entries that no test here
 * registers, so these must be in the module beforehand. The later tests register their own entries
 * under other ids, look them up and mostly remove them again. Templates and binary data come back
 * as pointers into the module, while loaded icons and bitmaps belong to the caller, which has to
 * destroy them.
 */
#include "encode/ResourceEncoders.h"
#include "platform/draw/Dib.h"
#include "platform/draw/LiveCounts.h"
#include "platform/res/ResourceModule.h"

#include <QPixmap>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Each of these must load at 32 pixels with a partly transparent picture and must also have a
// 64-pixel image. An id added here has to meet both.
constexpr int kProgramIcons[] = {128, 129, 131, 132, 135, 136, 137, 139, 140, 141};

// Collects ids in template order, without sorting, so comparing the result checks the order of the
// controls too. Items with IDC_STATIC are left out because that id is shared and tells nothing
// apart.
std::vector<int> Ids(const DialogTemplate& t, bool visible) {
    std::vector<int> ids;
    for (const DialogItem& item : t.items)
        if (((item.style & WS_VISIBLE) != 0) == visible && item.id != IDC_STATIC)
            ids.push_back(item.id);
    return ids;
}

} // namespace

TEST(DialogTemplates, MainWindowHoldsItsVisibleControlsInTabOrder) {
    const DialogTemplate* t = FindDialogTemplate(102);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->caption, QStringLiteral("QLN-72T系列站点传感器设置软件 - 68协议"));
    EXPECT_EQ(t->fontName, QStringLiteral("宋体"));
    EXPECT_EQ(t->pointSize, 9);
    EXPECT_EQ(t->cx, 389);
    EXPECT_EQ(t->cy, 256);
    EXPECT_NE(t->style & WS_MINIMIZEBOX, 0u);
    EXPECT_EQ(t->style & WS_MAXIMIZEBOX, 0u);
    EXPECT_NE(t->style & DS_MODALFRAME, 0u);
    EXPECT_NE(t->exStyle & WS_EX_APPWINDOW, 0u);
    // The order is that of the template and not numeric: 1026 comes after 1028.
    const std::vector<int> visible = {1000, 1002, 1005, 1010, 1012, 1014, 1015, 1024, 1025, 1027,
                                      1028, 1026, 1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036,
                                      1037, 1038, 1039, 1040, 1041, 1042, 1043, 1044, 1046};
    EXPECT_EQ(Ids(*t, true), visible);
    // Counts items with IDC_STATIC as well, which Ids skips: 44 - 29 = 15.
    int visibleItems = 0;
    for (const DialogItem& item : t->items)
        visibleItems += (item.style & WS_VISIBLE) ? 1 : 0;
    EXPECT_EQ(visibleItems, 44); // the 29 with ids and 15 labels and group boxes
}

TEST(DialogTemplates, MainWindowControlsCarryTheirKindsPositionsAndStyles) {
    const DialogTemplate* t = FindDialogTemplate(102);
    ASSERT_NE(t, nullptr);
    struct Expect {
        int id;
        DialogItemClass kind;
        const char* caption;
        int x, y, cx, cy;
    };
    // The last two rows, 1001 and 1023, are hidden controls; FindItem has to find those like
    // visible ones.
    const Expect rows[] = {
        {1000, DialogItemClass::ComboBox, "", 53, 21, 46, 101},
        {1002, DialogItemClass::Button, "打开串口", 28, 113, 76, 20},
        {1010, DialogItemClass::Edit, "", 138, 19, 230, 96},
        {1015, DialogItemClass::ActiveX, "", 106, 74, 25, 25},
        {1030, DialogItemClass::Edit, "", 223, 222, 19, 12},
        {1046, DialogItemClass::Button, "应答式输出", 274, 197, 65, 10},
        {1001, DialogItemClass::Static, "", 101, 13, 20, 20},
        {1023, DialogItemClass::Static, "", 6, 143, 9, 8},
    };
    for (const Expect& row : rows) {
        const DialogItem* item = t->FindItem(row.id);
        // Stops the test at a missing control, because the next lines read through the pointer.
        ASSERT_NE(item, nullptr) << row.id;
        EXPECT_EQ(item->itemClass, row.kind) << row.id;
        EXPECT_EQ(item->caption, QString::fromUtf8(row.caption)) << row.id;
        // One comparison of all four numbers prints the whole rectangle when it fails. The extra
        // parentheses keep the macro from splitting its arguments at the commas inside the braces.
        EXPECT_EQ((std::array{item->x, item->y, item->cx, item->cy}),
                  (std::array{row.x, row.y, row.cx, row.cy}))
            << row.id;
    }
    // The two low bits hold the combo box kind as a number, not as flags: CBS_DROPDOWN is 2 and
    // CBS_DROPDOWNLIST is 3. Testing for the bit of CBS_DROPDOWN alone would accept both, so the
    // masked value is compared.
    EXPECT_EQ(t->FindItem(1000)->style & 0x3u, CBS_DROPDOWNLIST);
    EXPECT_NE(t->FindItem(1000)->style & CBS_SORT, 0u);
    EXPECT_EQ(t->FindItem(1024)->style & 0x3u, CBS_DROPDOWN);
    EXPECT_EQ(t->FindItem(1024)->style & CBS_SORT, 0u);
    for (int sorted : {1025, 1027, 1028})
        EXPECT_NE(t->FindItem(sorted)->style & CBS_SORT, 0u);
    // Button kinds are numbers too, hence the mask before comparing. 1019 to 1021 are hidden check
    // boxes.
    for (int check : {1035, 1036, 1042, 1043, 1046, 1019, 1020, 1021})
        EXPECT_EQ(t->FindItem(check)->style & BS_TYPEMASK, BS_AUTOCHECKBOX) << check;
    const DWORD receive = t->FindItem(1010)->style;
    EXPECT_NE(receive & ES_MULTILINE, 0u);
    EXPECT_NE(receive & WS_VSCROLL, 0u);
    EXPECT_NE(t->FindItem(1031)->style & ES_READONLY, 0u);
    for (int edit : {1026, 1029, 1030, 1031, 1033, 1040}) {
        EXPECT_NE(t->FindItem(edit)->style & ES_AUTOHSCROLL, 0u);
        EXPECT_NE(t->FindItem(edit)->style & WS_BORDER, 0u);
    }
    EXPECT_EQ(t->FindItem(1002)->style & BS_TYPEMASK, BS_PUSHBUTTON);
}

TEST(DialogTemplates, MainWindowKeepsItsHiddenControls) {
    const DialogTemplate* t = FindDialogTemplate(102);
    ASSERT_NE(t, nullptr);
    // Together with the visible list this covers every item that has an id of its own, so a
    // control whose WS_VISIBLE changes breaks both tests.
    const std::vector<int> hidden = {1001, 1011, 1023, 1006, 1003, 1009, 1008, 1013, 1004,
                                     1019, 1020, 1021, 1045, 1047, 1048, 1049, 1050};
    EXPECT_EQ(Ids(*t, false), hidden);
    EXPECT_EQ(t->FindItem(1008)->caption, QStringLiteral("管理人员信息"));
    EXPECT_EQ(t->FindItem(1019)->caption, QStringLiteral("Check1"));
    // Several labels share this caption, so they are counted over all items instead of being
    // looked up by id.
    int distanceLabels = 0;
    for (const DialogItem& item : t->items)
        distanceLabels += item.caption == QStringLiteral("距离值") ? 1 : 0;
    EXPECT_EQ(distanceLabels, 3);
}

TEST(DialogTemplates, SettingsGroupCarriesThePowerCycleWarning) {
    const DialogTemplate* t = FindDialogTemplate(102);
    ASSERT_NE(t, nullptr);
    // Counting, rather than stopping at the first match, also catches a second group with the same
    // caption.
    int groups = 0;
    for (const DialogItem& item : t->items)
        groups += item.caption == QStringLiteral("参数设置（参数修改后传感器需要重新上电才能生效）")
                      ? 1
                      : 0;
    EXPECT_EQ(groups, 1);
}

TEST(DialogTemplates, AboutBoxAndPersonnelWindow) {
    const DialogTemplate* about = FindDialogTemplate(100);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->caption, QStringLiteral("关于 Tavolen"));
    EXPECT_EQ(about->cx, 235);
    EXPECT_EQ(about->cy, 55);
    // The items below are read by position, so a wrong count must end the test before an index
    // runs past the end.
    ASSERT_EQ(about->items.size(), 4u);
    EXPECT_EQ(about->items[0].style & 0x1Fu, SS_ICON);
    // An SS_ICON control names its icon in the caption, here 128, which is also in kProgramIcons.
    EXPECT_EQ(about->items[0].caption, QStringLiteral("128"));
    EXPECT_EQ(about->items[1].caption, QStringLiteral(" 2019.9.1 版"));
    EXPECT_NE(about->items[1].style & SS_NOPREFIX, 0u);
    // Id 1 is IDOK, the command that the default button sends.
    EXPECT_EQ(about->items[3].id, 1);
    EXPECT_EQ(about->items[3].style & BS_TYPEMASK, BS_DEFPUSHBUTTON);

    const DialogTemplate* personnel = FindDialogTemplate(133);
    ASSERT_NE(personnel, nullptr);
    EXPECT_EQ(personnel->caption, QStringLiteral("人员管理"));
    EXPECT_EQ(personnel->fontName, QStringLiteral("System"));
    EXPECT_EQ(personnel->pointSize, 10);
    EXPECT_EQ((std::array{personnel->cx, personnel->cy}), (std::array{328, 197}));
    const std::vector<int> order = {1020, 1021, 1022, 1023, 1024, 1029, 1030};
    EXPECT_EQ(Ids(*personnel, true), order);
    // Ids are unique only within a template: 1020 is a list here and a check box in template 102.
    const DialogItem* list = personnel->FindItem(1020);
    EXPECT_EQ(list->itemClass, DialogItemClass::ListView);
    EXPECT_NE(list->style & LVS_SHOWSELALWAYS, 0u);
    for (int button : {1021, 1022, 1023, 1024, 1029, 1030})
        EXPECT_EQ(personnel->FindItem(button)->style & BS_TYPEMASK, BS_PUSHBUTTON);
}

// Each kind has its own numbering. 101 is a string but no dialog, 102 is a dialog but no string,
// and 130 lies between two program icons. A lookup that mixed the kinds would find something here.
TEST(Resources, MissingIdsAreRefused) {
    EXPECT_EQ(FindDialogTemplate(101), nullptr);
    EXPECT_TRUE(LoadStringResource(102).isEmpty());
    EXPECT_EQ(LoadIconResource(130), nullptr);
    EXPECT_TRUE(IconResourceSizes(130).empty());
    EXPECT_EQ(FindResource(RT_TOOLBAR, 4242), nullptr);
    EXPECT_EQ(LoadBitmapResource(4242), nullptr);
    // Removing an entry that does not exist reports false and is no error.
    EXPECT_FALSE(UnregisterResource(RT_MENU, 4242));
}

TEST(Resources, AboutEntryString) {
    EXPECT_EQ(LoadStringResource(101), QStringLiteral("关于 Tavolen(&A)..."));
}

TEST(Resources, EveryProgramIconLoadsAt32WithACentredHotSpot) {
    // Every icon loaded in the loop is destroyed in it, so the count must end where it began,
    // whatever other icons are alive.
    const int before = LiveIconCount();
    for (int id : kProgramIcons) {
        HICON icon = LoadIconResource(id);
        ASSERT_NE(icon, nullptr) << id;
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(icon, &info));
        // The centre of a 32-pixel icon is 32 / 2 = 16 on both axes.
        EXPECT_EQ(info.xHotspot, 16u) << id;
        EXPECT_EQ(info.yHotspot, 16u) << id;
        // GetIconInfo gives the caller two bitmaps of its own, which destroying the icon would not
        // release.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        const QImage image = IconToImage(icon);
        // Counts pixels with any alpha above zero. Of 32 x 32 = 1024 pixels, 101 to 1023 may be
        // opaque, which rules out both an empty picture and a lost mask.
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                opaque += qAlpha(image.pixel(x, y)) ? 1 : 0;
        EXPECT_GT(opaque, 100) << id;
        EXPECT_LT(opaque, 32 * 32) << id; // some of it is transparent
        DestroyIcon(icon);
    }
    EXPECT_EQ(LiveIconCount(), before);
}

TEST(Resources, IconsWithASmallImageGiveItAtSixteen) {
    // Sizes are listed from the largest to the smallest.
    EXPECT_EQ(IconResourceSizes(128), (std::vector<int>{128, 64, 48, 32, 16}));
    EXPECT_EQ(IconResourceSizes(139), (std::vector<int>{64, 32, 16}));
    EXPECT_EQ(IconResourceSizes(129), (std::vector<int>{64, 32}));
    HICON small = LoadIconResource(128, 16, 16);
    EXPECT_EQ(GetIconSize(small), (SIZE{16, 16}));
    DestroyIcon(small);
    // Icon 129 has images at 64 and 32 only, yet a request for 16 or 48 must still yield exactly
    // that size.
    HICON scaled = LoadIconResource(129, 16, 16);
    EXPECT_EQ(GetIconSize(scaled), (SIZE{16, 16}));
    DestroyIcon(scaled);
    HICON large = LoadIconResource(129, 48, 48);
    EXPECT_EQ(GetIconSize(large), (SIZE{48, 48}));
    DestroyIcon(large);
}

// 64 is the logical 32 at a ratio of 2.
TEST(Resources, EveryProgramIconHasARenderingForTwiceTheDensity) {
    for (const int id : kProgramIcons) {
        const std::vector<int> sizes = IconResourceSizes(id);
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), 64), sizes.end()) << id;
    }
}

TEST(Resources, TheLoaderGivesTheRenderingThatSuitsTheRatioAndKeepsTheLogicalSize) {
    // Pixel for pixel the image of that size, when the resource has one.
    const auto renderingOf = [](int id, double ratio) {
        // Width and height of 0 ask for the icon's own size, which must stay 32 x 32 at every
        // ratio; only deviceColor carries the denser picture. EXPECT is used because ASSERT cannot
        // return from a function that yields a value.
        HICON icon = LoadIconResource(id, 0, 0, ratio);
        EXPECT_EQ(GetIconSize(icon), (SIZE{32, 32})) << id << " at " << ratio;
        ICONINFO info;
        EXPECT_TRUE(GetIconInfo(icon, &info));
        EXPECT_EQ(info.xHotspot, 16u);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        // QImage shares its pixels by reference count, so this copy stays valid after the icon is
        // destroyed.
        const QImage rendering = icon->deviceColor;
        DestroyIcon(icon);
        return rendering;
    };
    // Loads the size as an ordinary icon without a ratio, to give the picture that the dense
    // rendering is compared with.
    const auto fromResource = [](int id, int size) {
        HICON exact = LoadIconResource(id, size, size);
        const QImage color = exact->color;
        DestroyIcon(exact);
        return color;
    };
    // At ratio 1 the normal picture is enough and deviceColor stays null.
    EXPECT_TRUE(renderingOf(129, 1.0).isNull());
    EXPECT_EQ(renderingOf(129, 2.0), fromResource(129, 64));
    EXPECT_EQ(renderingOf(128, 1.5), fromResource(128, 48)); // its own 48-pixel picture
    EXPECT_EQ(renderingOf(129, 1.5).size(), QSize(48, 48));  // the 64 one reduced
    // 32 x 3 = 96 is not among the sizes of icon 128, so both sides are scaled and must agree
    // pixel for pixel.
    EXPECT_EQ(renderingOf(128, 3.0), fromResource(128, 96)); // the 128 one reduced

    // Nothing larger than the icon: no rendering, the icon is drawn in blocks.
    QImage only(32, 32, QImage::Format_ARGB32);
    only.fill(qRgb(10, 20, 30));
    RegisterIconImage(900, only);
    EXPECT_TRUE(renderingOf(900, 2.0).isNull());
    // Id 900 is used again by a later test, so it must not stay registered.
    UnregisterIconResource(900);

    // A Qt icon made from it hands a dense screen the rendering.
    HICON icon = LoadIconResource(131, 0, 0, 2.0);
    // The size is logical: 32 x 32 at ratio 2 gives a pixmap of 64 x 64 device pixels.
    const QPixmap shown = IconToQIcon(icon).pixmap(QSize(32, 32), 2.0);
    EXPECT_EQ(shown.size(), QSize(64, 64));
    // The pixmap may come back in another format, so it is converted before one pixel near the
    // middle is compared.
    EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_ARGB32).pixel(32, 32),
              icon->deviceColor.pixel(32, 32));
    DestroyIcon(icon);
}

TEST(Resources, RegisteredBinaryResourcesAreFoundByTypeAndId) {
    // The length is given explicitly because the data contains zero bytes, at the first of which a
    // plain C string would end.
    const QByteArray toolbar("\x01\x00\x10\x00\x0f\x00\x01\x00\x64\x00", 10);
    RegisterResource(RT_TOOLBAR, 300, toolbar);
    ASSERT_NE(FindResource(RT_TOOLBAR, 300), nullptr);
    EXPECT_EQ(*FindResource(RT_TOOLBAR, 300), toolbar);
    EXPECT_EQ(FindResource(RT_BITMAP, 300), nullptr); // same id, other type

    // One red and one blue pixel: if the encoder or the loader swapped the columns or the colour
    // channels, the second pixel would not read as blue.
    QImage strip(2, 1, QImage::Format_RGB32);
    strip.setPixel(0, 0, qRgb(255, 0, 0));
    strip.setPixel(1, 0, qRgb(0, 0, 255));
    RegisterResource(RT_BITMAP, 300, EncodeDib(strip, 24));
    HBITMAP bitmap = LoadBitmapResource(300);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(BitmapToImage(bitmap).pixel(1, 0), qRgb(0, 0, 255));
    DeleteObject(bitmap);
    EXPECT_TRUE(UnregisterResource(RT_TOOLBAR, 300));
    EXPECT_TRUE(UnregisterResource(RT_BITMAP, 300));
    EXPECT_EQ(FindResource(RT_TOOLBAR, 300), nullptr);
}

// Loading without a size gives the registered 8 x 8, so the default is the icon's own size and not
// a fixed 32.
TEST(Resources, TestsCanRegisterTheirOwnIcons) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(qRgb(1, 0, 0));
    RegisterIconImage(900, image);
    HICON icon = LoadIconResource(900);
    EXPECT_EQ(GetIconSize(icon), (SIZE{8, 8}));
    DestroyIcon(icon);
    EXPECT_TRUE(UnregisterIconResource(900));
    EXPECT_EQ(LoadIconResource(900), nullptr);
}

// The module serves only what was registered; registering an id again replaces
// it in place, so a template found earlier reads the new data.
TEST(Resources, TemplatesAndStringsAreServedAsRegistered) {
    DialogTemplate t;
    t.id = 901;
    t.caption = QStringLiteral("一");
    RegisterDialogTemplate(t);
    const DialogTemplate* found = FindDialogTemplate(901);
    ASSERT_NE(found, nullptr);
    t.caption = QStringLiteral("二");
    RegisterDialogTemplate(t);
    // The same address proves that callers may keep the pointer across a new registration of the
    // id.
    EXPECT_EQ(FindDialogTemplate(901), found);
    EXPECT_EQ(found->caption, QStringLiteral("二"));

    // Strings follow the same rule: the second registration wins.
    RegisterStringResource(902, QStringLiteral("a"));
    RegisterStringResource(902, QStringLiteral("b"));
    EXPECT_EQ(LoadStringResource(902), QStringLiteral("b"));
}
