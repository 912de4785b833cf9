#include "platform/menu/NativeMenu.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/LiveCounts.h"
#include "platform/menu/CMenu.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <climits>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr UINT kNone = UINT_MAX;

std::string MenuString(HMENU menu, UINT id, UINT flags) {
    const int length = GetMenuStringA(menu, id, nullptr, 0, flags);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int read = GetMenuStringA(menu, id, text.data(), length + 1, flags);
    text.resize(static_cast<std::size_t>(read));
    return text;
}

// A menu bar with a text item, a pop-up (an owner-drawn item, a separator,
// a grayed checked item) and an owner-drawn item of its own.
struct Tree {
    Tree() {
        bar = CreateMenu();
        popup = CreatePopupMenu();
        AppendMenuA(popup, MF_OWNERDRAW, 201, &ownerData);
        AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(popup, MF_STRING | MF_GRAYED | MF_CHECKED, 202, "保存(&S)\tCtrl+S");
        AppendMenuA(bar, MF_STRING, 101, "&Open");
        AppendMenuA(bar, MF_POPUP, MenuToId(popup), "&File");
        AppendMenuA(bar, MF_OWNERDRAW | MF_BYPOSITION, 102, &ownerData);
    }
    ~Tree() { DestroyMenu(bar); }
    int ownerData = 7;
    HMENU bar;
    HMENU popup;
};

TEST(NativeMenu, ItemsReportTheirFlagsIdsTextsAndSubMenus) {
    Tree tree;
    ASSERT_EQ(GetMenuItemCount(tree.bar), 3);
    EXPECT_EQ(GetMenuItemCount(tree.popup), 3);

    EXPECT_EQ(GetMenuState(tree.bar, 1, MF_BYPOSITION), MF_POPUP);
    EXPECT_EQ(GetMenuItemID(tree.bar, 1), kNone);
    EXPECT_EQ(GetSubMenu(tree.bar, 1), tree.popup);
    EXPECT_EQ(GetSubMenu(tree.bar, 0), nullptr);
    EXPECT_EQ(GetMenuItemID(tree.bar, 0), 101u);
    EXPECT_EQ(MenuString(tree.bar, 1, MF_BYPOSITION), "&File");
    // By command the search goes down into the sub-menus.
    EXPECT_EQ(GetMenuState(tree.bar, 202, MF_BYCOMMAND), MF_GRAYED | MF_CHECKED);
    EXPECT_EQ(MenuString(tree.bar, 202, MF_BYCOMMAND), "保存(&S)\tCtrl+S");
    EXPECT_EQ(GetMenuState(tree.popup, 1, MF_BYPOSITION), MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(tree.popup, 1), 0u);

    // An owner-drawn item keeps its data and no text.
    EXPECT_EQ(GetMenuState(tree.bar, 2, MF_BYPOSITION), MF_OWNERDRAW);
    EXPECT_EQ(GetMenuStringA(tree.bar, 2, nullptr, 0, MF_BYPOSITION), 0);
    MENUITEMINFOA info;
    info.fMask = MIIM_DATA | MIIM_ID | MIIM_TYPE;
    ASSERT_TRUE(GetMenuItemInfoA(tree.bar, 201, false, &info));
    EXPECT_EQ(info.dwItemData, reinterpret_cast<ULONG_PTR>(&tree.ownerData));
    EXPECT_EQ(info.wID, 201u);
    EXPECT_EQ(info.fType, MF_OWNERDRAW);

    // Past the last item.
    EXPECT_EQ(GetMenuState(tree.bar, 3, MF_BYPOSITION), kNone);
    EXPECT_EQ(GetMenuItemID(tree.bar, 3), kNone);
    EXPECT_EQ(GetMenuItemID(tree.bar, -1), kNone);
    EXPECT_EQ(GetSubMenu(tree.bar, 3), nullptr);
    EXPECT_EQ(GetMenuStringA(tree.bar, 999, nullptr, 0, MF_BYCOMMAND), 0);
}

TEST(NativeMenu, ReadingATextIntoASmallBufferNeverCutsACharacter) {
    Tree tree;
    char buffer[6];
    // "保存" is six bytes: five fit, but only the first character whole.
    EXPECT_EQ(GetMenuStringA(tree.popup, 2, buffer, 6, MF_BYPOSITION), 3);
    EXPECT_STREQ(buffer, "保");
    EXPECT_EQ(GetMenuStringA(tree.popup, 2, buffer, 0, MF_BYPOSITION), 0);
}

TEST(NativeMenu, ModifyReplacesAnItemByPositionOrByCommand) {
    Tree tree;
    int data = 3;
    EXPECT_TRUE(ModifyMenuA(tree.bar, 0, MF_BYPOSITION | MF_OWNERDRAW, 105, &data));
    EXPECT_EQ(GetMenuItemID(tree.bar, 0), 105u);
    EXPECT_EQ(GetMenuStringA(tree.bar, 0, nullptr, 0, MF_BYPOSITION), 0);
    // By command, inside the sub-menu; the pop-up item is found by its handle.
    EXPECT_TRUE(ModifyMenuA(tree.bar, 202, MF_BYCOMMAND, 203, "&Close"));
    EXPECT_EQ(GetMenuItemID(tree.popup, 2), 203u);
    EXPECT_EQ(GetMenuState(tree.popup, 2, MF_BYPOSITION), 0u);
    EXPECT_TRUE(ModifyMenuA(tree.bar, 1, MF_BYPOSITION | MF_POPUP, MenuToId(tree.popup), "文件"));
    EXPECT_TRUE(IsMenu(tree.popup)); // the same sub-menu stays
    EXPECT_EQ(MenuString(tree.bar, 1, MF_BYPOSITION), "文件");
    EXPECT_FALSE(ModifyMenuA(tree.bar, 999, MF_BYCOMMAND, 1, "x"));
    // Replacing a pop-up item by a command item takes its sub-menu with it.
    EXPECT_TRUE(ModifyMenuA(tree.bar, 1, MF_BYPOSITION, 110, "plain"));
    EXPECT_FALSE(IsMenu(tree.popup));
}

TEST(NativeMenu, CheckMarkBitmapsAreReadBack) {
    Tree tree;
    Bitmap dot;
    ASSERT_TRUE(dot.CreateBitmap(6, 6, 1, 1));
    MENUITEMINFOA info;
    info.fMask = MIIM_CHECKMARKS;
    ASSERT_TRUE(GetMenuItemInfoA(tree.bar, 202, false, &info));
    EXPECT_EQ(info.hbmpChecked, nullptr);
    ASSERT_TRUE(SetMenuItemBitmaps(tree.bar, 202, MF_BYCOMMAND, nullptr, dot.GetSafeHandle()));
    ASSERT_TRUE(GetMenuItemInfoA(tree.popup, 2, true, &info));
    EXPECT_EQ(info.hbmpChecked, dot.GetSafeHandle());
    EXPECT_EQ(info.hbmpUnchecked, nullptr);
}

TEST(NativeMenu, DestroyedAndUnknownHandlesAreRefusedEverywhere) {
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuA(menu, MF_POPUP, MenuToId(sub), "sub");
    AppendMenuA(sub, MF_STRING, 1, "one");
    const int before = LiveMenuCount();
    ASSERT_TRUE(DestroyMenu(menu));
    EXPECT_EQ(LiveMenuCount(), before - 2); // the sub-menu went with it
    HMENU never = IdToMenu(0x7FFFFFF0u);
    for (HMENU gone : {menu, sub, never, static_cast<HMENU>(nullptr)}) {
        SCOPED_TRACE(MenuToId(gone));
        char buffer[8] = "x";
        MENUITEMINFOA info;
        info.fMask = MIIM_ID;
        EXPECT_FALSE(IsMenu(gone));
        EXPECT_FALSE(DestroyMenu(gone));
        EXPECT_FALSE(AppendMenuA(gone, MF_STRING, 1, "a"));
        EXPECT_FALSE(ModifyMenuA(gone, 0, MF_BYPOSITION, 1, "a"));
        EXPECT_EQ(GetMenuItemCount(gone), -1);
        EXPECT_EQ(GetMenuState(gone, 0, MF_BYPOSITION), kNone);
        EXPECT_EQ(GetMenuItemID(gone, 0), kNone);
        EXPECT_EQ(GetSubMenu(gone, 0), nullptr);
        EXPECT_EQ(GetMenuStringA(gone, 0, buffer, 8, MF_BYPOSITION), 0);
        EXPECT_STREQ(buffer, "");
        EXPECT_FALSE(GetMenuItemInfoA(gone, 0, true, &info));
        EXPECT_FALSE(SetMenuItemBitmaps(gone, 0, MF_BYPOSITION, nullptr, nullptr));
        EXPECT_EQ(TrackPopupMenu(gone, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 0);
        EXPECT_EQ(CMenu::FromHandle(gone), nullptr);
        // A dead handle is no sub-menu either.
        HMENU host = CreatePopupMenu();
        EXPECT_FALSE(AppendMenuA(host, MF_POPUP, MenuToId(gone), "dead"));
        DestroyMenu(host);
    }
    // A destroyed handle's value is never handed out again.
    for (int i = 0; i < 100; ++i) {
        HMENU fresh = CreateMenu();
        EXPECT_NE(fresh, menu);
        EXPECT_NE(fresh, sub);
        DestroyMenu(fresh);
    }
}

TEST(NativeMenu, AMenuCannotBecomeItsOwnSubMenu) {
    HMENU outer = CreatePopupMenu();
    HMENU inner = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(outer, MF_POPUP, MenuToId(inner), "inner"));
    EXPECT_FALSE(AppendMenuA(inner, MF_POPUP, MenuToId(outer), "loop"));
    EXPECT_FALSE(AppendMenuA(outer, MF_POPUP, MenuToId(outer), "self"));
    // The same sub-menu twice is no loop; destroying goes once through it.
    EXPECT_TRUE(AppendMenuA(outer, MF_POPUP, MenuToId(inner), "again"));
    EXPECT_TRUE(DestroyMenu(outer));
    EXPECT_FALSE(IsMenu(inner));
}

TEST(CMenuMap, AttachedObjectsAreFoundByTheirHandle) {
    const int before = LiveMenuCount();
    {
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        EXPECT_EQ(CMenu::FromHandle(menu.m_hMenu), &menu);
        EXPECT_EQ(CMenu::FromHandlePermanent(menu.m_hMenu), &menu);
        EXPECT_FALSE(menu.CreateMenu()); // holds one already
        CMenu other;
        EXPECT_FALSE(other.Attach(menu.m_hMenu)); // another object holds it
        HMENU handle = menu.Detach();
        EXPECT_EQ(CMenu::FromHandlePermanent(handle), nullptr);
        ASSERT_TRUE(other.Attach(handle));
        EXPECT_EQ(CMenu::FromHandle(handle), &other);
        EXPECT_TRUE(other.DestroyMenu());
        EXPECT_FALSE(other.DestroyMenu());
        EXPECT_EQ(other.m_hMenu, nullptr);
        ASSERT_TRUE(menu.CreateMenu());
    } // the destructor destroys what is still attached
    EXPECT_EQ(LiveMenuCount(), before);
}

TEST(CMenuMap, ATemporaryWrapperLivesThroughANestedLoopAndIsReleasedAfter) {
    QTest::qWait(1); // wrappers of earlier tests are gone
    ASSERT_EQ(CMenu::TemporaryCount(), 0);
    HMENU bar = CreateMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuA(bar, MF_POPUP, MenuToId(sub), "sub");
    CMenu* wrapper = CMenu::FromHandle(sub);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(CMenu::FromHandlePermanent(sub), nullptr);
    EXPECT_EQ(CMenu::FromHandle(sub), wrapper); // one wrapper a handle
    EXPECT_EQ(wrapper->m_hMenu, sub);
    // A nested loop that runs a while, and goes idle, does not release it.
    QEventLoop nested;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 5)
            nested.quit();
    });
    timer.start(2);
    nested.exec();
    EXPECT_EQ(CMenu::TemporaryCount(), 1);
    EXPECT_EQ(wrapper->GetMenuItemCount(), 0); // still valid
    // Back in this loop it goes; the menu itself stays.
    QTest::qWait(1);
    EXPECT_EQ(CMenu::TemporaryCount(), 0);
    EXPECT_TRUE(IsMenu(sub));
    DestroyMenu(bar);
}

} // namespace
