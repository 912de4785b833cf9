/*
 * Opens the button's drop-down menu as a real pop-up and checks where it appears, how it is drawn,
 * which commands it sends and what is left after it closes. A click on the button does not return
 * while the menu is open, so the tests queue a callback that runs inside the menu's own loop and
 * steers it with keys and mouse. The button draws the items in plain fills that can be recognised
 * by pixel, and the dialog records the commands and callbacks it receives. Commands are posted, so
 * they are read only after the event loop has run for a moment.
 */
#include "IconButtonTestSupport.h"

#include "controls/menu/COwnerDrawMenu.h"
#include "encode/ResourceEncoders.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/LiveCounts.h"
#include "platform/draw/SysColors.h"
#include "platform/draw/SystemMetrics.h"
#include "platform/menu/MenuTemplate.h"
#include "platform/menu/NativeMenu.h"
#include "platform/res/DialogBuilders.h"
#include "platform/res/ResourceModule.h"
#include "platform/window/CDialog.h"
#include "platform/window/CMessageTarget.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

enum { ID_DROP = 1002, ID_EDIT = 1003 };
constexpr int IDM_DROP = 320;
// A message number in the range Windows leaves to applications, so it cannot clash with a system
// message.
constexpr UINT WM_APP_MENU = 0x8000 + 5;

// Positions in the drop-down (sub-menu 0 of the loaded menu).
enum { OPEN = 0, SEPARATOR = 1, SAVE = 2, RECENT = 3, EXIT = 4 };

void RegisterDropMenu() {
    using namespace mnu;
    // The template is a flat list in which MF_END marks the last entry of a level. "&Menu" is
    // alone on the top level, "&One" closes the "Recent" sub-menu, and "E&xit" closes the
    // drop-down itself. The letter after an ampersand is the mnemonic the tests type, and the text
    // after the tab is the shortcut.
    RegisterResource(RT_MENU, IDM_DROP,
                     BuildMenuTemplate({
                         Popup(u"&Menu", MF_END),
                         Command(u"&Open...\tCtrl+O", 100),
                         Separator(),
                         Command(u"&Save", 101),
                         Popup(u"&Recent"),
                         Command(u"&One", 110, MF_END),
                         Command(u"E&xit", 102, MF_END),
                     }));
}

// The two fills differ clearly, so a single pixel tells whether a row is selected.
constexpr COLORREF kItemFill = RGB(200, 230, 255);
constexpr COLORREF kSelectedFill = RGB(255, 200, 0);

// A button whose drop-down items are drawn as a recognisable fill and their
// text, standing in for the menu's own looks.
class FillButton : public TestButton {
public:
    using CIconButton::m_bMenuPushed;
    using CIconButton::m_menu;

    // False: the items are drawn as the program draws them, by the menu
    // objects through the owner's default handling.
    bool fill = true;

    // The requests for the menu's items arrive at the button because it owns the open menu. With
    // `fill` off they go on to the base class unchanged.
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT request) override {
        if (!fill) {
            CIconButton::OnDrawItem(nIDCtl, request);
            return;
        }
        const auto* record = COwnerDrawMenuItem::FromItemData(request->itemData);
        // On failure this returns from the handler, so the record is not dereferenced below.
        ASSERT_NE(record, nullptr);
        Surface& dc = *request->hDC;
        const RECT& r = request->rcItem;
        const bool selected = (request->itemState & ODS_SELECTED) != 0;
        dc.FillSolidRect(r, selected ? kSelectedFill : kItemFill);
        if (record->m_flags & MF_SEPARATOR) {
            // A separator is a line one pixel high at half the row's height: in a row 10 high it
            // covers row 5. It has no text, so drawing ends here.
            dc.FillSolidRect(
                RECT{r.left + 2, r.top + r.Height() / 2, r.right - 2, r.top + r.Height() / 2 + 1},
                RGB(120, 120, 120));
            return;
        }
        const QString text = QString::fromUtf8(record->GetText());
        const qsizetype tab = text.indexOf('\t');
        // Label and shortcut share one box, the first aligned left and the second right. With an
        // icon width of 16 the box starts 25 pixels from the row's left edge and ends 16 before
        // its right edge. Text without a tab gives -1 and is drawn whole.
        RECT box{r.left + m_menu.m_iconWidth + 9, r.top, r.right - m_menu.m_iconWidth, r.bottom};
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SelectObject(MenuFont());
        dc.DrawText(tab < 0 ? text : text.left(tab), box, DT_SINGLELINE | DT_VCENTER);
        if (tab >= 0)
            dc.DrawText(text.mid(tab + 1), box, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
};

// The dialog that holds the button and receives its commands and callback.
class DropDialog : public CDialog, public CMessageTarget {
public:
    // The base class needs its template before the constructor body can run, so a lambda builds it
    // on the spot inside the initialiser.
    DropDialog()
        : CDialog([] {
              DialogTemplate t = dlg::Frame(951, "下拉菜单", "宋体", 9, 160, 130,
                                            WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT);
              t.items = {
                  dlg::Button(ID_DROP, "菜单", 10, 10, 50, 16,
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON),
                  dlg::Edit(ID_EDIT, 80, 10, 60, 12,
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER),
              };
              return t;
          }()) {}
    // Both the button's own click and the chosen menu command arrive here, so the order in the
    // list shows which came first.
    bool OnCommand(int id) override {
        commands.push_back(id);
        return true;
    }
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        const auto* menu = reinterpret_cast<CMenu*>(wParam);
        // Keeps the menu's handle rather than the object pointer, so a test can compare it after
        // the menu has closed. The last field notes whether a pop-up was already on screen when
        // the message came.
        callbacks.push_back({message, menu ? menu->m_hMenu : nullptr, lParam,
                             QApplication::activePopupWidget() != nullptr});
        return 0;
    }
    struct Callback {
        UINT message;
        HMENU menu;
        LPARAM lParam;
        bool menuShown;
    };
    std::vector<int> commands;
    std::vector<Callback> callbacks;
};

class IconButtonDropDown : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since the tests load the same registered menu.
    static void SetUpTestSuite() { RegisterDropMenu(); }
    void SetUp() override {
        ASSERT_TRUE(dialog.Create());
        ASSERT_TRUE(button.SubclassDlgItem(ID_DROP, &dialog));
        // Red, blue and green stand for the three background states, so one pixel of the button's
        // face tells which of them it was drawn in.
        button.SetColor(CIconButton::ColorBackIn, RGB(255, 0, 0), false);
        button.SetColor(CIconButton::ColorBackOut, RGB(0, 0, 255), false);
        button.SetColor(CIconButton::ColorBackFocus, RGB(0, 160, 0), false);
        // Names the window that receives the chosen commands, which is the same dialog that
        // records the button's clicks.
        button.SetMenuCommandTarget(dialog.GetWindow());
        dialog.ShowWindow();
        dialog.GetWindow()->move(60, 40);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.GetWindow()));
    }
    QWidget* Button() const { return dialog.GetDlgItem(ID_DROP); }

    // Clicks the button and runs `inside` from the open drop-down's loop.
    void ClickAndThen(const std::function<void(QWidget* popup)>& inside) {
        // The timer is queued before the click. The click opens the menu, whose loop then fires
        // the timer while mouseClick is still running. A menu must therefore be loaded: the lambda
        // holds `inside` by reference and relies on running before this function returns.
        QTimer::singleShot(0, [&] {
            QWidget* popup = QApplication::activePopupWidget();
            EXPECT_NE(popup, nullptr);
            if (popup != nullptr)
                inside(popup);
            // Ends the menu even if `inside` left it open; otherwise the click below would not
            // return.
            EndMenu();
        });
        QTest::mouseClick(Button(), Qt::LeftButton, {}, Button()->rect().center());
    }

    // The centre of an item row of the drop-down.
    static QPoint RowCentre(QWidget* popup, int position) {
        // These heights have to match what the menu measures for its rows. With a menu height of
        // 20 a row is 20 and a separator 10, so SAVE starts at 3 + 20 + 10 = 33 and its centre is
        // at 43. A menu height under 19 gives rows of 19.
        const int row = std::max(GetSystemMetrics(SM_CYMENU), 15 + 4);
        int top = 3;
        for (int p = 0; p < position; ++p)
            top += p == SEPARATOR ? GetSystemMetrics(SM_CYMENU) / 2 : row;
        return QPoint(popup->width() / 2, top + row / 2);
    }
    // The target is looked up for each key, so once a sub-menu is open the next key goes to it and
    // not to the drop-down.
    static void Key(int key) { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key(key)); }
    static void Letter(char letter) { QTest::keyClick(QApplication::activePopupWidget(), letter); }

    // The open drop-down over its window, written beside the test program.
    void SaveScreenshot(QWidget* popup, const QString& name) {
        // The pop-up is a window of its own and does not appear in a grab of the dialog, so the
        // two are grabbed separately and the menu is painted at its offset from the dialog's
        // corner.
        const QImage window = dialog.GetWindow()->grab().toImage();
        const QPoint origin = dialog.GetWindow()->mapToGlobal(QPoint(0, 0));
        const QRect menu = popup->geometry().translated(-origin);
        // QRect::right() is the last column inside the rectangle, so adding 11 leaves a margin of
        // 10: a menu over columns 20 to 119 needs a sheet 130 wide.
        QImage sheet(std::max(window.width(), menu.right() + 11),
                     std::max(window.height(), menu.bottom() + 11), QImage::Format_RGB32);
        sheet.fill(ToQColor(GetSysColor(COLOR_APPWORKSPACE)));
        QPainter painter(&sheet);
        painter.drawImage(0, 0, window);
        painter.drawImage(menu.topLeft(), popup->grab().toImage());
        painter.end();
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        EXPECT_TRUE(sheet.save(path));
        std::printf("screenshot: %s\n", qPrintable(path));
    }

    // The commands the dialog received once posted messages have arrived.
    std::vector<int> Commands() {
        // Chosen commands are posted and not sent, so the list is complete only after the event
        // loop has run.
        QTest::qWait(20);
        return dialog.commands;
    }

    // Declared before the button, so the button is destroyed first and detaches while the dialog
    // still exists.
    DropDialog dialog;
    FillButton button;
};

TEST_F(IconButtonDropDown, WithoutAMenuAClickOnlyTakesTheFocusAndReachesTheWindow) {
    QWidget* shown = nullptr;
    // Had the click opened a menu, its loop would have fired this timer and set `shown` before
    // mouseClick returned.
    QTimer::singleShot(0, [&] { shown = QApplication::activePopupWidget(); });
    QTest::mouseClick(Button(), Qt::LeftButton, {}, Button()->rect().center());
    EXPECT_EQ(shown, nullptr);
    EXPECT_TRUE(Button()->hasFocus());
    EXPECT_EQ(Commands(), std::vector<int>{ID_DROP});
    // Nothing registered: the menu messages get the default handling.
    HMENU other = CreatePopupMenu();
    EXPECT_EQ(button.OnMenuChar('o', MF_POPUP, CMenu::FromHandle(other)), MNC_IGNORE);
    MEASUREITEMSTRUCT request;
    // An item that opens a pop-up carries the pop-up's handle as its id. This menu was never
    // registered with the button, so nothing measures it and the width is 0.
    request.itemID = static_cast<UINT>(MenuToId(other));
    button.OnMeasureItem(0, &request);
    EXPECT_EQ(request.itemWidth, 0u);
    DestroyMenu(other);
}

// Values are collected while the menu is open and most are compared after it has closed, which
// shows the button both pressed and released.
TEST_F(IconButtonDropDown, TheMenuDropsUnderTheButtonWhichShowsPressedUntilItCloses) {
    ASSERT_TRUE(button.m_menu.LoadMenu(IDM_DROP));
    button.SetMenuCallback(dialog.GetWindow(), WM_APP_MENU, 42);
    QRect dropped;
    bool pushed = false;
    COLORREF corner = 0, inside = 0;
    ClickAndThen([&](QWidget* popup) {
        dropped = popup->geometry();
        pushed = button.m_bMenuPushed;
        const QImage pixels = Button()->grab().toImage();
        // Two points of the button: the corner lies on its edge and shows the sunken frame, while
        // (6, 6) lies inside it and shows the background, expected to be the red set for
        // ColorBackIn.
        corner = RgbToColor(pixels.pixel(0, 0));
        inside = RgbToColor(pixels.pixel(6, 6));
        Key(Qt::Key_Down);
        // The first Down selects "Open" and the second skips the separator to "Save".
        Key(Qt::Key_Down);
        // The selected row shows the selected fill, the others the item fill.
        const QImage menu = popup->grab().toImage();
        EXPECT_EQ(RgbToColor(menu.pixel(RowCentre(popup, SAVE).x(), RowCentre(popup, SAVE).y())),
                  kSelectedFill);
        // Column 8 lies left of the text, which starts at least 9 pixels in, so the pixel shows
        // the bare fill.
        EXPECT_EQ(RgbToColor(menu.pixel(8, RowCentre(popup, OPEN).y())), kItemFill);
        Key(Qt::Key_Escape);
    });
    const QPoint lowerLeft = Button()->mapToGlobal(QPoint(0, Button()->height()));
    EXPECT_EQ(dropped.topLeft(), lowerLeft);
    EXPECT_TRUE(pushed);
    EXPECT_EQ(corner, GetSysColor(COLOR_BTNSHADOW)); // the sunken edge
    EXPECT_EQ(inside, RGB(255, 0, 0));
    EXPECT_FALSE(button.m_bMenuPushed);
    const QImage after = Button()->grab().toImage();
    EXPECT_NE(RgbToColor(after.pixel(0, 0)), GetSysColor(COLOR_BTNSHADOW));
    // The callback came first, with the sub-menu, before the menu showed.
    ASSERT_EQ(dialog.callbacks.size(), 1u);
    EXPECT_EQ(dialog.callbacks[0].message, WM_APP_MENU);
    // The callback gets the sub-menu that drops down, not the loaded menu that contains it.
    EXPECT_EQ(dialog.callbacks[0].menu, GetSubMenu(button.m_menu.m_hMenu, 0));
    EXPECT_EQ(dialog.callbacks[0].lParam, 42);
    EXPECT_FALSE(dialog.callbacks[0].menuShown);
    // Escape chose nothing: only the button's own click reached the window.
    EXPECT_EQ(Commands(), std::vector<int>{ID_DROP});
}

TEST_F(IconButtonDropDown, TheMenusOwnLooksDrawTheDropDownThroughTheDefaultHandling) {
    ASSERT_TRUE(button.m_menu.LoadMenu(IDM_DROP));
    // Sends the item drawing through the program's own path instead of the test fills.
    button.fill = false;
    QImage unselected, selected;
    QPoint save, open;
    ClickAndThen([&](QWidget* popup) {
        save = RowCentre(popup, SAVE);
        open = RowCentre(popup, OPEN);
        unselected = popup->grab().toImage();
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        selected = popup->grab().toImage();
        SaveScreenshot(popup, QStringLiteral("dropdown.png"));
        Key(Qt::Key_Escape);
    });
    ASSERT_FALSE(selected.isNull());
    // The menu objects drew the items: the selected row changed, with the
    // highlight across its text part, and the rows are not left blank.
    EXPECT_NE(unselected.pixel(save), selected.pixel(save));
    // Sampled 8 pixels from the right edge, on the row that the two Down keys selected.
    EXPECT_EQ(RgbToColor(selected.pixel(selected.width() - 8, save.y())),
              GetSysColor(COLOR_HIGHLIGHT));
    int inked = 0; // text pixels on the first row
    // Compares each pixel of the row with the one at column 4, so a row left blank would count 0.
    for (int x = 4; x < unselected.width() - 4; ++x)
        if (unselected.pixel(x, open.y()) != unselected.pixel(4, open.y()))
            ++inked;
    EXPECT_GT(inked, 0);
}

TEST_F(IconButtonDropDown, EachWayOfChoosingPostsTheCommandToTheTarget) {
    ASSERT_TRUE(button.m_menu.LoadMenu(IDM_DROP));
    struct Case {
        const char* name;
        std::function<void(QWidget*)> choose;
        // The click on the button itself always reports ID_DROP, so 0 here means that nothing
        // follows it.
        int command; // 0: none
    };
    const Case cases[] = {
        {"click",
         [](QWidget* popup) {
             QTest::mouseMove(popup, RowCentre(popup, SAVE));
             QTest::mouseClick(popup, Qt::LeftButton, {}, RowCentre(popup, SAVE));
         },
         101},
        {"right button",
         [](QWidget* popup) {
             QTest::mouseClick(popup, Qt::RightButton, {}, RowCentre(popup, OPEN));
         },
         100},
        {"arrows and enter",
         [](QWidget*) {
             Key(Qt::Key_Down);
             Key(Qt::Key_Down); // over the separator
             Key(Qt::Key_Return);
         },
         101},
        {"arrow up wraps",
         [](QWidget*) {
             // Nothing is selected when the menu opens, so Up goes to the last item, "Exit".
             Key(Qt::Key_Up);
             Key(Qt::Key_Return);
         },
         102},
        {"mnemonic", [](QWidget*) { Letter('x'); }, 102},
        {"mnemonic in upper case", [](QWidget*) { Letter('S'); }, 101},
        {"mnemonic of a sub-menu, then inside it",
         [](QWidget*) {
             Letter('r');
             // Both menus have an item with the letter O. The answer must be 110 from the sub-menu
             // and not 100 from "Open", which proves that the letter went to the sub-menu.
             Letter('o');
         },
         110},
        {"unknown letter, then escape",
         [](QWidget*) {
             Letter('q');
             // The unknown letter chooses nothing and leaves the menu open, so Escape still has
             // something to close.
             Key(Qt::Key_Escape);
         },
         0},
        {"escape", [](QWidget*) { Key(Qt::Key_Escape); }, 0},
        {"click outside",
         [this](QWidget*) {
             QWidget* edit = dialog.GetDlgItem(ID_EDIT);
             QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One dialog serves all the cases, so its list is emptied before each of them.
        dialog.commands.clear();
        ClickAndThen(c.choose);
        std::vector<int> expected{ID_DROP};
        if (c.command != 0)
            expected.push_back(c.command); // posted, after the click's own handler
        EXPECT_EQ(Commands(), expected);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_FALSE(button.m_bMenuPushed);
    }
}

TEST_F(IconButtonDropDown, OpeningTheMenuAgainAndAgainLeavesNothingBehind) {
    ASSERT_TRUE(button.m_menu.LoadMenu(IDM_DROP));
    auto openAndClose = [this] {
        ClickAndThen([](QWidget*) {
            // One Escape closes the sub-menu and the second one the drop-down.
            Letter('r'); // the sub-menu opens and closes each time too
            Key(Qt::Key_Escape);
            Key(Qt::Key_Escape);
        });
        QTest::qWait(1);
    };
    openAndClose(); // the button's tooltip window comes with the first click
    const int menus = LiveMenuCount();
    const int records = LiveOwnerDrawMenuItemCount();
    const qsizetype windows = QApplication::topLevelWidgets().size();
    // With 200 rounds, one object left behind per opening would raise its count by 200, far from
    // any chance difference. The counts are compared with those after the first round, when
    // one-time objects already exist.
    for (int i = 0; i < 200; ++i)
        openAndClose();
    EXPECT_EQ(CMenu::TemporaryCount(), 0); // every wrapper of the drop-down path went
    EXPECT_EQ(LiveMenuCount(), menus);
    EXPECT_EQ(LiveOwnerDrawMenuItemCount(), records);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows); // no pop-up window kept
}

// Calls the handlers directly, without opening the menu. The answer to a menu character packs the
// action into the high word and the item's position into the low word: for "Save", MNC_EXECUTE is
// 2 and the position is 2, giving 0x20002.
TEST_F(IconButtonDropDown, RegisteredSubMenusAreMeasuredAndAnsweredByTheButtonsMenu) {
    ASSERT_TRUE(button.m_menu.LoadMenu(IDM_DROP));
    CMenu* drop = button.m_menu.GetSubMenu(0);
    ASSERT_NE(drop, nullptr);
    // A menu character for the registered sub-menu: the item's position with
    // the execute code.
    EXPECT_EQ(button.OnMenuChar('s', MF_POPUP, drop), (MNC_EXECUTE << 16) | SAVE);
    // The pop-up item "Recent" carries its sub-menu's handle as id.
    auto* menu = dynamic_cast<COwnerDrawMenu*>(drop);
    ASSERT_NE(menu, nullptr);
    const COwnerDrawMenuItem* recent = menu->m_items[RECENT];
    MEASUREITEMSTRUCT request;
    request.itemID = recent->m_commandId;
    request.itemData = reinterpret_cast<ULONG_PTR>(recent);
    button.OnMeasureItem(0, &request);
    // Two icon widths of 16 and one more pixel make 33, so a larger result means that the text was
    // measured too.
    EXPECT_GT(request.itemWidth, static_cast<UINT>(2 * 16 + 1));
    // The same row height that RowCentre counts with.
    EXPECT_EQ(request.itemHeight, static_cast<UINT>(std::max(GetSystemMetrics(SM_CYMENU), 19)));
}

TEST_F(IconButtonDropDown, DestroyingTheButtonTearsItsMenuDown) {
    // Taken before the second button is created, so the menu object that is a member of that
    // button has to disappear from the count as well.
    const int menus = LiveMenuCount();
    const int objects = LiveOwnerDrawMenuCount();
    auto doomed = std::make_unique<FillButton>();
    ASSERT_TRUE(doomed->SubclassDlgItem(ID_EDIT, &dialog));
    ASSERT_TRUE(doomed->m_menu.LoadMenu(IDM_DROP));
    // Only the handle is kept, because the objects that wrap it go away with the button, while a
    // handle can still be tested afterwards.
    HMENU drop = GetSubMenu(doomed->m_menu.m_hMenu, 0);
    EXPECT_EQ(IsRegisteredMenuHandle(drop), 1);
    doomed.reset();
    EXPECT_FALSE(IsMenu(drop));
    // The fixture's own button loads no menu in this test, so the registry must be completely
    // empty and not just one entry shorter.
    EXPECT_TRUE(g_ownerDrawnSubMenus.empty());
    EXPECT_EQ(LiveMenuCount(), menus);
    EXPECT_EQ(LiveOwnerDrawMenuCount(), objects);
}

} // namespace
