#include "IconButtonTestSupport.h"

#include "platform/draw/LiveCounts.h"
#include "platform/draw/SysColors.h"
#include "platform/res/DialogBuilders.h"
#include "platform/window/CDialog.h"
#include "platform/window/ControlProperties.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

enum Ids { ID_EDIT_BEFORE = 1001, ID_OPEN = 1002, ID_OTHER = 1003, ID_EDIT_AFTER = 1004 };

// The type applies to ID_OPEN alone; the second button stays a plain push button, so it can serve
// as the neighbour for hover and focus. The value is or-ed into the style, so it must lie within
// the button type bits, as 0 to 11 do.
DialogTemplate ButtonTemplate(DWORD openType = BS_PUSHBUTTON) {
    using K = DialogItemClass;
    constexpr DWORD V = WS_VISIBLE | WS_TABSTOP;
    using dlg::Item;
    DialogTemplate t = dlg::Frame(950, "按钮", "宋体", 9, 200, 100,
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    // The order matters twice. Tab walks the items in this order, so ID_OPEN follows the first
    // edit and ID_OTHER follows ID_OPEN, and one test picks the open button out by its index, 1.
    t.items = {
        Item(ID_EDIT_BEFORE, K::Edit, "", 10, 10, 40, 12, WS_CHILD | V | WS_BORDER),
        Item(ID_OPEN, K::Button, "打开串口", 60, 10, 50, 20, WS_CHILD | V | openType),
        Item(ID_OTHER, K::Button, "关闭", 120, 10, 50, 20, WS_CHILD | V | BS_PUSHBUTTON),
        Item(ID_EDIT_AFTER, K::Edit, "", 10, 50, 40, 12, WS_CHILD | V | WS_BORDER),
    };
    return t;
}

// A shown dialog with two icon buttons attached to 1002 and 1003.
class IconButtonBehaviour : public ::testing::Test {
protected:
    void SetUp() override { Build(ButtonTemplate()); }
    void TearDown() override {
        open.reset();
        other.reset();
        dialog.reset();
    }
    void Build(const DialogTemplate& t) {
        TearDown();
        dialog = std::make_unique<CDialog>(t);
        ASSERT_TRUE(dialog->Create());
        open = std::make_unique<TestButton>();
        other = std::make_unique<TestButton>();
        ASSERT_TRUE(open->SubclassDlgItem(ID_OPEN, dialog.get()));
        if (dialog->GetDlgItem(ID_OTHER) != nullptr) {
            ASSERT_TRUE(other->SubclassDlgItem(ID_OTHER, dialog.get()));
        }
        dialog->ShowWindow();
        QWidget* window = dialog->GetWindow();
        window->move(100, 100);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    QWidget* Item(int id) const { return dialog->GetDlgItem(id); }
    QPoint Centre(int id) const { return Item(id)->rect().center(); }
    // A pointer move as the window system delivers it, with the given buttons.
    void MoveOver(int id, Qt::MouseButtons buttons = Qt::NoButton) {
        QWidget* target = Item(id);
        const QPoint at = Centre(id);
        QMouseEvent move(QEvent::MouseMove, at, target->mapTo(target->window(), at),
                         target->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }

    // Declared first and so destroyed last, which matches the order in TearDown.
    std::unique_ptr<CDialog> dialog;
    std::unique_ptr<TestButton> open;
    std::unique_ptr<TestButton> other;
};

TEST_F(IconButtonBehaviour, AttachmentMakesThePushButtonOwnerDrawn) {
    // The type is a number in the low bits and not a set of flags, so it is masked out before
    // comparing. WS_TABSTOP lies outside the mask and has to survive the change of type.
    EXPECT_EQ(open->GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_TRUE(open->GetStyle() & WS_TABSTOP);
    EXPECT_FALSE(open->IsCheckBoxMode());
    EXPECT_FALSE(open->IsDefault());
    EXPECT_TRUE(WaitFor([&] { return open->DrawCount() > 0; }));
}

TEST_F(IconButtonBehaviour, HoverStartsOnThePointerAndEndsWhenItLeaves) {
    // From a free place of the dialog first: a move to where the pointer
    // already is would be no move at all.
    QTest::mouseMove(dialog->GetWindow(), QPoint(2, 2));
    QTest::mouseMove(Item(ID_OPEN), Centre(ID_OPEN));
    ASSERT_TRUE(WaitFor([&] { return open->IsPointerOver(); }));
    // The count is taken after hover has been seen, so the wait below passes only if another paint
    // follows.
    const int draws = open->DrawCount();
    EXPECT_TRUE(WaitFor([&] { return open->DrawCount() > draws; })) << "repainted on entry";
    QTest::mouseMove(Item(ID_OPEN), Centre(ID_OPEN) + QPoint(1, 0));
    EXPECT_TRUE(open->IsPointerOver());

    // Onto the next button: the first loses hover by its leave notification,
    // the second gains it on its first move.
    QTest::mouseMove(Item(ID_OTHER), Centre(ID_OTHER));
    // Both conditions sit in one wait because the leave of the first button and the move over the
    // second are separate events.
    EXPECT_TRUE(WaitFor([&] { return !open->IsPointerOver() && other->IsPointerOver(); }));

    QTest::mouseMove(dialog->GetWindow(), QPoint(5, 5));
    EXPECT_TRUE(WaitFor([&] { return !other->IsPointerOver(); }));
}

// The three moves hit the same point; what differs is the held button and whether hover is already
// on. Held and not hovering gives no hover, not held starts it, held while hovering keeps it.
TEST_F(IconButtonBehaviour, APressThatBeganElsewhereDoesNotStartHover) {
    MoveOver(ID_OPEN, Qt::LeftButton);
    EXPECT_FALSE(open->IsPointerOver());
    MoveOver(ID_OPEN);
    EXPECT_TRUE(open->IsPointerOver());
    // Once hovering, a held button keeps it.
    MoveOver(ID_OPEN, Qt::LeftButton);
    EXPECT_TRUE(open->IsPointerOver());
}

// The handler takes a point relative to its own button, so the other button's centre is converted
// through screen coordinates. In template units that centre is at 120 + 25 = 145, which is 85 from
// the left edge of ID_OPEN at 60 and well outside its width of 50.
TEST_F(IconButtonBehaviour, AMoveReportedWhereAnotherWindowLiesClearsHover) {
    MoveOver(ID_OPEN);
    ASSERT_TRUE(open->IsPointerOver());
    // The window under the reported place is the other button.
    open->OnMouseMove(0,
                      Item(ID_OPEN)->mapFromGlobal(Item(ID_OTHER)->mapToGlobal(Centre(ID_OTHER))));
    EXPECT_FALSE(open->IsPointerOver());
}

// Four events that have to end hover, run one after another on the same button. Each round first
// enables the button and hovers it again, so no case can pass on the state left by the one before.
TEST_F(IconButtonBehaviour, HoverIsClearedByFocusLossCancelModeDeactivationAndDisabling) {
    struct Case {
        const char* event;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"focus lost",
         [&] {
             // The button must hold the focus first, or moving it to the edit would take nothing
             // away from the button.
             open->SetFocus();
             Item(ID_EDIT_AFTER)->setFocus();
         }},
        {"cancel mode", [&] { dialog->SendCancelMode(); }},
        {"deactivation", [&] { open->OnActivate(WA_INACTIVE, nullptr, false); }},
        {"disabled", [&] { open->EnableWindow(false); }},
    };
    for (const Case& c : cases) {
        open->EnableWindow(true);
        MoveOver(ID_OPEN);
        ASSERT_TRUE(open->IsPointerOver()) << c.event;
        c.run();
        EXPECT_FALSE(open->IsPointerOver()) << c.event;
    }
    // Activation does not clear it.
    open->EnableWindow(true);
    // The last case left the button disabled, so it was enabled again above; the move then
    // restores the hover that activation must leave alone.
    MoveOver(ID_OPEN);
    open->OnActivate(WA_ACTIVE, nullptr, false);
    EXPECT_TRUE(open->IsPointerOver());
}

TEST_F(IconButtonBehaviour, TheClassicLookDoesNotTrackThePointer) {
    open->m_bFlat = false;
    MoveOver(ID_OPEN);
    EXPECT_FALSE(open->IsPointerOver());
}

// Records the order of the button's and the parent's handling of a click.
class ClickRecorder : public TestButton {
public:
    std::vector<std::string>* log = nullptr;
    // The base handler runs first, so the entry records the focus as it stands after the button's
    // own handling of the click. `log` must be set before the first click, as it is used
    // unchecked.
    void OnClicked() override {
        TestButton::OnClicked();
        log->push_back(HasFocus() ? "button, focused" : "button, no focus");
    }
};

TEST_F(IconButtonBehaviour, AClickTakesTheFocusBeforeTheParentHandlerRuns) {
    std::vector<std::string> log;
    // The fixture's controller lets go of the item first, so that the recorder can be attached to
    // the same button.
    open.reset();
    auto recorder = std::make_unique<ClickRecorder>();
    recorder->log = &log;
    ASSERT_TRUE(recorder->SubclassDlgItem(ID_OPEN, dialog.get()));
    dialog->MapCommand(ID_OPEN, [&] {
        log.push_back(QApplication::focusWidget() == Item(ID_OPEN) ? "parent, focused"
                                                                   : "parent, no focus");
    });
    Item(ID_EDIT_BEFORE)->setFocus();
    // A click that does not move the focus by itself (as from the keyboard's
    // default button) still leaves the focus on the button.
    qobject_cast<QAbstractButton*>(Item(ID_OPEN))->click();
    // Two entries in this order show that the button handled the click before the parent did, and
    // that the focus had already moved by the button's own step. click() sends no mouse press, so
    // Qt's click-to-focus plays no part here.
    EXPECT_EQ(log, (std::vector<std::string>{"button, focused", "parent, focused"}));
    log.clear();
    // Puts the focus back on the edit, so the mouse click starts from the same state as the click
    // above.
    Item(ID_EDIT_BEFORE)->setFocus();
    QTest::mouseClick(Item(ID_OPEN), Qt::LeftButton, {}, Centre(ID_OPEN));
    EXPECT_EQ(log, (std::vector<std::string>{"button, focused", "parent, focused"}));
    recorder.reset();
}

// Both event sequences must count two clicks. In the second, the double-click event arrives while
// the button is already down from the press before it, so press, double click and release together
// count once: 1 + 1 = 2, not 3.
TEST_F(IconButtonBehaviour, ADoubleClickGivesTwoClicks) {
    int clicks = 0;
    dialog->MapCommand(ID_OPEN, [&] { ++clicks; });
    QWidget* button = Item(ID_OPEN);
    // As QTest delivers it: press, release, double click, release.
    QTest::mouseClick(button, Qt::LeftButton, {}, Centre(ID_OPEN));
    QTest::mouseDClick(button, Qt::LeftButton, {}, Centre(ID_OPEN));
    QTest::mouseRelease(button, Qt::LeftButton, {}, Centre(ID_OPEN));
    EXPECT_EQ(clicks, 2);
    // As a window system delivers it: the second press comes before the double click.
    clicks = 0;
    QTest::mouseClick(button, Qt::LeftButton, {}, Centre(ID_OPEN));
    QTest::mousePress(button, Qt::LeftButton, {}, Centre(ID_OPEN));
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, Centre(ID_OPEN),
                            button->mapToGlobal(Centre(ID_OPEN)), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(button, &doubleClick);
    QTest::mouseRelease(button, Qt::LeftButton, {}, Centre(ID_OPEN));
    EXPECT_EQ(clicks, 2);
}

// The default state follows the focus. Before Tab the button answers the dialog-code query as not
// default, with the focus as default, and after the next Tab as not default again while the
// neighbour takes over. Its style type stays owner-drawn, so the default state cannot be read from
// the style bits.
TEST_F(IconButtonBehaviour, TabMakesTheButtonTheDefaultAndTheDialogCodeSaysSo) {
    Item(ID_EDIT_BEFORE)->setFocus();
    ASSERT_TRUE(WaitFor([&] { return Item(ID_EDIT_BEFORE)->hasFocus(); }));
    EXPECT_EQ(QueryDlgCode(Item(ID_OPEN)), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([&] { return Item(ID_OPEN)->hasFocus(); }));
    EXPECT_TRUE(open->IsDefault());
    EXPECT_EQ(QueryDlgCode(Item(ID_OPEN)), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(open->GetStyle() & BS_TYPEMASK, BS_OWNERDRAW); // still owner-drawn
    EXPECT_EQ(dialog->GetDefaultButton(), Item(ID_OPEN));

    // The flat look shows only the focus colours: no frame, no focus rectangle.
    open->SetColor(CIconButton::ColorBackFocus, RGB(208, 208, 208), false);
    // Drawing into an image with a hand-made request makes the result depend on the given state,
    // ODS_FOCUS, and not on what the screen shows at that moment.
    QImage image(Item(ID_OPEN)->size(), QImage::Format_RGB32);
    CDrawItemRequest request{ODT_BUTTON,    ID_OPEN, ODA_DRAWENTIRE,       ODS_FOCUS,
                             Item(ID_OPEN), image,   Item(ID_OPEN)->rect()};
    open->DrawItem(request);
    // A frame would show at the corner point, and the two inner points look for marks drawn inside
    // the face. All three must have the plain focus background.
    for (const QPoint p : {QPoint(0, 0), QPoint(3, 3), QPoint(4, 4)})
        EXPECT_EQ(Pixel(image, p.x(), p.y()), RGB(208, 208, 208));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([&] { return Item(ID_OTHER)->hasFocus(); }));
    EXPECT_FALSE(open->IsDefault());
    EXPECT_TRUE(other->IsDefault());
    EXPECT_EQ(QueryDlgCode(Item(ID_OPEN)), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
}

TEST_F(IconButtonBehaviour, TheStyleMessageKeepsTheTypeOwnerDrawn) {
    // A row gives the style sent and the default flag before and after. The two push-button types
    // set or clear the flag, while the check-box type leaves it as it was, which is why that type
    // appears with both starting values. The last row adds a bit above the type, which must not
    // change the outcome.
    struct Case {
        DWORD style;
        bool defaultBefore;
        bool defaultAfter;
    };
    const Case cases[] = {
        {BS_DEFPUSHBUTTON, false, true},
        {BS_PUSHBUTTON, true, false},
        {BS_AUTOCHECKBOX, true, true},
        {BS_AUTOCHECKBOX, false, false},
        {0x10000u | BS_DEFPUSHBUTTON, false, true},
    };
    for (const Case& c : cases) {
        // The flag is written directly, so a row does not depend on the result of the row before
        // it.
        open->m_bIsDefault = c.defaultBefore;
        EXPECT_EQ(SendSetStyle(Item(ID_OPEN), c.style, true), 0);
        EXPECT_EQ(open->IsDefault(), c.defaultAfter) << c.style;
        EXPECT_EQ(open->GetStyle() & BS_TYPEMASK, BS_OWNERDRAW) << c.style;
    }
}

// The focus starts on the edit before the button, not on the button itself, and still has to move.
// With ID_OPEN disabled, the next tab stop in template order is ID_OTHER.
TEST_F(IconButtonBehaviour, DisablingHandsTheFocusToTheNextTabStop) {
    Item(ID_EDIT_BEFORE)->setFocus();
    ASSERT_TRUE(WaitFor([&] { return Item(ID_EDIT_BEFORE)->hasFocus(); }));
    open->EnableWindow(false);
    EXPECT_TRUE(WaitFor([&] { return Item(ID_OTHER)->hasFocus(); }));
}

TEST_F(IconButtonBehaviour, DisablingTheOnlyTabStopHandsTheFocusToTheDialog) {
    DialogTemplate t = ButtonTemplate();
    // The braces copy item 1 before the list is replaced, so the item survives the assignment.
    // What remains is a dialog whose one control is the open button.
    t.items = {t.items[1]};
    Build(t);
    open->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return Item(ID_OPEN)->hasFocus(); }));
    open->EnableWindow(false);
    EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == dialog->GetWindow(); }));
}

// Colours are set on several slots first, so the later comparison proves that they were thrown
// away and not merely left at their defaults.
TEST_F(IconButtonBehaviour, APaletteChangeResetsTheColoursAndDropsTheCapturedBackground) {
    open->SetColor(CIconButton::ColorBackOut, RGB(208, 100, 208), true);
    open->SetColor(CIconButton::ColorBackFocus, RGB(208, 208, 208), true);
    open->OffsetColor(CIconButton::ColorBackIn, 10, true);
    open->m_bTransparent = true;
    open->UpdateWindow();
    ASSERT_TRUE(open->m_dcBackground.HasContext());
    // A mark in the captured pixels shows whether they are captured again.
    open->m_dcBackground.SetPixel(0, 0, RGB(1, 255, 1));

    // The palette belongs to the whole process, so it is saved here and put back at the end for
    // the tests that follow.
    const QPalette saved = QApplication::palette();
    const int elements[] = {COLOR_BTNFACE, COLOR_BTNTEXT};
    const COLORREF values[] = {RGB(1, 2, 3), RGB(4, 5, 6)};
    ASSERT_TRUE(SetSysColors(2, elements, values));
    EXPECT_TRUE(WaitFor([&] { return open->GetColor(0) == RGB(1, 2, 3); }));
    // Even slots are backgrounds and take the button face, odd slots are text colours and take the
    // button text: slot 4 becomes RGB(1, 2, 3) and slot 5 becomes RGB(4, 5, 6).
    for (BYTE slot = 0; slot < 6; ++slot)
        EXPECT_EQ(open->GetColor(slot), slot % 2 ? RGB(4, 5, 6) : RGB(1, 2, 3)) << int(slot);
    open->UpdateWindow(); // the transparent look captures the parent afresh
    ASSERT_TRUE(open->m_dcBackground.HasContext());
    EXPECT_NE(open->m_dcBackground.GetPixel(0, 0), RGB(1, 255, 1));
    EXPECT_EQ(other->GetColor(CIconButton::ColorBackOut), RGB(1, 2, 3));
    QApplication::setPalette(saved);
    EXPECT_TRUE(WaitFor([&] { return open->GetColor(0) == GetSysColor(COLOR_BTNFACE); }));
}

// The background slots get the same colour, so the face looks alike in whichever state the button
// paints. The first repaint lays that colour down and the second one finds it on entry; had
// anything erased the button in between, the entry pixel would differ.
TEST_F(IconButtonBehaviour, TheColourRequestLetsNothingEraseTheButtonBeforeItPaints) {
    const COLORREF face = RGB(1, 2, 3);
    for (const BYTE slot :
         {CIconButton::ColorBackIn, CIconButton::ColorBackOut, CIconButton::ColorBackFocus})
        open->SetColor(slot, face, false);
    Item(ID_OPEN)->repaint();
    Item(ID_OPEN)->repaint();
    // Guards the test itself: if the window colour equalled the face, an erased button could not
    // be told from an untouched one.
    ASSERT_NE(FromQColor(Item(ID_OPEN)->palette().color(QPalette::Window)), face);
    EXPECT_EQ(RgbToColor(open->EntryPixel()), face) << "the last paint is still there";
}

// For a plain push button the check query answers 0, and setting the check must not change that.
TEST_F(IconButtonBehaviour, CheckMessagesWorkOnlyInCheckBoxMode) {
    EXPECT_EQ(QueryCheck(Item(ID_OPEN)), 0);
    SendCheck(Item(ID_OPEN), 1);
    EXPECT_EQ(QueryCheck(Item(ID_OPEN)), 0);
}

struct TypeCase {
    DWORD type;
    bool checkBoxMode;
    bool isDefault;
};

class IconButtonTypes : public IconButtonBehaviour, public ::testing::WithParamInterface<TypeCase> {
protected:
    // Replaces the base SetUp instead of extending it, so the dialog is built once, with the type
    // under test.
    void SetUp() override { Build(ButtonTemplate(GetParam().type)); }
};

TEST_P(IconButtonTypes, TheTemplateTypeSelectsCheckBoxModeOrDefault) {
    const TypeCase& c = GetParam();
    EXPECT_EQ(open->IsCheckBoxMode(), c.checkBoxMode);
    EXPECT_EQ(open->IsDefault(), c.isDefault);
    EXPECT_EQ(open->GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    if (!c.checkBoxMode)
        return;
    // BM_SETCHECK: 1 and 2 check, anything else unchecks.
    for (const auto& [check, expected] : {std::pair{1, 1}, {0, 0}, {2, 1}, {3, 0}}) {
        // The order makes the values tell: 2 has just checked the button when 3 arrives, so the 0
        // expected for 3 proves an uncheck and not an ignored message. The loop ends unchecked,
        // which is why the first click below must give 1.
        SendCheck(Item(ID_OPEN), check);
        EXPECT_EQ(QueryCheck(Item(ID_OPEN)), expected) << check;
    }
    auto* button = qobject_cast<QAbstractButton*>(Item(ID_OPEN));
    if (button == nullptr)
        return; // a group box takes no clicks
    button->click();
    EXPECT_EQ(open->IsChecked(), 1);
    EXPECT_TRUE(open->HasFocus());
    button->click();
    EXPECT_EQ(open->IsChecked(), 0);
}

// In this list check-box mode is expected where the bit of value 2 is set in the type, as in 2, 3,
// 6, 7, 10 and 11, and type 1 alone starts as the default button.
INSTANTIATE_TEST_SUITE_P(TemplateTypes, IconButtonTypes,
                         ::testing::Values(TypeCase{0, false, false}, TypeCase{1, false, true},
                                           TypeCase{2, true, false}, TypeCase{3, true, false},
                                           TypeCase{4, false, false}, TypeCase{5, false, false},
                                           TypeCase{6, true, false}, TypeCase{7, true, false},
                                           TypeCase{9, false, false}, TypeCase{10, true, false},
                                           TypeCase{11, true, false}),
                         [](const ::testing::TestParamInfo<TypeCase>& info) {
                             // gtest accepts only letters, digits and underscores in these names
                             // and needs them unique, so the type number serves as the suffix.
                             return "type" + std::to_string(info.param.type);
                         });

// The move is delivered at once, but the tooltip window appears only when the event loop runs,
// hence the wait.
TEST_F(IconButtonBehaviour, TheToolTipIsMadeOnTheFirstQueuedMessageAndStaysInactive) {
    EXPECT_EQ(open->m_toolTip.GetSafeHwnd(), nullptr);
    MoveOver(ID_OPEN);
    ASSERT_TRUE(WaitFor([&] { return open->m_toolTip.GetSafeHwnd() != nullptr; }));
    EXPECT_FALSE(open->m_toolTip.IsActive());
    EXPECT_EQ(open->m_toolTip.GetMaxTipWidth(), 400);
    EXPECT_EQ(open->m_toolTip.GetStyle(), WS_POPUP);
    EXPECT_FALSE(open->m_toolTip.GetSafeHwnd()->isVisible());
    // QPointer turns null when its widget is destroyed. Checking it right after the reset, with no
    // event loop in between, proves that the tooltip goes together with the button and is not left
    // for a deferred delete.
    const QPointer<QWidget> tip = open->m_toolTip.GetSafeHwnd();
    open.reset();
    EXPECT_TRUE(tip.isNull());
}

TEST_F(IconButtonBehaviour, TheButtonsCursorIsShownOverIt) {
    // False means the button set no cursor and leaves the choice to the default handling. Once a
    // cursor handle is present, the same call returns true and the widget carries a cursor of the
    // icon's size.
    EXPECT_FALSE(open->OnSetCursor(Item(ID_OPEN), HTCLIENT, WM_MOUSEMOVE));
    QImage pixels(16, 16, QImage::Format_ARGB32);
    pixels.fill(0xFF000000u);
    open->m_hCursor = CreateIconFromImage(pixels);
    EXPECT_TRUE(open->OnSetCursor(Item(ID_OPEN), HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(Item(ID_OPEN)->cursor().pixmap().size(), QSize(16, 16));
}

TEST_F(IconButtonBehaviour, DestructionReleasesEverythingTheButtonHeld) {
    // The baselines are taken with the button already attached, so the later comparisons cover
    // what the test adds from here on.
    const int icons = LiveIconCount(), bitmaps = LiveBitmapCount();
    const int surfaces = LiveSurfaceCount();
    open->SetIcon(129, CIconButton::OutIconGrey);
    open->m_hCursor = SolidIcon(0xFF00FF00u, 16);
    open->m_bTransparent = true;
    open->UpdateWindow();
    MoveOver(ID_OPEN);
    ASSERT_TRUE(WaitFor([&] { return open->m_toolTip.GetSafeHwnd() != nullptr; }));
    const QPointer<QWidget> tip = open->m_toolTip.GetSafeHwnd();
    // One of the three new icons is the cursor made above, which leaves two for the SetIcon call.
    EXPECT_EQ(LiveIconCount(), icons + 3);
    EXPECT_GT(LiveSurfaceCount(), surfaces);
    open.reset();
    EXPECT_EQ(LiveIconCount(), icons);
    EXPECT_EQ(LiveBitmapCount(), bitmaps);
    EXPECT_EQ(LiveSurfaceCount(), surfaces);
    EXPECT_TRUE(tip.isNull());
    // The dialog and its widget outlive the controller, so the widget must no longer lead to the
    // destroyed object.
    EXPECT_EQ(AttachedController(Item(ID_OPEN)), nullptr);
}

} // namespace
