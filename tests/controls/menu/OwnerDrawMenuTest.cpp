/*
 * Checks how owner-drawn menus are loaded from templates, built by appending, aligned, measured
 * and torn down, to the flag bits of single records. A menu object keeps a record per item, and a
 * native owner-drawn item carries its record's address as item data, which is how measuring gets
 * back to the text. Loaded pop-ups have menu objects of their own, and their handles stand both in
 * the parent's list and in the global g_ownerDrawnSubMenus. The tests share that registry and the
 * live counters, so the fixture compares them around each test. The test templates must be
 * registered before one is loaded or cut.
 */
#include "MenuTestTemplates.h"
#include "controls/menu/COwnerDrawMenu.h"
#include "encode/ResourceEncoders.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/LiveCounts.h"
#include "platform/draw/SystemMetrics.h"
#include "platform/menu/NativeMenu.h"

#include <QFontMetrics>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Base of the plain tests and of both parameterised suites, so the leak check in TearDown also
// runs after each parameter case. A test's local menus are already destroyed by then, as TearDown
// runs after the test body returns.
class OwnerDrawMenu : public ::testing::Test {
protected:
    // Runs once for each suite built on this fixture, and MalformedCases registers the same
    // templates again, so the registration has to bear being repeated.
    static void SetUpTestSuite() { RegisterTestMenus(); }
    void SetUp() override {
        liveMenus = LiveMenuCount();
        liveObjects = LiveOwnerDrawMenuCount();
        liveRecords = LiveOwnerDrawMenuItemCount();
    }
    void TearDown() override {
        // Nothing of a test outlives it.
        EXPECT_TRUE(g_ownerDrawnSubMenus.empty());
        // The counters are compared with their values from SetUp, not with zero, so objects that
        // were alive before the test do not matter.
        EXPECT_EQ(LiveMenuCount(), liveMenus);
        EXPECT_EQ(LiveOwnerDrawMenuCount(), liveObjects);
        EXPECT_EQ(LiveOwnerDrawMenuItemCount(), liveRecords);
    }
    // The menu object attached to the pop-up at this position, or null when the attached object is
    // not a COwnerDrawMenu. The tree owns the result: destroying the top menu deletes it, so
    // callers must not.
    static COwnerDrawMenu* Sub(const COwnerDrawMenu& menu, int position) {
        return dynamic_cast<COwnerDrawMenu*>(
            CMenu::FromHandlePermanent(GetSubMenu(menu.m_hMenu, position)));
    }
    // Width in pixels in the menu font. The alignment and measuring checks compare against this,
    // so they hold only while the menu code measures in the same font.
    static int TextWidth(const QString& text) {
        return QFontMetrics(MenuFont()).horizontalAdvance(text);
    }
    int liveMenus = 0;
    int liveObjects = 0;
    int liveRecords = 0;
};

TEST_F(OwnerDrawMenu, ThePlatformIsOfTheNewShellGeneration) {
    EXPECT_EQ(g_platformGeneration, PLATFORM_NT4_OR_LATER);
    EXPECT_TRUE(IsNewShell());
}

TEST_F(OwnerDrawMenu, AFreshMenuHasNothing) {
    COwnerDrawMenu menu;
    EXPECT_EQ(menu.m_hMenu, nullptr);
    EXPECT_TRUE(menu.m_items.empty());
    EXPECT_TRUE(menu.m_subMenuHandles.empty());
    EXPECT_EQ(menu.m_iconWidth, 16);
    EXPECT_EQ(menu.m_iconHeight, 15);
    // With no native menu attached there is nothing to destroy, which is reported as false.
    EXPECT_FALSE(menu.DestroyMenu());
}

TEST_F(OwnerDrawMenu, LoadingMakesAPlainMenuBarOverOwnerDrawnPopUps) {
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDM_FILE));
    ASSERT_EQ(GetMenuItemCount(menu.m_hMenu), 1);
    HMENU popup = GetSubMenu(menu.m_hMenu, 0);
    ASSERT_NE(popup, nullptr);
    // The menu bar item is a plain text item again.
    EXPECT_EQ(GetMenuState(menu.m_hMenu, 0, MF_BYPOSITION), MF_POPUP);
    char text[32];
    GetMenuStringA(menu.m_hMenu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "文件(&F)");
    ASSERT_EQ(menu.m_items.size(), 1u);
    // The record keeps MF_BYPOSITION (0x400) beside MF_POPUP (0x10), while the native state
    // checked above reports MF_POPUP alone.
    EXPECT_EQ(menu.m_items[0]->m_flags, MF_BYPOSITION | MF_POPUP);
    // A pop-up item has no command of its own; its id field holds the pop-up's handle converted by
    // MenuToId.
    EXPECT_EQ(menu.m_items[0]->m_commandId, MenuToId(popup));
    EXPECT_EQ(menu.m_subMenuHandles, std::vector<HMENU>{popup});
    EXPECT_EQ(g_ownerDrawnSubMenus, std::vector<HMENU>{popup});
    EXPECT_EQ(IsRegisteredMenuHandle(popup), 1);
    EXPECT_EQ(IsRegisteredMenuHandle(menu.m_hMenu), 0);

    COwnerDrawMenu* file = Sub(menu, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(IsRegisteredMenu(file), 1);
    ASSERT_EQ(GetMenuItemCount(popup), 3);
    ASSERT_EQ(file->m_items.size(), 3u);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(GetMenuState(popup, static_cast<UINT>(p), MF_BYPOSITION) & MF_OWNERDRAW);
        MENUITEMINFOA info;
        info.fMask = MIIM_DATA;
        ASSERT_TRUE(GetMenuItemInfoA(popup, static_cast<UINT>(p), true, &info));
        // This link must stay exact: a measure request brings only the item data, and the record
        // is found from that address.
        EXPECT_EQ(info.dwItemData, reinterpret_cast<ULONG_PTR>(file->m_items[p]));
        // The native item holds no text once it is owner-drawn, so the length is 0 and the record
        // is the one place to read the caption from.
        EXPECT_EQ(GetMenuStringA(popup, static_cast<UINT>(p), nullptr, 0, MF_BYPOSITION), 0);
        EXPECT_EQ(file->m_items[p]->m_imageId, -1);
        EXPECT_EQ(file->m_items[p]->m_imageIndex, -1);
    }
    EXPECT_EQ(file->m_items[0]->m_flags, MF_OWNERDRAW);
    EXPECT_EQ(file->m_items[0]->m_commandId, 100u);
    // 0x900 is MF_SEPARATOR (0x800) with MF_OWNERDRAW (0x100).
    EXPECT_EQ(file->m_items[1]->m_flags, 0x900u); // separator
    EXPECT_EQ(file->m_items[1]->m_commandId, 0u);
    EXPECT_EQ(file->m_items[2]->m_flags, MF_OWNERDRAW | MF_GRAYED); // MF_END dropped
    EXPECT_EQ(file->m_items[2]->m_commandId, 101u);
}

TEST_F(OwnerDrawMenu, TheAcceleratorPartStartsPastTheWidestLeftPart) {
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDM_FILE));
    const COwnerDrawMenu* file = Sub(menu, 0);
    ASSERT_NE(file, nullptr);
    const QString widestLeft =
        QStringLiteral("退出(&X) "); // wider than the tabbed item's left part
    // Each left part is measured with one blank after it, and the wider of the two is the width
    // the tabbed text has to reach.
    const int widest = std::max(TextWidth(widestLeft), TextWidth(QStringLiteral("打开(&O)... ")));
    const QString tabbed = QString::fromUtf8(file->m_items[0]->GetText());
    const qsizetype tab = tabbed.indexOf('\t');
    ASSERT_GT(tab, 0);
    const QString left = tabbed.left(tab);
    EXPECT_TRUE(left.startsWith(QStringLiteral("打开(&O)...")));
    // Together with the next check this pins the padding to the least that suffices. If the target
    // were 60 px, a blank 4 px and the left part 50 px, three blanks would give 62 and pass, while
    // two would give only 58.
    EXPECT_GE(TextWidth(left), widest);
    EXPECT_LT(TextWidth(left.chopped(1)), widest); // no blank more than needed
    EXPECT_EQ(tabbed.mid(tab), QStringLiteral("\tCtrl+O"));
    // Texts without a tab stay as they were.
    EXPECT_EQ(file->m_items[1]->GetText(), QByteArray());
    EXPECT_EQ(QString::fromUtf8(file->m_items[2]->GetText()), QStringLiteral("退出(&X)"));
}

// Left parts that padding by width alone would pad for ever or not at all:
// each tabbed text ends up at least as wide as the widest left part and a
// blank, or, when blanks do not widen it, as long in characters.
struct AlignCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores, and
    // must differ from the other cases.
    const char* name;
    // Must end in a tab and "A": the test splits at the first tab and expects exactly that
    // accelerator after it.
    const char16_t* tabbed;
};

class AlignAcceleratorsOf : public OwnerDrawMenu,
                            public ::testing::WithParamInterface<AlignCase> {};

TEST_P(AlignAcceleratorsOf, EndsWithTheAcceleratorPastTheWidestLeftPart) {
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendOwnerDrawnItem(GetParam().tabbed, 0, 100, -1);
    menu.AppendOwnerDrawnItem(u"WWWWWWWW", 0, 101, -1);
    menu.AlignAccelerators();
    const QString widestLeft = QStringLiteral("WWWWWWWW ");
    const QString tabbed = QString::fromUtf8(menu.m_items[0]->GetText());
    const qsizetype tab = tabbed.indexOf('\t');
    ASSERT_GE(tab, 0);
    EXPECT_EQ(tabbed.mid(tab), QStringLiteral("\tA"));
    const QString left = tabbed.left(tab);
    const QString given = QString::fromUtf16(GetParam().tabbed);
    EXPECT_TRUE(left.startsWith(given.left(given.indexOf('\t'))));
    // The second way to pass is for text that blanks do not widen: it must then be 9 characters
    // long, like the eight letters and a blank it is compared with.
    EXPECT_TRUE(TextWidth(left) >= TextWidth(widestLeft) || left.size() == widestLeft.size())
        << left.size() << " characters, " << TextWidth(left) << " px";
}

INSTANTIATE_TEST_SUITE_P(Cases, AlignAcceleratorsOf,
                         ::testing::Values(AlignCase{"EmptyLeftPart", u"\tA"},
                                           AlignCase{"MeasuresNothing", u"\u009c\tA"},
                                           AlignCase{"ControlThenText", u"\u009cab\tA"},
                                           AlignCase{"WiderThanTheRest", u"WWWWWWWWWWWW\tA"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OwnerDrawMenu, APopUpsLastItemCanCloseTwoMenusAndEndTheTemplate) {
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDM_CLOSES_TWO));
    ASSERT_EQ(GetMenuItemCount(menu.m_hMenu), 2); // what follows the end is not read
    EXPECT_EQ(GetMenuItemID(menu.m_hMenu, 0), 200u);
    EXPECT_EQ(menu.m_items[0]->m_flags, MF_BYPOSITION);
    const COwnerDrawMenu* last = Sub(menu, 1);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->m_items.size(), 1u);
    EXPECT_EQ(last->m_items[0]->m_commandId, 201u);
}

TEST_F(OwnerDrawMenu, DestroyingATreeUnregistersAndDeletesEveryLevel) {
    auto menu = std::make_unique<COwnerDrawMenu>();
    ASSERT_TRUE(menu->LoadMenu(IDM_TREE));
    std::vector<HMENU> handles{menu->m_hMenu};
    // Walks the tree level by level, using the list as its own queue. The size is read anew on
    // each pass because pop-ups are added during the loop, and an index stays valid when the
    // vector reallocates.
    for (std::size_t i = 0; i < handles.size(); ++i)
        for (int p = 0; p < GetMenuItemCount(handles[i]); ++p)
            if (HMENU sub = GetSubMenu(handles[i], p))
                handles.push_back(sub);
    ASSERT_EQ(handles.size(), 5u); // the bar, One, Two, Three, Four
    // One fewer than the handles: the bar itself is not registered as a pop-up, though it does
    // count among the five live menu objects below.
    EXPECT_EQ(g_ownerDrawnSubMenus.size(), 4u);
    EXPECT_EQ(LiveOwnerDrawMenuCount(), liveObjects + 5);
    for (HMENU handle : handles)
        EXPECT_NE(CMenu::FromHandlePermanent(handle), nullptr);

    EXPECT_TRUE(menu->DestroyMenu());
    EXPECT_TRUE(g_ownerDrawnSubMenus.empty());
    for (HMENU handle : handles) {
        EXPECT_FALSE(IsMenu(handle));
        EXPECT_EQ(CMenu::FromHandlePermanent(handle), nullptr);
        EXPECT_EQ(IsRegisteredMenuHandle(handle), 0);
    }
    EXPECT_EQ(LiveOwnerDrawMenuCount(), liveObjects + 1); // only the object itself
    EXPECT_TRUE(menu->m_items.empty());
    EXPECT_TRUE(menu->m_subMenuHandles.empty());
    EXPECT_FALSE(menu->DestroyMenu());
    // It can be loaded again, and its destructor tears that down too.
    EXPECT_TRUE(menu->LoadMenu(IDM_TREE));
    // No check follows, because the counts in TearDown show whether the destructor released the
    // reloaded tree.
    menu.reset();
}

TEST_F(OwnerDrawMenu, AHandleAppendedTwiceStaysRegisteredUntilItsOwnerGoes) {
    COwnerDrawMenu owner;
    ASSERT_TRUE(owner.CreatePopupMenu());
    HMENU shared = CreatePopupMenu();
    owner.AppendOwnerDrawnItem(u"&A", MF_POPUP, MenuToId(shared), -1);
    owner.AppendOwnerDrawnItem(u"&B", MF_POPUP, MenuToId(shared), -1);
    // The registry holds one entry per append, not per handle, so destroying the owner has to
    // remove both.
    EXPECT_EQ(g_ownerDrawnSubMenus, (std::vector<HMENU>{shared, shared}));
    EXPECT_EQ(IsRegisteredMenuHandle(shared), 1);
    EXPECT_EQ(owner.m_subMenuHandles.size(), 2u);
    EXPECT_TRUE(owner.DestroyMenu());
    EXPECT_EQ(IsRegisteredMenuHandle(shared), 0);
    EXPECT_TRUE(g_ownerDrawnSubMenus.empty());
    EXPECT_FALSE(IsMenu(shared)); // went with the native menu
}

TEST_F(OwnerDrawMenu, AppendingMakesSeparatorsOfIdZeroAndKeepsFailedImagesOut) {
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendOwnerDrawnItem(u"ignored", MF_GRAYED | MF_CHECKED | MF_BYPOSITION, 0, -1);
    menu.AppendOwnerDrawnItem(u"&Save", MF_CHECKED, 500, 777); // no toolbar 777
    menu.AppendOwnerDrawnItem(nullptr, 0, 501, -1);
    ASSERT_EQ(menu.m_items.size(), 3u);
    // 0xD00 is MF_BYPOSITION (0x400), MF_SEPARATOR (0x800) and MF_OWNERDRAW (0x100): the given
    // grayed (0x1) and checked (0x8) bits are dropped for a separator.
    EXPECT_EQ(menu.m_items[0]->m_flags, 0xD00u);
    EXPECT_EQ(GetMenuState(menu.m_hMenu, 0, MF_BYPOSITION), MF_SEPARATOR | MF_OWNERDRAW);
    const COwnerDrawMenuItem* save = menu.m_items[1];
    EXPECT_EQ(save->m_flags, MF_CHECKED | MF_OWNERDRAW);
    // A failed image leaves all three image fields at their "none" values, but the item is still
    // appended with its flags and its id 500.
    EXPECT_EQ(save->m_imageId, -1);
    EXPECT_EQ(save->m_imageIndex, -1);
    EXPECT_EQ(save->m_imageList, nullptr);
    EXPECT_EQ(GetMenuItemID(menu.m_hMenu, 1), 500u);
    // A null text is stored as no text at all, which is distinct from an empty string.
    EXPECT_FALSE(menu.m_items[2]->m_text.has_value());
}

TEST_F(OwnerDrawMenu, LoadingIsRefusedForMissingNamesAndForAMenuThatHasOne) {
    COwnerDrawMenu menu;
    EXPECT_FALSE(menu.LoadMenu(999u));
    EXPECT_FALSE(menu.LoadMenu("FILEMENU")); // no named resources
    EXPECT_FALSE(menu.LoadMenu("#99999"));
    EXPECT_EQ(menu.m_hMenu, nullptr);
    EXPECT_TRUE(menu.LoadMenu("#300"));
    // A menu that already has a handle refuses to load; DestroyMenu has to come first, as the
    // successful load further down shows.
    EXPECT_FALSE(menu.LoadMenu(IDM_TREE));
    EXPECT_EQ(GetMenuItemCount(menu.m_hMenu), 1); // the first one is kept
    EXPECT_TRUE(menu.DestroyMenu());
    EXPECT_TRUE(menu.LoadMenu(MAKEINTRESOURCEA(IDM_FILE)));
    // The high bits of an id are not part of it.
    COwnerDrawMenu high;
    EXPECT_TRUE(high.LoadMenu(0x10000u | IDM_FILE));
}

struct Malformed {
    const char* name;
    QByteArray bytes;
};

class MalformedMenu : public OwnerDrawMenu, public ::testing::WithParamInterface<Malformed> {};

// All checks are EXPECT, not ASSERT, so a failing case still reaches the unregistering at the end
// and the next case finds the id free.
TEST_P(MalformedMenu, BuildsAndRegistersNothing) {
    constexpr int kId = 390;
    RegisterResource(RT_MENU, kId, GetParam().bytes);
    COwnerDrawMenu menu;
    EXPECT_FALSE(menu.LoadMenu(kId));
    EXPECT_EQ(menu.m_hMenu, nullptr);
    EXPECT_TRUE(menu.m_items.empty());
    EXPECT_TRUE(menu.m_subMenuHandles.empty());
    // Counted while the menu object is still alive, so a half-built native menu must have been
    // released by the failed load itself, not by the destructor.
    EXPECT_EQ(LiveMenuCount(), liveMenus);
    UnregisterResource(RT_MENU, kId);
}

// A copy of a registered template without its last `dropped` bytes; the registered one stays
// whole. An unknown id gives an empty array.
QByteArray Cut(int id, qsizetype dropped) {
    const QByteArray* bytes = FindResource(RT_MENU, id);
    return bytes ? bytes->left(bytes->size() - dropped) : QByteArray();
}

QByteArray Template(const std::vector<MenuTemplateItem>& items) {
    return BuildMenuTemplate(items);
}

// Built once the suite has registered its templates.
std::vector<Malformed> MalformedCases() {
    // googletest builds the parameter list before any SetUpTestSuite runs, so without this call
    // Cut would find no templates.
    RegisterTestMenus();
    using namespace mnu;
    // Cutting 2 bytes removes just the last 16-bit zero; cutting 5, an odd number, also leaves
    // half a unit behind. MF_END marks the last item of its level, so the "NeverClosed" templates
    // end on a command without it, with one or three pop-ups still open. The last case claims an
    // offset of 0xFFFF in 4 bytes; its length is passed because the data starts with zeros.
    return {
        {"Empty", QByteArray()},
        {"TreeWithoutItsLastZero", Cut(IDM_TREE, 2)},
        {"TreeCutInsideItsLastText", Cut(IDM_TREE, 5)},
        {"FileCutAfterThePopUp", Cut(IDM_FILE, 60)},
        {"PopUpNeverClosed", Template({Popup(u"&File", MF_END), Command(u"&Open", 1)})},
        {"DeepPopUpNeverClosed", Template({Popup(u"a", MF_END), Popup(u"b", MF_END),
                                           Popup(u"c", MF_END), Command(u"d", 4)})},
        {"HeaderPastTheEnd", QByteArray("\0\0\xFF\xFF", 4)},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedMenu, ::testing::ValuesIn(MalformedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OwnerDrawMenu, MeasuringFollowsTheTextAndTheImageSize) {
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDM_FILE));
    COwnerDrawMenu* file = Sub(menu, 0);
    ASSERT_NE(file, nullptr);
    // Sends a measure request as the platform would, with the record's address as item data, and
    // returns width and height.
    auto measure = [&](const COwnerDrawMenuItem* record) {
        MEASUREITEMSTRUCT request;
        request.itemID = record->m_commandId;
        request.itemData = reinterpret_cast<ULONG_PTR>(record);
        file->MeasureItem(&request);
        return std::pair<UINT, UINT>(request.itemWidth, request.itemHeight);
    };
    const int menuHeight = GetSystemMetrics(SM_CYMENU);
    // Separator: no width, half a menu line.
    EXPECT_EQ(measure(file->m_items[1]), std::make_pair(0u, static_cast<UINT>(menuHeight / 2)));
    // The whole text, padding, tab and accelerator included, plus two image widths and one.
    const QString whole = QString::fromUtf8(file->m_items[0]->GetText());
    // The larger of the menu line and the image height plus 4: with a menu line of 20 px, max(20,
    // 19) gives 20, and the separator above gets 10.
    const UINT height = static_cast<UINT>(std::max(menuHeight, 15 + 4));
    EXPECT_EQ(measure(file->m_items[0]),
              std::make_pair(static_cast<UINT>(TextWidth(whole) + 2 * 16 + 1), height));
    // A larger image makes the item higher than the menu line.
    file->m_iconHeight = menuHeight;
    // With the image as high as the menu line, the 4 extra pixels decide: for a line of 20 px the
    // item becomes 24 high.
    EXPECT_EQ(measure(file->m_items[2]).second, static_cast<UINT>(menuHeight + 4));
    // Data that is no live record is left alone.
    MEASUREITEMSTRUCT foreign;
    // The address is real memory but belongs to an int, so the request must come back with its
    // zeros untouched.
    int notARecord = 0;
    foreign.itemData = reinterpret_cast<ULONG_PTR>(&notARecord);
    file->MeasureItem(&foreign);
    EXPECT_EQ(foreign.itemWidth, 0u);
    EXPECT_EQ(foreign.itemHeight, 0u);
}

TEST_F(OwnerDrawMenu, RecordTextsConvertBetweenWideAndAnsi) {
    COwnerDrawMenuItem record;
    EXPECT_EQ(record.GetText(), QByteArray());
    record.SetText("保存(&S)\tCtrl+S");
    EXPECT_EQ(*record.m_text, u"保存(&S)\tCtrl+S");
    EXPECT_EQ(record.GetText(), QByteArray("保存(&S)\tCtrl+S"));
    record.SetTextW(u"Ä");
    EXPECT_EQ(record.GetText(), QByteArray("Ä"));
    record.SetText(nullptr);
    // GetText returns an empty array both for no text and for empty text, so only m_text can show
    // that null cleared it.
    EXPECT_FALSE(record.m_text.has_value());
    // The lookup accepts a record that was never appended to a menu; being alive is enough.
    EXPECT_EQ(COwnerDrawMenuItem::FromItemData(reinterpret_cast<ULONG_PTR>(&record)), &record);
}

} // namespace
