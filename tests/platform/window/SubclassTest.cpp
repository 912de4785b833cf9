/*
 * Checks controllers that attach to an existing control of a dialog and take over its painting,
 * input and notifications. CSpyButton overrides the handlers and notes what each was given;
 * CSpyDialog attaches one to a button in OnInitDialog, and the SubclassTest fixture creates and
 * shows that dialog for each of its tests. The tests then send Qt events or call the dialog, and
 * read the spy's fields. The order of click notifications goes through a shared log, in which the
 * controller and the parent dialog each leave an entry.
 */
#include "DialogTestSupport.h"

#include "platform/window/CButton.h"
#include "platform/window/CDataExchange.h"
#include "platform/window/CStatic.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {
// Points at the running fixture's m_log. While it is null Log() does nothing, so a CSpyButton also
// works in tests without the fixture.
std::vector<std::string>* g_log = nullptr;
void Log(const std::string& entry) {
    if (g_log)
        g_log->push_back(entry);
}

// Sees every event of its button, and paints it itself once owner-drawn.
class CSpyButton : public CButton {
public:
    void PreSubclassWindow() override {
        // The type bits are read before the next line replaces them, or the original type would be
        // lost.
        m_originalType = GetStyle() & BS_TYPEMASK;
        ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    }
    void DrawItem(CDrawItemRequest& request) override {
        ++m_draws;
        m_lastState = request.itemState;
        m_lastId = request.CtlID;
        m_lastRect = request.rcItem;
        m_imageSize = request.image.size();
        // Read before the fill below, so it shows what the colour request left in the image and
        // not this paint.
        m_atEntry = request.image.pixelColor(0, 0);
        request.image.fill(QColor(10, 200, 30));
    }
    Brush OnCtlColor() override {
        ++m_colorRequests;
        // An empty m_answer leaves the choice to the base class; the null brush is an answer of
        // its own and is passed on.
        return m_answer ? *m_answer : CButton::OnCtlColor();
    }
    void OnMouseMove(UINT flags, const QPoint& point) override {
        m_moves.push_back({flags, point});
        // One request yields one leave notification, so it is renewed on each move.
        TrackMouseLeave();
    }
    void OnMouseLeave() override { ++m_leaves; }
    void OnKillFocus(QWidget* newFocus) override { m_killFocusTo = newFocus; }
    void OnCancelMode() override { ++m_cancelModes; }
    void OnActivate(UINT state, QWidget*, bool) override { m_activations.push_back(state); }
    void OnEnable(bool enable) override { m_enables.push_back(enable); }
    bool OnSetCursor(QWidget*, UINT hitTest, UINT message) override {
        ++m_setCursors;
        EXPECT_EQ(hitTest, HTCLIENT);
        EXPECT_EQ(message, WM_MOUSEMOVE);
        SetCursor(QCursor(Qt::PointingHandCursor));
        return true;
    }
    // Default-button style changes keep the control owner-drawn.
    LRESULT OnSetStyle(DWORD style, bool redraw) override {
        // OR can only add bits, so those to be dropped are masked out first, and then the
        // owner-draw type is put back.
        return CButton::OnSetStyle((style & ~0x14u) | BS_OWNERDRAW, redraw);
    }
    UINT OnGetDlgCode() override {
        ++m_dlgCodes;
        // The added code makes the dialog manager take this owner-drawn control for a push button,
        // so that it can become the default button on focus.
        return CButton::OnGetDlgCode() | DLGC_UNDEFPUSHBUTTON;
    }
    // The check state is kept here as a plain yes or no: BST_INDETERMINATE is stored as true and
    // reads back as 1, while a value such as 3 clears it.
    LRESULT OnSetCheck(int check) override {
        m_bChecked = check == BST_CHECKED || check == BST_INDETERMINATE;
        return 0;
    }
    int OnGetCheck() override { return m_bChecked ? 1 : 0; }
    void OnClicked() override {
        // Logged before the throw, so the log shows the call even when the click fails.
        Log("controller");
        if (m_bThrow)
            throw std::runtime_error("click failed");
    }
    void OnSysColorChange() override { ++m_colorChanges; }

    DWORD m_originalType = 0xFF;
    int m_draws = 0;
    UINT m_lastState = 0;
    int m_lastId = 0;
    QRect m_lastRect;
    QSize m_imageSize;
    QColor m_atEntry;
    int m_colorRequests = 0;
    std::optional<Brush> m_answer; // none: the default handling
    std::vector<std::pair<UINT, QPoint>> m_moves;
    int m_leaves = 0;
    QWidget* m_killFocusTo = nullptr;
    int m_cancelModes = 0;
    std::vector<UINT> m_activations;
    std::vector<bool> m_enables;
    int m_setCursors = 0;
    int m_dlgCodes = 0;
    bool m_bChecked = false;
    bool m_bThrow = false;
    int m_colorChanges = 0;
};

// Its command handler logs "parent" beside the button's "controller", so the log shows who was
// told first.
class CSpyDialog : public CDialog {
public:
    CSpyDialog() : CDialog(TestTemplate()) {
        MapCommand(ID_BUTTON_1, [] { Log("parent"); });
    }
    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        m_button.SubclassDlgItem(ID_BUTTON_1, this);
        return true;
    }
    CSpyButton m_button;
};

// Delivers the event directly and returns once it is handled, so callers can check at once. The
// buttons argument is the state after the event: releasing the left button passes Qt::NoButton.
void Send(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapTo(widget->window(), at)),
                      QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class SubclassTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before Create(), so that handlers running during creation can already log. A failed
        // ASSERT in SetUp keeps the test body from running.
        g_log = &m_log;
        ASSERT_TRUE(m_dialog.Create());
        ASSERT_TRUE(ShowActive(m_dialog));
        m_widget = m_dialog.GetDlgItem(ID_BUTTON_1);
    }
    // Cleared while m_log still exists, so that a late Log() cannot write to a destroyed vector.
    void TearDown() override { g_log = nullptr; }
    std::vector<std::string> m_log;
    CSpyDialog m_dialog;
    QWidget* m_widget = nullptr;
};
} // namespace

TEST_F(SubclassTest, AttachmentReadsAndChangesTheTypeBits) {
    CSpyButton& spy = m_dialog.m_button;
    EXPECT_EQ(spy.m_originalType, BS_PUSHBUTTON);
    EXPECT_EQ(spy.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(spy.GetDlgCtrlID(), ID_BUTTON_1);
    EXPECT_EQ(spy.GetWindowText(), QStringLiteral("读地址"));
    EXPECT_EQ(spy.GetClientRect(), QRect(0, 0, 65, 23));
    EXPECT_EQ(spy.GetParentDialog(), &m_dialog);
    CSpyButton second;
    EXPECT_FALSE(second.SubclassDlgItem(ID_BUTTON_1, &m_dialog)) << "one controller a control";
    EXPECT_FALSE(second.SubclassDlgItem(4711, &m_dialog));
}

TEST_F(SubclassTest, OwnerDrawnControlIsPaintedOnlyByItsController) {
    CSpyButton& spy = m_dialog.m_button;
    const QImage shown = m_widget->grab().toImage();
    EXPECT_GE(spy.m_draws, 1);
    EXPECT_EQ(spy.m_lastId, ID_BUTTON_1);
    EXPECT_EQ(spy.m_imageSize, m_widget->size());
    EXPECT_EQ(spy.m_lastRect, QRect(0, 0, 65, 23));
    // The client area is 65 by 23, so (64, 22) is its last pixel: two opposite corners and the
    // middle must carry the controller's colour.
    for (const QPoint p : {QPoint(0, 0), QPoint(32, 11), QPoint(64, 22)})
        EXPECT_EQ(shown.pixelColor(p), QColor(10, 200, 30)) << p.x() << "," << p.y();

    struct Case {
        std::function<void()> arrange;
        UINT state;
    };
    auto* button = qobject_cast<QPushButton*>(m_widget);
    // The rows build on each other and must keep their order: the third adds the pressed state to
    // the focus gained in the second, and disabling the button in the fourth takes the focus away,
    // which leaves ODS_DISABLED alone.
    const Case cases[] = {
        {[&] { m_dialog.GotoDlgCtrl(m_dialog.GetDlgItem(ID_NAME)); }, 0},
        {[&] { spy.SetFocus(); }, ODS_FOCUS},
        {[&] { button->setDown(true); }, ODS_SELECTED | ODS_FOCUS},
        {[&] {
             button->setDown(false);
             spy.EnableWindow(false);
         },
         ODS_DISABLED},
    };
    for (const Case& c : cases) {
        c.arrange();
        const int before = spy.m_draws;
        // repaint() paints before it returns, unlike update(), so the counter can be checked
        // without a wait.
        m_widget->repaint();
        EXPECT_GT(spy.m_draws, before);
        EXPECT_EQ(spy.m_lastState, c.state);
    }
}

TEST_F(SubclassTest, TheColourRequestErasesTheBackBufferBeforeEachDrawItem) {
    CSpyButton& spy = m_dialog.m_button;
    struct Case {
        const char* name;
        std::optional<Brush> answer;
        QColor atEntry;
    };
    const QColor window = m_widget->palette().color(QPalette::Window);
    // The order matters: the null brush erases nothing, so the third row finds the (10, 200, 30)
    // that DrawItem filled in during the second.
    const Case cases[] = {
        {"default handling: the window colour", std::nullopt, window},
        {"a solid brush", Brush::Solid(RGB(200, 0, 0)), QColor(200, 0, 0)},
        {"the null brush: the last paint stays", GetStockBrush(NULL_BRUSH), QColor(10, 200, 30)},
    };
    for (const Case& c : cases) {
        spy.m_answer = c.answer;
        const int before = spy.m_colorRequests;
        m_widget->repaint();
        EXPECT_EQ(spy.m_colorRequests, before + 1) << c.name;
        EXPECT_EQ(spy.m_atEntry, c.atEntry) << c.name;
    }
}

TEST_F(SubclassTest, MouseCursorLeaveFocusAndStateEvents) {
    CSpyButton& spy = m_dialog.m_button;
    Send(m_widget, QEvent::MouseMove, QPoint(5, 6), Qt::NoButton, Qt::NoButton);
    Send(m_widget, QEvent::MouseMove, QPoint(7, 8), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(spy.m_moves.size(), 2u);
    EXPECT_EQ(spy.m_moves[0], (std::pair<UINT, QPoint>{0, QPoint(5, 6)}));
    EXPECT_EQ(spy.m_moves[1].first, MK_LBUTTON);
    EXPECT_GE(spy.m_setCursors, 2);
    EXPECT_EQ(m_widget->cursor().shape(), Qt::PointingHandCursor);

    // The leave notification comes once per request.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_widget, &leave);
    QApplication::sendEvent(m_widget, &leave);
    // Both moves asked for a leave notification, yet the requests do not add up: the first event
    // uses the request and the second finds none.
    EXPECT_EQ(spy.m_leaves, 1);

    spy.SetFocus();
    QWidget* edit = m_dialog.GetDlgItem(ID_NAME);
    edit->setFocus();
    EXPECT_EQ(spy.m_killFocusTo, edit);

    m_dialog.SendCancelMode();
    QEvent blocked(QEvent::WindowBlocked);
    QApplication::sendEvent(m_dialog.GetWindow(), &blocked);
    // One comes from the direct call and one from the window being blocked, as it is by a modal
    // dialog.
    EXPECT_EQ(spy.m_cancelModes, 2);

    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(m_widget, &deactivate);
    ASSERT_FALSE(spy.m_activations.empty());
    // Only the last entry is checked, so activations noted while the window was shown do not
    // matter.
    EXPECT_EQ(spy.m_activations.back(), WA_INACTIVE);

    m_dialog.EnableDlgItem(ID_BUTTON_1, false);
    m_dialog.EnableDlgItem(ID_BUTTON_1, true);
    EXPECT_EQ(spy.m_enables, (std::vector<bool>{false, true}));

    const QPalette saved = QApplication::palette();
    QPalette changed = saved;
    changed.setColor(QPalette::Button, QColor(1, 2, 3));
    QApplication::setPalette(changed);
    // The change arrives through the event loop, hence the wait. Restoring the palette counts as
    // the second change, and it is needed because the palette belongs to the whole application and
    // would carry over into later tests.
    EXPECT_TRUE(WaitFor([&] { return spy.m_colorChanges == 1; }));
    QApplication::setPalette(saved);
    EXPECT_TRUE(WaitFor([&] { return spy.m_colorChanges == 2; }));
}

TEST_F(SubclassTest, ClickReachesTheControllerBeforeTheParent) {
    QTest::mouseClick(m_widget, Qt::LeftButton);
    EXPECT_EQ(m_log, (std::vector<std::string>{"controller", "parent"}));
    EXPECT_EQ(QApplication::focusWidget(), m_widget);

    // A fast second click is a press again: two clicks, two notifications.
    // First as the widget layer delivers it (down, up, double click, up) ...
    m_log.clear();
    const QPoint at(10, 10);
    Send(m_widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Send(m_widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    Send(m_widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    Send(m_widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(m_log, (std::vector<std::string>{"controller", "parent", "controller", "parent"}));
    // ... then as the window system does (down, up, down, double click, up).
    m_log.clear();
    Send(m_widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Send(m_widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    Send(m_widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // This double click follows a press with no release in between, so it must not count as a
    // further click: the five events still make two.
    Send(m_widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    Send(m_widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(m_log, (std::vector<std::string>{"controller", "parent", "controller", "parent"}));
    // And through the test library's own double click.
    m_log.clear();
    QTest::mouseClick(m_widget, Qt::LeftButton);
    QTest::mouseDClick(m_widget, Qt::LeftButton);
    QTest::mouseRelease(m_widget, Qt::LeftButton);
    EXPECT_EQ(m_log.size(), 4u);
}

TEST_F(SubclassTest, ErrorInTheControllersClickIsReportedAndEndsTheNotification) {
    CRecordedBoxes boxes;
    m_dialog.m_button.m_bThrow = true;
    QTest::mouseClick(m_widget, Qt::LeftButton);
    // The exception stops the notification before the parent's handler, so "parent" is missing,
    // and the error is reported in a box.
    EXPECT_EQ(m_log, std::vector<std::string>{"controller"});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("click failed"));
}

TEST_F(SubclassTest, CheckMessagesHitTestAndTabNeighbours) {
    CSpyButton& spy = m_dialog.m_button;
    m_dialog.CheckDlgButton(ID_BUTTON_1, BST_INDETERMINATE);
    EXPECT_TRUE(spy.m_bChecked);
    EXPECT_EQ(m_dialog.IsDlgButtonChecked(ID_BUTTON_1), 1);
    spy.SetCheck(3);
    EXPECT_EQ(spy.GetCheck(), 0);

    EXPECT_EQ(CWndController::WindowFromPoint(spy.ClientToScreen(QPoint(30, 10))), m_widget);
    EXPECT_NE(CWndController::WindowFromPoint(spy.ClientToScreen(QPoint(-3, -3))), m_widget);
    EXPECT_EQ(spy.GetWindowRect().topLeft(), spy.ClientToScreen(QPoint(0, 0)));
    EXPECT_EQ(CWndController::GetActiveWindow(), m_dialog.GetWindow());
    EXPECT_EQ(m_dialog.GetNextDlgTabItem(m_widget), m_dialog.GetDlgItem(ID_BUTTON_2));
    // The dialog manager asks the controller whether the control is a push button.
    const int codesBefore = spy.m_dlgCodes;
    spy.SetFocus();
    EXPECT_GT(spy.m_dlgCodes, codesBefore);
    EXPECT_EQ(m_dialog.GetDefaultButton(), m_widget);
}

namespace {
// A static that paints itself, as a clock display does.
class CPaintingStatic : public CStatic {
public:
    bool OnPaint(QPainter& painter) override {
        ++m_paints;
        painter.fillRect(GetClientRect(), QColor(250, 200, 100));
        return true;
    }
    int m_paints = 0;
};
} // namespace

TEST(StaticPaint, AHiddenStaticIsFirstPaintedWhenShown) {
    CDialog dialog(TestTemplate());
    ASSERT_TRUE(dialog.Create());
    CPaintingStatic clock;
    ASSERT_TRUE(clock.SubclassDlgItem(ID_CLOCK, &dialog));
    ASSERT_TRUE(ShowActive(dialog));
    // Runs the event loop for a while, so that a paint sent to the hidden control would be
    // counted.
    QTest::qWait(50);
    EXPECT_EQ(clock.m_paints, 0) << "a hidden control is never painted";
    clock.ShowWindow(true);
    ASSERT_TRUE(WaitFor([&] { return clock.m_paints > 0; }));
    const QImage shown = clock.GetWidget()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(250, 200, 100));
}

TEST(ControllerLifetime, DetachesWhenEitherSideGoes) {
    CDialog dialog(TestTemplate());
    ASSERT_TRUE(dialog.Create());
    {
        // This controller goes out of scope while its control lives on, which must free the
        // control for another one.
        CSpyButton spy;
        ASSERT_TRUE(spy.SubclassDlgItem(ID_BUTTON_2, &dialog));
    }
    CSpyButton again;
    EXPECT_TRUE(again.SubclassDlgItem(ID_BUTTON_2, &dialog)) << "free again once the first went";
    // The other order: the control goes first and the controller outlives it, so it has to let go
    // of the widget by itself.
    dialog.DestroyWindow();
    EXPECT_FALSE(again.IsAttached());
}
