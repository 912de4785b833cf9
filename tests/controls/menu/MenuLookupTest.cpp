/*
 * Checks how an owner-drawn menu finds its items by command, by position and by mnemonic letter,
 * and how its item records are matched to the native menu. The fixture registers the test menus
 * once and supplies helpers that turn a native sub-menu into its menu object and build the
 * expected mnemonic answer. The first tests load menus and only query them. The later ones change
 * the native menu directly, so that the records in m_items fall out of step, then check which
 * record objects survive the resynchronisation, which are created and which are deleted.
 */
#include "MenuTestTemplates.h"
#include "controls/menu/COwnerDrawMenu.h"
#include "platform/draw/LiveCounts.h"
#include "platform/menu/NativeMenu.h"

#include <gtest/gtest.h>

namespace {

class MenuLookup : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterTestMenus(); }
    // Goes from the native handle to the object attached to it. The cast yields null when the
    // position has no sub-menu or its object is of another class.
    static COwnerDrawMenu* Sub(HMENU menu, int position) {
        return dynamic_cast<COwnerDrawMenu*>(
            CMenu::FromHandlePermanent(GetSubMenu(menu, position)));
    }
    // The answer format of WM_MENUCHAR: the action in the high word, the item position in the low
    // word.
    static LRESULT Execute(int position) { return (MNC_EXECUTE << 16) + position; }
};

TEST_F(MenuLookup, CommandsAreFoundAtAnyDepthWithTheirPosition) {
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDM_TREE));
    // One and Four sit at positions 0 and 1 of the top menu, Two at position 1 of One, and Three
    // at position 1 of Two. Expected positions count within the containing menu, so 330 is at 0 in
    // Three.
    COwnerDrawMenu* one = Sub(menu.m_hMenu, 0);
    COwnerDrawMenu* two = Sub(one->m_hMenu, 1);
    COwnerDrawMenu* three = Sub(two->m_hMenu, 1);
    COwnerDrawMenu* four = Sub(menu.m_hMenu, 1);
    struct Case {
        UINT command;
        COwnerDrawMenu* menu;
        int position;
    };
    const Case cases[] = {
        {330, three, 0}, // two levels below One
        {320, two, 0},   {310, one, 0}, {340, four, 0}, {999, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Starts at a value no case expects, so the 999 case proves that a failed search writes -1
        // instead of leaving the variable alone.
        int position = 77;
        EXPECT_EQ(menu.FindMenuContaining(c.command, &position), c.menu);
        EXPECT_EQ(position, c.position);
    }
    // From a sub-menu only its own subtree is searched.
    int position = 0;
    EXPECT_EQ(one->FindMenuContaining(340, &position), nullptr);
    EXPECT_EQ(one->FindMenuContaining(330, &position), three);

    QByteArray text;
    EXPECT_TRUE(menu.GetItemText(320, &text, MF_BYCOMMAND));
    // Only the two ends are compared, which leaves open what stands between the label and the tab.
    EXPECT_EQ(text.left(5), QByteArray("&Beta"));
    EXPECT_TRUE(text.endsWith("\tF2"));
    // By position, the item that opens a sub-menu has a readable text too.
    EXPECT_TRUE(two->GetItemText(1, &text, MF_BYPOSITION));
    EXPECT_EQ(text, QByteArray("T&hree"));
    EXPECT_FALSE(two->GetItemText(2, &text, MF_BYPOSITION));
    EXPECT_FALSE(menu.GetItemText(999, &text, MF_BYCOMMAND));
}

TEST_F(MenuLookup, TheFirstMarkedLetterWinsWhateverItsCase) {
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDM_MNEMONICS));
    CMenu* popup = Sub(menu.m_hMenu, 0);
    struct Case {
        UINT character;
        LRESULT answer;
    };
    // A letter counts only directly after an ampersand: U'打' occurs in the item at position 4 but
    // is unmarked, so it is ignored. The 'q' row shows that the second ampersand of a doubled pair
    // still marks the letter after it.
    const Case cases[] = {
        {'o', Execute(0)},                     // "&Open" before "&Options"
        {'O', Execute(0)},  {'c', Execute(2)}, // "Save && &close"
        {'q', Execute(3)},                     // "Fish &&q chips": "&q" is in the text
        {'k', Execute(4)},                     // "打开(&K)"
        {U'ä', Execute(5)},                    // "&Ärger"
        {U'Ä', Execute(5)}, {'z', MNC_IGNORE}, {U'打', MNC_IGNORE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        EXPECT_EQ(COwnerDrawMenu::FindMnemonic(c.character, MF_POPUP, popup), c.answer);
    }
    // Only pop-up menus are searched, and only menus of this class.
    EXPECT_EQ(COwnerDrawMenu::FindMnemonic('o', 0, popup), MNC_IGNORE);
    EXPECT_EQ(COwnerDrawMenu::FindMnemonic('o', MF_POPUP, nullptr), MNC_IGNORE);
    HMENU plain = CreatePopupMenu();
    AppendMenuA(plain, MF_STRING, 1, "&open");
    // FromHandle wraps the bare handle in a temporary plain CMenu, so the class check rejects it
    // although "&open" would match. That wrapper does not own the handle, hence the explicit
    // DestroyMenu.
    EXPECT_EQ(COwnerDrawMenu::FindMnemonic('o', MF_POPUP, CMenu::FromHandle(plain)), MNC_IGNORE);
    DestroyMenu(plain);
}

TEST_F(MenuLookup, ANativeItemAddedSinceLoadingGetsARecordOnTheNextMnemonic) {
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDM_FILE));
    COwnerDrawMenu* file = Sub(menu.m_hMenu, 0);
    ASSERT_EQ(file->m_items.size(), 3u);
    // These pointers are kept to show later that the same record objects are still in use, not
    // equal copies.
    COwnerDrawMenuItem* open = file->m_items[0];
    COwnerDrawMenuItem* separator = file->m_items[1];
    open->m_imageId = 7; // stands for an attached image, which must survive
    open->m_imageIndex = 2;
    const QByteArray openText = open->GetText();
    // The native call bypasses the records: the menu now has four items, m_items still three.
    AppendMenuA(file->m_hMenu, MF_STRING, 102, "帮助(&H)");

    // The lookup itself brings the records up to date before searching, otherwise position 3 could
    // not be found.
    EXPECT_EQ(COwnerDrawMenu::FindMnemonic('h', MF_POPUP, file), Execute(3));
    ASSERT_EQ(file->m_items.size(), 4u);
    EXPECT_EQ(file->m_items[0], open);
    EXPECT_EQ(file->m_items[1], separator);
    EXPECT_EQ(open->m_imageId, 7);
    EXPECT_EQ(open->m_imageIndex, 2);
    EXPECT_EQ(open->GetText(), openText); // owner-drawn items have no native text
    const COwnerDrawMenuItem* added = file->m_items[3];
    EXPECT_EQ(added->GetText(), QByteArray("帮助(&H)"));
    EXPECT_EQ(added->m_commandId, 102u);
    EXPECT_EQ(added->m_flags, MF_BYPOSITION | MF_OWNERDRAW);
    MENUITEMINFOA info;
    info.fMask = MIIM_DATA | MIIM_TYPE;
    ASSERT_TRUE(GetMenuItemInfoA(file->m_hMenu, 3, true, &info));
    EXPECT_EQ(info.fType & MF_OWNERDRAW, MF_OWNERDRAW);
    // The native item carries a pointer to its record, so a record must live as long as the item
    // that refers to it.
    EXPECT_EQ(info.dwItemData, reinterpret_cast<ULONG_PTR>(added));
    EXPECT_EQ(file->m_items[2]->m_flags, MF_BYPOSITION | MF_OWNERDRAW | MF_GRAYED);
}

TEST_F(MenuLookup, ResynchronisingClaimsRecordsByIdAndDropsTheUnclaimed) {
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    HMENU foreignSub = CreatePopupMenu();
    // Two records share id 600 on purpose, so that matching by id alone is ambiguous and the order
    // of claiming matters.
    menu.AppendOwnerDrawnItem(u"&first", 0, 600, -1);
    menu.AppendOwnerDrawnItem(u"&second", 0, 600, -1);
    menu.AppendOwnerDrawnItem(u"&gone", 0, 601, -1);
    COwnerDrawMenuItem* first = menu.m_items[0];
    COwnerDrawMenuItem* second = menu.m_items[1];
    // The native menu is rebuilt behind the records' back: three items with id
    // 600, a separator, a sub-menu; 601 is gone.
    DestroyMenu(menu.Detach());
    // Detach gave up only the handle; the three records stay in m_items while the object takes
    // over a new, empty menu.
    ASSERT_TRUE(menu.Attach(CreatePopupMenu()));
    AppendMenuA(menu.m_hMenu, MF_STRING, 600, "");
    AppendMenuA(menu.m_hMenu, MF_STRING | MF_CHECKED, 600, "re&named");
    AppendMenuA(menu.m_hMenu, MF_STRING, 600, "&third");
    AppendMenuA(menu.m_hMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu.m_hMenu, MF_POPUP | MF_GRAYED, MenuToId(foreignSub), "&sub");

    const int records = LiveOwnerDrawMenuItemCount();
    // Positions 0 and 1 claim the two old records with id 600. Position 2 finds none left and gets
    // a new one, as do the separator and the sub-menu.
    menu.SynchronizeItems();
    ASSERT_EQ(menu.m_items.size(), 5u);
    EXPECT_EQ(menu.m_items[0], first); // first unclaimed record first
    EXPECT_EQ(menu.m_items[1], second);
    EXPECT_EQ(first->GetText(), QByteArray("&first")); // an empty native text keeps it
    EXPECT_EQ(second->GetText(), QByteArray("re&named"));
    EXPECT_EQ(second->m_flags, MF_CHECKED | MF_BYPOSITION | MF_OWNERDRAW);
    EXPECT_EQ(menu.m_items[2]->GetText(), QByteArray("&third")); // a new record
    // MF_SEPARATOR 0x800, MF_BYPOSITION 0x400 and MF_OWNERDRAW 0x100 add up to 0xD00.
    EXPECT_EQ(menu.m_items[3]->m_flags, 0xD00u);
    const COwnerDrawMenuItem* sub = menu.m_items[4];
    EXPECT_EQ(sub->m_commandId, MenuToId(foreignSub));
    EXPECT_EQ(sub->m_flags, MF_GRAYED | MF_BYPOSITION | MF_OWNERDRAW | MF_POPUP);
    // Making the item owner-drawn must not detach its sub-menu.
    EXPECT_EQ(GetSubMenu(menu.m_hMenu, 4), foreignSub);
    EXPECT_EQ(IsRegisteredMenuHandle(foreignSub), 0); // not this class's sub-menu
    // Three new records (third, separator, sub), one deleted (gone).
    EXPECT_EQ(LiveOwnerDrawMenuItemCount(), records + 2);
    for (int p = 0; p < 5; ++p)
        EXPECT_TRUE(GetMenuState(menu.m_hMenu, static_cast<UINT>(p), MF_BYPOSITION) & MF_OWNERDRAW);

    // ClaimItem hands each record out once per run.
    for (COwnerDrawMenuItem* record : menu.m_items)
        record->m_claimed = 0;
    // With the marks cleared, the three records with id 600 come back in list order, and the
    // fourth call finds them all claimed.
    EXPECT_EQ(menu.ClaimItem(600), first);
    EXPECT_EQ(menu.ClaimItem(600), second);
    EXPECT_EQ(menu.ClaimItem(600), menu.m_items[2]);
    EXPECT_EQ(menu.ClaimItem(600), nullptr);
}

} // namespace
