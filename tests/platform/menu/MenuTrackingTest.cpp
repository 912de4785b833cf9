/*
 * Drives TrackPopupMenu with simulated keys, mouse input and timers, then checks what it returns
 * and what reaches the menu's owner. The call blocks until the menu closes, so a test passes its
 * actions as a callback on a zero timer, which runs in the menu's own event loop. The fixture
 * builds a fresh menu and owner dialog for each test, and the dialog stores the requests it gets
 * in lists that are checked once tracking has ended. Cases where the menu has to close unaided go
 * through a separate helper with a rescue timer.
 */
#include "platform/draw/SystemMetrics.h"
#include "platform/menu/CMenu.h"
#include "platform/menu/CMenuOwner.h"
#include "platform/menu/NativeMenu.h"
#include "platform/res/DialogBuilders.h"
#include "platform/window/CDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A dialog that owns the tracked menus: it records what its menus ask and
// the commands it receives, and answers menu characters as told.
class OwnerDialog : public CDialog, public CMenuOwner {
public:
    OwnerDialog()
        : CDialog(dlg::Frame(960, "菜单", "宋体", 9, 200, 120,
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT)) {}

    // The answer carries the action in its high word and an item position, not a command, in its
    // low word. Tests set menuCharAnswer before tracking, since the character arrives while
    // TrackPopupMenu is still blocking.
    LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu) override {
        characters.push_back(nChar);
        menuCharFlags = nFlags;
        menuCharMenu = pMenu ? pMenu->m_hMenu : nullptr;
        return menuCharAnswer;
    }
    // The request is copied before the size is filled in, so measured holds what the menu asked.
    // Item 0 is the owner-drawn separator; the 6 and 20 pixel heights and the width of 60 reappear
    // in the expected window size and item rectangles.
    void OnMeasureItem(int, LPMEASUREITEMSTRUCT request) override {
        measured.push_back(*request);
        request->itemWidth = 60;
        request->itemHeight = request->itemID == 0 ? 6 : 20;
    }
    void OnDrawItem(int, LPDRAWITEMSTRUCT request) override {
        EXPECT_NE(request->hDC, nullptr);
        drawn.push_back(*request);
    }
    bool OnCommand(int id) override {
        commands.push_back(id);
        return true;
    }

    std::vector<UINT> characters;
    UINT menuCharFlags = 0;
    // Stays null when the request comes without a menu object.
    HMENU menuCharMenu = nullptr;
    LRESULT menuCharAnswer = MNC_IGNORE;
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DRAWITEMSTRUCT> drawn;
    std::vector<int> commands;
};

// Item positions of the plain test menu.
enum { ONE = 0, SEPARATOR = 1, TWO = 2, THREE = 3, MORE = 4 };

// Holds one owner dialog and one five-row menu: a plain item, a separator, a grayed item, a
// checked item and a pop-up item leading to a sub-menu with the single command 4.
class MenuTracking : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(owner.Create());
        owner.ShowWindow();
        // With the dialog here, its client point (5, 5) lies left of and above the menu's corner
        // at (120, 130), so a click there is outside the menu.
        owner.GetWindow()->move(50, 50);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.GetWindow()));
        menu = CreatePopupMenu();
        sub = CreatePopupMenu();
        AppendMenuA(sub, MF_STRING, 4, "&Deep");
        AppendMenuA(menu, MF_STRING, 1, "&One\tCtrl+1");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING | MF_GRAYED, 2, "&Two");
        AppendMenuA(menu, MF_STRING | MF_CHECKED, 3, "T&hree");
        AppendMenuA(menu, MF_POPUP, MenuToId(sub), "&More");
    }
    // Only the outer menu is destroyed: by the Win32 rule this also destroys sub, which is
    // attached to it as a pop-up item.
    void TearDown() override { DestroyMenu(menu); }

    // Runs `inside` from the menu's own event loop once it is open, then
    // tracks the menu and returns what TrackPopupMenu returned.
    int Track(UINT flags, const std::function<void(QWidget* popup)>& inside, HMENU which = nullptr,
              QWidget* ownerWindow = nullptr) {
        // Must be queued before TrackPopupMenu, which does not return until the menu is closed.
        // Capturing locals by reference works because this function is still blocked when the
        // callback runs.
        QTimer::singleShot(0, [&] {
            QWidget* popup = QApplication::activePopupWidget();
            EXPECT_NE(popup, nullptr);
            if (popup != nullptr)
                inside(popup);
            // Also runs after the callback has already chosen an item, so the expected results
            // depend on it leaving that choice in place.
            EndMenu(); // a case that left it open ends here
        });
        return TrackPopupMenu(which ? which : menu, flags, 120, 130, 0,
                              ownerWindow ? ownerWindow : owner.GetWindow(), nullptr);
    }

    // Plays a string of keys: arrows go to the popup passed in, while Enter, Escape and letters go
    // to whichever popup is active at that moment. In "^>\n" the Enter therefore reaches the
    // sub-menu that the Right key opened. The characters v, ^, < and > stand for arrows and cannot
    // be typed as letters.
    static void Keys(QWidget* popup, const char* keys) {
        for (const char* k = keys; *k; ++k) {
            switch (*k) {
            case 'v':
                QTest::keyClick(popup, Qt::Key_Down);
                break;
            case '^':
                QTest::keyClick(popup, Qt::Key_Up);
                break;
            case '>':
                QTest::keyClick(popup, Qt::Key_Right);
                break;
            case '<':
                QTest::keyClick(popup, Qt::Key_Left);
                break;
            case '\n':
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
                break;
            case '\x1b':
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
                break;
            default:
                QTest::keyClick(QApplication::activePopupWidget(), *k);
                break;
            }
        }
    }

    OwnerDialog owner;
    HMENU menu = nullptr;
    HMENU sub = nullptr;
};

TEST_F(MenuTracking, KeysMoveTheSelectionOpenSubMenusAndChoose) {
    struct Case {
        const char* keys;
        int chosen;
    };
    const Case cases[] = {
        {"v\n", 1},        // first item
        {"vvv\n", 3},      // over the separator and onto the grayed item, then past it
        {"vv\n\x1b", 0},   // a grayed item cannot be chosen
        {"^\n\n", 4},      // up wraps to the pop-up item; Enter opens it and selects its first
        {"^>\n", 4},       // right opens the sub-menu too
        {"^><\x1b", 0},    // left closes the sub-menu, escape the menu
        {"^>\x1b\x1b", 0}, // escape closes one level at a time
        {"h", 3},          // a plain item's own mnemonic, case-insensitive
        {"O", 1},          {"\x1b", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The numbers compared are command ids: the cases ending in 4 chose the sub-menu's item,
        // whose id happens to equal the position MORE.
        EXPECT_EQ(Track(TPM_RETURNCMD, [&](QWidget* popup) { Keys(popup, c.keys); }), c.chosen);
        // No popup may remain, or the next case could find this one instead of its own.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    EXPECT_TRUE(owner.characters.empty()); // every letter was a plain mnemonic
}

TEST_F(MenuTracking, AnUnknownCharacterAsksTheOwnerWhoseAnswerIsCarriedOut) {
    // THREE is a position, so the answer is (2 << 16) | 3; the 3 expected below is the command of
    // the item at that position.
    owner.menuCharAnswer = (MNC_EXECUTE << 16) | THREE;
    EXPECT_EQ(Track(TPM_RETURNCMD, [&](QWidget* popup) { Keys(popup, "x"); }), 3);
    ASSERT_EQ(owner.characters.size(), 1u);
    EXPECT_EQ(owner.characters[0], static_cast<UINT>('x'));
    // MF_POPUP tells the owner that the character was typed in a pop-up menu. The mask lets other
    // flag bits be set as well.
    EXPECT_EQ(owner.menuCharFlags & MF_POPUP, MF_POPUP);
    EXPECT_EQ(owner.menuCharMenu, menu);
    // Executing a pop-up item opens it; ignoring beeps and keeps the menu.
    owner.menuCharAnswer = (MNC_EXECUTE << 16) | MORE;
    // The x opens the sub-menu with its first item selected, so Enter, sent to the now active
    // popup, chooses command 4.
    EXPECT_EQ(Track(TPM_RETURNCMD, [&](QWidget* popup) { Keys(popup, "x\n"); }), 4);
    owner.menuCharAnswer = MNC_IGNORE;
    EXPECT_EQ(Track(TPM_RETURNCMD, [&](QWidget* popup) { Keys(popup, "xv\n"); }), 1);
    owner.menuCharAnswer = MNC_CLOSE << 16;
    // The same keys gave 1 when the answer was to ignore; here x has already closed the menu, so
    // Down and Enter find nothing to choose.
    EXPECT_EQ(Track(TPM_RETURNCMD, [&](QWidget* popup) { Keys(popup, "xv\n"); }), 0);
}

TEST_F(MenuTracking, AClickOnAnItemChoosesItAndAClickOutsideClosesWithoutChoice) {
    // The rows of this menu: frame 3, text rows of the menu height, the
    // separator half of it.
    auto rowCentre = [](QWidget* popup, int position) {
        // Adds up the rows above the wanted one. With a row height of 20, THREE starts at 3 + 20 +
        // 10 + 20 = 53 and its centre is at 63.
        const int row = GetSystemMetrics(SM_CYMENU);
        int top = 3;
        for (int p = 0; p < position; ++p)
            top += p == SEPARATOR ? row / 2 : row;
        return QPoint(popup->width() / 2, top + row / 2);
    };
    EXPECT_EQ(Track(TPM_RETURNCMD,
                    [&](QWidget* popup) {
                        QTest::mouseMove(popup, rowCentre(popup, THREE));
                        QTest::mouseClick(popup, Qt::LeftButton, {}, rowCentre(popup, THREE));
                    }),
              3);
    // The right button chooses only with TPM_RIGHTBUTTON.
    EXPECT_EQ(Track(TPM_RETURNCMD | TPM_RIGHTBUTTON,
                    [&](QWidget* popup) {
                        QTest::mouseClick(popup, Qt::RightButton, {}, rowCentre(popup, ONE));
                    }),
              1);
    EXPECT_EQ(Track(TPM_RETURNCMD,
                    [&](QWidget* popup) {
                        QTest::mouseClick(popup, Qt::RightButton, {}, rowCentre(popup, ONE));
                        // The right click leaves the menu open, so Escape has to close it; had the
                        // click chosen the item, the result would be 1.
                        Keys(popup, "\x1b");
                    }),
              0);
    // A click on the grayed item or the separator chooses nothing.
    EXPECT_EQ(Track(TPM_RETURNCMD,
                    [&](QWidget* popup) {
                        QTest::mouseClick(popup, Qt::LeftButton, {}, rowCentre(popup, TWO));
                        QTest::mouseClick(popup, Qt::LeftButton, {}, rowCentre(popup, SEPARATOR));
                        // Checked before the callback returns, because Track then ends the menu
                        // itself and the result is 0 either way.
                        EXPECT_NE(QApplication::activePopupWidget(), nullptr);
                    }),
              0);
    // A click on the owner's window closes the menu.
    EXPECT_EQ(Track(TPM_RETURNCMD,
                    [&](QWidget*) {
                        QTest::mouseClick(owner.GetWindow(), Qt::LeftButton, {}, QPoint(5, 5));
                    }),
              0);
}

TEST_F(MenuTracking, APopUpItemOpensItsSubMenuBesideItUnderThePointer) {
    EXPECT_EQ(Track(TPM_RETURNCMD,
                    [&](QWidget* popup) {
                        // Four pixels above the 3-pixel bottom frame, which is inside the last
                        // row, the pop-up item.
                        const QPoint more(popup->width() / 2, popup->height() - 3 - 4);
                        // Moving the pointer is enough to open the sub-menu, and it must be open
                        // as soon as the move has been handled, since the next line looks for it
                        // without waiting.
                        QTest::mouseMove(popup, more);
                        QWidget* child = QApplication::activePopupWidget();
                        // A failed assertion leaves only this callback; Track still ends the menu
                        // afterwards.
                        ASSERT_NE(child, popup);
                        // The child may overlap its parent by the 3-pixel frame: a parent at 120
                        // that is 100 wide allows 217 or more.
                        EXPECT_GE(child->x(), popup->x() + popup->width() - 3);
                        QTest::mouseClick(child, Qt::LeftButton, {},
                                          QPoint(child->width() / 2, child->height() / 2));
                    }),
              4);
}

TEST_F(MenuTracking, ItIsPlacedAtThePointByTheAlignmentFlags) {
    QRect leftAligned, rightAligned;
    Track(TPM_LEFTALIGN, [&](QWidget* popup) { leftAligned = popup->geometry(); });
    Track(TPM_RIGHTALIGN | TPM_BOTTOMALIGN,
          [&](QWidget* popup) { rightAligned = popup->geometry(); });
    EXPECT_EQ(leftAligned.topLeft(), QPoint(120, 130));
    // QRect::right() is the last column inside, so a popup 100 wide covers 20 to 119 and ends at
    // 119 + 1 = 120. The bottom edge is counted the same way.
    EXPECT_EQ(rightAligned.right() + 1, 120);
    EXPECT_EQ(rightAligned.bottom() + 1, 130);
    EXPECT_EQ(leftAligned.size(), rightAligned.size());
}

TEST_F(MenuTracking, WithoutReturnCmdTheChoiceIsPostedToTheOwnerUnlessNoNotify) {
    // Without TPM_RETURNCMD the result only says whether something was chosen: the h below picks
    // command 3 and still returns 1.
    EXPECT_EQ(Track(0, [&](QWidget* popup) { Keys(popup, "v\n"); }), 1);
    EXPECT_TRUE(owner.commands.empty()); // posted, not sent
    // Runs the event loop so that the posted command is delivered.
    QTest::qWait(1);
    EXPECT_EQ(owner.commands, std::vector<int>{1});
    EXPECT_EQ(Track(TPM_NONOTIFY, [&](QWidget* popup) { Keys(popup, "h"); }), 1);
    EXPECT_EQ(Track(0, [&](QWidget* popup) { Keys(popup, "\x1b"); }), 0);
    // Gives a wrongly posted command time to arrive; the list must still hold only the 1 from the
    // first call.
    QTest::qWait(1);
    EXPECT_EQ(owner.commands, std::vector<int>{1});
}

TEST_F(MenuTracking, OwnerDrawnItemsAreMeasuredOnceBeforeShowingAndDrawnByTheOwner) {
    HMENU drawnMenu = CreatePopupMenu();
    // Only the addresses matter: they show that each item's data pointer comes back in its
    // request.
    int data[3] = {};
    AppendMenuA(drawnMenu, MF_OWNERDRAW, 11, &data[0]);
    AppendMenuA(drawnMenu, MF_OWNERDRAW | MF_SEPARATOR, 0, &data[1]);
    AppendMenuA(drawnMenu, MF_OWNERDRAW | MF_GRAYED | MF_CHECKED, 12, &data[2]);
    std::size_t measuredWhenShown = 0;
    std::size_t drawnWhenShown = 0;
    QSize size;
    Track(
        TPM_RETURNCMD,
        [&](QWidget* popup) {
            measuredWhenShown = owner.measured.size();
            size = popup->size();
            // Painting into a pixmap makes the owner draw the items at once, without waiting for a
            // paint event.
            popup->grab();
            // Marks where the drawings made before the selection change end, so the search below
            // looks only at later ones.
            drawnWhenShown = owner.drawn.size();
            Keys(popup, "v");
            popup->grab();
            Keys(popup, "\x1b");
        },
        drawnMenu);
    ASSERT_EQ(measuredWhenShown, 3u);
    EXPECT_EQ(owner.measured.size(), 3u); // never again while open
    EXPECT_EQ(owner.measured[0].CtlType, ODT_MENU);
    EXPECT_EQ(owner.measured[0].itemID, 11u);
    EXPECT_EQ(owner.measured[2].itemData, reinterpret_cast<ULONG_PTR>(&data[2]));
    // The frame adds 3 on each side: 60 + 6 wide, and 20 + 6 + 20 for the items plus 6 high.
    EXPECT_EQ(size, QSize(60 + 6, 20 + 6 + 20 + 6));

    // At least three, since the window may already have painted itself before the grab.
    ASSERT_GE(drawnWhenShown, 3u);
    const DRAWITEMSTRUCT& first = owner.drawn[0];
    EXPECT_EQ(first.CtlType, ODT_MENU);
    EXPECT_EQ(first.itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(first.hwndItem, drawnMenu);
    EXPECT_EQ(first.rcItem, (RECT{3, 3, 63, 23}));
    EXPECT_EQ(first.itemState, 0u);
    EXPECT_EQ(owner.drawn[2].itemState, ODS_GRAYED | ODS_CHECKED);
    // The third item starts below the frame, the first item and the separator: 3 + 20 + 6 = 29.
    EXPECT_EQ(owner.drawn[2].rcItem, (RECT{3, 29, 63, 49}));
    // The selection change redraws the item that is now selected.
    bool selectedDrawn = false;
    for (std::size_t i = drawnWhenShown; i < owner.drawn.size(); ++i)
        if (owner.drawn[i].itemID == 11 && (owner.drawn[i].itemState & ODS_SELECTED))
            selectedDrawn = true;
    EXPECT_TRUE(selectedDrawn);
    DestroyMenu(drawnMenu);
}

// A menu object that counts what the owner's default handling asks of it.
class ProbeMenu : public CMenu {
public:
    void MeasureItem(LPMEASUREITEMSTRUCT request) override {
        measuredIds.push_back(request->itemID);
        request->itemWidth = 50;
        request->itemHeight = 18;
    }
    void DrawItem(LPDRAWITEMSTRUCT request) override { drawnIds.push_back(request->itemID); }
    std::vector<UINT> measuredIds;
    std::vector<UINT> drawnIds;
};

TEST_F(MenuTracking, TheDefaultHandlingReachesTheMenuObjectThatHoldsTheItem) {
    ProbeMenu outer, inner;
    ASSERT_TRUE(outer.CreatePopupMenu());
    ASSERT_TRUE(inner.CreatePopupMenu());
    int data = 0;
    inner.AppendMenu(MF_OWNERDRAW, 21, &data);
    outer.AppendMenu(MF_OWNERDRAW, 20, &data);
    outer.AppendMenu(MF_OWNERDRAW | MF_POPUP, MenuToId(inner.m_hMenu), &data);
    // It is not a CMenuOwner, so the requests must find their way to the ProbeMenu objects by the
    // default handling.
    QWidget plainOwner; // no handlers of its own
    EXPECT_EQ(Track(
                  TPM_RETURNCMD,
                  [&](QWidget* popup) {
                      popup->grab();
                      // Down twice selects the pop-up item and Right opens the inner menu, which
                      // becomes the active popup for the grab and the Enter that follow.
                      Keys(popup, "vv>");
                      QApplication::activePopupWidget()->grab();
                      Keys(popup, "\n");
                  },
                  outer.m_hMenu, &plainOwner),
              21);
    // A pop-up item has no command, so its request carries the sub-menu's handle as the item id.
    EXPECT_EQ(outer.measuredIds,
              (std::vector<UINT>{20u, static_cast<UINT>(MenuToId(inner.m_hMenu))}));
    EXPECT_EQ(inner.measuredIds, std::vector<UINT>{21u});
    EXPECT_FALSE(outer.drawnIds.empty());
    EXPECT_FALSE(inner.drawnIds.empty());
}

TEST_F(MenuTracking, TimersRunWhileTheMenuIsOpen) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    Track(TPM_RETURNCMD, [&](QWidget*) {
        // The five-second limit turns a timer that never fires into a failed check instead of an
        // endless loop.
        QElapsedTimer clock;
        clock.start();
        // The nested loop of the menu runs them: wait in it for a few.
        while (ticks < 5 && clock.elapsed() < 5000)
            QTest::qWait(2);
    });
    EXPECT_GE(ticks, 5);
}

// Tracks `which` (owned by `ownerWindow`), runs `inside` once it is open, and
// reports whether the menu then closed by itself: nothing ends it for the test
// unless three seconds pass.
bool ClosesByItself(HMENU which, QWidget* ownerWindow, const std::function<void(QWidget*)>& inside,
                    int* result) {
    bool rescued = false;
    // Unlike Track, nothing ends the menu after the callback, so only the menu itself or the
    // rescue timer can.
    QTimer::singleShot(0, [&] {
        if (QWidget* popup = QApplication::activePopupWidget())
            inside(popup);
    });
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        rescued = true;
        EndMenu();
    });
    rescue.start(3000);
    *result = TrackPopupMenu(which, TPM_RETURNCMD, 10, 10, 0, ownerWindow, nullptr);
    // The rescue also ends the menu without a choice, so a result of 0 alone would not show which
    // of the two closed it.
    return !rescued;
}

TEST_F(MenuTracking, AMenuThatLosesItsOwnerItsMenuOrItsWindowClosesWithoutChoice) {
    // Starts at a value that no cancelled menu returns, so a 0 proves that the result was written.
    int result = -1;
    auto doomed = std::make_unique<QWidget>();
    EXPECT_TRUE(ClosesByItself(menu, doomed.get(), [&](QWidget*) { doomed.reset(); }, &result));
    EXPECT_EQ(result, 0);

    // This menu is destroyed while it is tracked, so it is a separate one: TearDown still has to
    // destroy the fixture's own.
    HMENU spare = CreatePopupMenu();
    AppendMenuA(spare, MF_STRING, 9, "&Nine");
    EXPECT_TRUE(ClosesByItself(
        spare, owner.GetWindow(),
        [&](QWidget* popup) {
            DestroyMenu(spare);
            popup->grab(); // painting a menu that is gone ends it
        },
        &result));
    EXPECT_EQ(result, 0);

    // The window system hides the pop-up (another application became active).
    EXPECT_TRUE(
        ClosesByItself(menu, owner.GetWindow(), [](QWidget* popup) { popup->hide(); }, &result));
    EXPECT_EQ(result, 0);
}

TEST_F(MenuTracking, OnlyOneMenuIsTrackedAtATime) {
    EXPECT_EQ(Track(TPM_RETURNCMD,
                    [&](QWidget*) {
                        EXPECT_EQ(GetTrackedPopupMenu(), menu);
                        // The inner call must return 0 at once without opening anything, and the
                        // outer menu must stay the tracked one until Track ends it.
                        EXPECT_EQ(TrackPopupMenu(sub, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 0);
                    }),
              0);
    EXPECT_EQ(GetTrackedPopupMenu(), nullptr);
}

} // namespace
