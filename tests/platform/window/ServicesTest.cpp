/*
 * Exercises the dialog layer's message boxes, its timers and its system menu, mostly through a
 * dialog that records what reaches its handlers. Tests that only need to know which boxes were
 * raised read them from a recorder, while those that need the production box run it for real and
 * let a timer answer it from inside the box's nested event loop. The timer tests wait on the
 * recorded ticks, and most second-timer tests also drive a stepped clock by hand, so the exact
 * wake-up times can be checked. An installed answerer is shared by the whole process, so a test
 * that replaces it puts the previous one back.
 */
#include "DialogTestSupport.h"
#include "platform/window/HandlerBoundary.h"
#include "tests/support/SteppedWallClock.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(MessageBox, CaptionsAndIcons) {
    CRecordedBoxes boxes;
    AfxMessageBox(QStringLiteral("请先打开串口！"));
    ShowMessageBox(QStringLiteral("保存成功!"), QStringLiteral("提示"), MessageIcon::Information);
    ReportError(std::runtime_error("端口不存在"));
    RunHandler([] { throw std::runtime_error("handler failed"); });
    // An assertion rather than an expectation, because the checks below index entries 0 to 3 and
    // must not run on a shorter list.
    ASSERT_EQ(boxes.Boxes().size(), 4u);
    // No caption: the executable's file name without its extension.
    EXPECT_EQ(ApplicationName(), QStringLiteral("platform_window_tests"));
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("platform_window_tests"));
    EXPECT_EQ(boxes.Boxes()[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(boxes.Boxes()[1].caption, QStringLiteral("提示"));
    EXPECT_EQ(boxes.Boxes()[1].icon, MessageIcon::Information);
    EXPECT_EQ(boxes.Boxes()[2].text, QStringLiteral("端口不存在"));
    EXPECT_EQ(boxes.Boxes()[2].caption, ApplicationName());
    EXPECT_EQ(boxes.Boxes()[3].text, QStringLiteral("handler failed"));
}

TEST(MessageBox, AProductionQuestionOffersYesAndNoWithNoForEnterAndEscape) {
    struct Case {
        const char* what;
        std::function<void(QMessageBox&)> answer;
        int expected;
    };
    const auto press = [](Qt::Key key) {
        // The key is captured by value because the returned function runs long after this call's
        // parameter is gone.
        return [key](QMessageBox& box) { QTest::keyClick(&box, key); };
    };
    const Case cases[] = {
        {"Enter", press(Qt::Key_Return), IDNO},
        {"Escape", press(Qt::Key_Escape), IDNO},
        {"Y", press(Qt::Key_Y), IDYES},
        {"a click on yes", [](QMessageBox& box) { box.buttons().front()->click(); }, IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList buttons;
        QString defaultText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Answered from the box's own event loop, as the operator would.
        QTimer poll;
        // Captures by reference are sound here: the locals are declared before the timer and so
        // outlive it, and each case gets a timer of its own.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A timeout can come before the box is on screen; returning leaves the timer running,
            // so the next one 5 ms later tries again.
            if (!box || !box->isVisible())
                return;
            // Stopped before answering, so that no later timeout lists the buttons twice or
            // answers a second time.
            poll.stop();
            // Everything is read before the answer, since the answer closes the box.
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            icon = box->icon();
            c.answer(*box);
        });
        // Must start before the question is asked: the call below blocks until the box is
        // answered.
        poll.start(5);
        EXPECT_EQ(AfxQuestionBox(QStringLiteral("确定要退出吗？")), c.expected);
        EXPECT_EQ(buttons, QStringList({QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")}));
        EXPECT_EQ(defaultText, QStringLiteral("否(&N)"));
        EXPECT_EQ(icon, QMessageBox::Question);
    }
}

namespace {
// Records each tick and system command in order of arrival. Id 7 can close an open message box and
// id 9 throws; other ids are just recorded.
class CTickingDialog : public CDialog {
public:
    CTickingDialog() : CDialog(TestTemplate()) {}
    void OnTimer(int id) override {
        m_ticks.push_back(id);
        // The count includes the present tick and those of other ids. It stays true from the third
        // tick on, so if no box is open at that moment a later tick closes it.
        if (id == 7 && m_bCloseBoxAfterTicks && m_ticks.size() >= 3) {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                m_boxText = box->text();
                m_boxCaption = box->windowTitle();
                m_boxIcon = box->icon();
                box->accept();
            }
        }
        if (id == 9)
            throw std::runtime_error("tick failed");
    }
    void OnSysCommand(UINT id) override {
        m_sysCommands.push_back(id);
        // Passing the command on keeps the default behaviour; the close test depends on it to end
        // the dialog with IDCANCEL.
        CDialog::OnSysCommand(id);
    }
    bool m_bCloseBoxAfterTicks = false;
    std::vector<int> m_ticks;
    std::vector<UINT> m_sysCommands;
    QString m_boxText, m_boxCaption;
    QMessageBox::Icon m_boxIcon = QMessageBox::NoIcon;
};
} // namespace

TEST(Timers, TickByIdAndStopWhenKilled) {
    CTickingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.SetTimer(1, 10);
    dialog.SetTimer(3, 20);
    ASSERT_TRUE(
        WaitFor([&] { return std::count(dialog.m_ticks.begin(), dialog.m_ticks.end(), 3) >= 2; }));
    EXPECT_GE(std::count(dialog.m_ticks.begin(), dialog.m_ticks.end(), 1), 2);
    dialog.KillTimer(3);
    EXPECT_FALSE(dialog.IsTimerRunning(3));
    EXPECT_TRUE(dialog.IsTimerRunning(1));
    // Counted after the kill, with no event processing in between, so any later tick of timer 3
    // would show as a difference.
    const auto threes = std::count(dialog.m_ticks.begin(), dialog.m_ticks.end(), 3);
    // Timer 1 alone has to fill the list. With about six ticks so far, some fifteen more take
    // around 150 ms, in which a live 20 ms timer would tick about seven times.
    ASSERT_TRUE(WaitFor([&] { return dialog.m_ticks.size() > 20; }));
    EXPECT_EQ(std::count(dialog.m_ticks.begin(), dialog.m_ticks.end(), 3), threes);
}

TEST(Timers, KeepTickingWhileAProductionMessageBoxIsOpen) {
    // With an empty answerer the production box opens and runs its own loop instead of being
    // answered by a function.
    const MessageBoxAnswerer previous = SetMessageBoxAnswerer({});
    CTickingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.m_bCloseBoxAfterTicks = true;
    dialog.SetTimer(7, 10);
    // Returns only when a tick, run by the box's own nested loop, closes it.
    EXPECT_EQ(AfxMessageBox(QStringLiteral("校验错误")), IDOK);
    SetMessageBoxAnswerer(previous);
    EXPECT_GE(dialog.m_ticks.size(), 3u);
    EXPECT_EQ(dialog.m_boxText, QStringLiteral("校验错误"));
    EXPECT_EQ(dialog.m_boxCaption, ApplicationName());
    EXPECT_EQ(dialog.m_boxIcon, QMessageBox::Warning);
}

TEST(Timers, AnErrorInATickIsReportedAndTheTimerGoesOn) {
    CRecordedBoxes boxes;
    CTickingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.SetTimer(9, 5);
    // Every tick of timer 9 throws, so a second box proves that the timer outlived the first
    // error.
    ASSERT_TRUE(WaitFor([&] { return boxes.Boxes().size() >= 2; }));
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("tick failed"));
}

namespace {
// 2023-11-14 22:13:20.250 UTC.
constexpr qint64 SOME_TIME = 1700000000250;

class CSecondDialog : public CTickingDialog {
public:
    explicit CSecondDialog(qint64 now) {
        auto clock = std::make_unique<CSteppedWallClock>(now);
        // The handle has to be taken before the move below, which leaves the local pointer null.
        // Through it a test steps the clock that the dialog now owns.
        m_clock = clock->GetHandle();
        SetWallClock(std::move(clock));
    }
    void OnTimer(int id) override {
        // Stored before the base class records the id, so both lists grow together and their last
        // entries belong to the same tick.
        m_tickTimes.push_back(WallClockMSecs());
        CTickingDialog::OnTimer(id);
    }
    CSteppedWallClock::Handle m_clock;
    std::vector<qint64> m_tickTimes;
};
} // namespace

// A second timer ticks at once, then only when the second changes, and at
// once when the clock is set, forward or back; armed each time for the next
// whole second and for nothing in between.
TEST(SecondTimer, TicksAtEachNewSecondAndAtOnceWhenTheClockIsSet) {
    CSecondDialog dialog(SOME_TIME);
    ASSERT_TRUE(dialog.Create());
    dialog.SetSecondTimer(5);
    // No event loop has run yet, so this first tick came from within SetSecondTimer.
    EXPECT_EQ(dialog.m_ticks, std::vector<int>{5});
    EXPECT_TRUE(dialog.IsTimerRunning(5));
    // From ...000250 the next whole second is ...001000, 750 ms ahead.
    EXPECT_EQ(dialog.m_clock->armed, 1700000001000);

    // Reaches ...000999, the last millisecond of the same second; the step of 1 below crosses into
    // the next.
    CSteppedWallClock::Advance(dialog.m_clock, 749);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.m_ticks.size(), 1u) << "still the same second";
    CSteppedWallClock::Advance(dialog.m_clock, 1);
    ASSERT_TRUE(WaitFor([&] { return dialog.m_ticks.size() == 2; }));
    EXPECT_EQ(dialog.m_clock->armed, 1700000002000);

    // 10,817 seconds and 300 ms on gives 1700010817550, so the next wake-up is due at
    // 1700010818000.
    const qint64 later = SOME_TIME + (3 * 3600 + 17) * 1000 + 300; // mid-second
    CSteppedWallClock::Set(dialog.m_clock, later);
    ASSERT_TRUE(WaitFor([&] { return dialog.m_ticks.size() == 3; }));
    EXPECT_EQ(dialog.m_tickTimes.back(), later);
    EXPECT_EQ(dialog.m_clock->armed, 1700010818000);
    // One day back gives 1699913600250, hence the wake-up at 1699913601000, earlier than the one
    // armed before.
    const qint64 before = SOME_TIME - 86400000;
    CSteppedWallClock::Set(dialog.m_clock, before);
    ASSERT_TRUE(WaitFor([&] { return dialog.m_ticks.size() == 4; }));
    EXPECT_EQ(dialog.m_clock->armed, 1699913601000);
    // One arming at the start and one after each of the three later ticks; the 749 ms step added
    // none.
    EXPECT_EQ(dialog.m_clock->armedTimes.size(), 4u) << "one wake-up a tick";

    dialog.KillTimer(5);
    EXPECT_FALSE(dialog.IsTimerRunning(5));
    CSteppedWallClock::Advance(dialog.m_clock, 5000);
    CSteppedWallClock::Set(dialog.m_clock, SOME_TIME);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.m_ticks.size(), 4u);
}

// A timer of a second set beside the second timer ticks in its wake-up, right
// after it, and nothing else wakes the process; killed, it stops; when the
// second timer stops, it goes on with its own period.
TEST(SecondTimer, ATimerOfASecondTicksInTheSameWakeUp) {
    CSecondDialog dialog(SOME_TIME);
    ASSERT_TRUE(dialog.Create());
    dialog.SetSecondTimer(5);
    dialog.SetTimer(6, 1000);
    EXPECT_TRUE(dialog.IsTimerRunning(6));
    CSteppedWallClock::Advance(dialog.m_clock, 750);
    ASSERT_TRUE(WaitFor([&] { return dialog.m_ticks.size() == 3; }));
    // The first 5 is the immediate tick of SetSecondTimer; the 5 and 6 after it share the wake-up
    // at the full second. Timer 6 did not tick when it was set.
    EXPECT_EQ(dialog.m_ticks, (std::vector<int>{5, 5, 6}));
    EXPECT_EQ(dialog.m_clock->armedTimes.size(), 2u) << "one wake-up a second for both";

    dialog.KillTimer(6);
    EXPECT_FALSE(dialog.IsTimerRunning(6));
    CSteppedWallClock::Advance(dialog.m_clock, 1000);
    ASSERT_TRUE(WaitFor([&] { return dialog.m_ticks.size() == 4; }));
    EXPECT_EQ(dialog.m_ticks.back(), 5);

    dialog.SetTimer(6, 1000);
    // Timer 6 is set while the second timer still runs, so this kill takes away the wake-up it
    // shared.
    dialog.KillTimer(5);
    EXPECT_TRUE(dialog.IsTimerRunning(6)) << "on its own period now";
    dialog.DestroyWindow();
    EXPECT_FALSE(dialog.IsTimerRunning(6));
}

TEST(SecondTimer, KeepsTickingWhileAProductionMessageBoxIsOpen) {
    const MessageBoxAnswerer previous = SetMessageBoxAnswerer({});
    CSecondDialog dialog(SOME_TIME);
    ASSERT_TRUE(dialog.Create());
    dialog.m_bCloseBoxAfterTicks = true;
    dialog.SetSecondTimer(7);
    QTimer passing;
    // Plays the passing of time: each 5 ms timeout moves the clock on by a full second, also while
    // the box's nested loop runs. The first tick comes before the box opens, so two more are
    // enough to close it.
    QObject::connect(&passing, &QTimer::timeout, &passing,
                     [&] { CSteppedWallClock::Advance(dialog.m_clock, 1000); });
    passing.start(5);
    // Returns only when a tick, run by the box's own nested loop, closes it.
    EXPECT_EQ(AfxMessageBox(QStringLiteral("校验错误")), IDOK);
    SetMessageBoxAnswerer(previous);
    EXPECT_GE(dialog.m_ticks.size(), 3u);
    EXPECT_EQ(dialog.m_boxText, QStringLiteral("校验错误"));
}

// The system's clock: each tick in a later second than the one before, and no
// tick between two seconds.
TEST(SecondTimer, FollowsTheSystemClock) {
    struct CWallDialog : CTickingDialog {
        void OnTimer(int id) override {
            m_seconds.push_back(QDateTime::currentMSecsSinceEpoch() / 1000);
            CTickingDialog::OnTimer(id);
        }
        std::vector<qint64> m_seconds;
    } dialog;
    ASSERT_TRUE(dialog.Create());
    // Taken before the first, immediate tick, so that tick's second lies within the range checked
    // below.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() / 1000;
    dialog.SetSecondTimer(4);
    ASSERT_TRUE(WaitFor([&] { return dialog.m_seconds.size() >= 3; }));
    const qint64 end = QDateTime::currentMSecsSinceEpoch() / 1000;
    for (std::size_t i = 1; i < dialog.m_seconds.size(); ++i)
        EXPECT_GT(dialog.m_seconds[i], dialog.m_seconds[i - 1]) << i;
    // At most one tick for each second touched, both ends included: from 100 to 102 allows three.
    EXPECT_LE(static_cast<qint64>(dialog.m_seconds.size()), end - start + 1);
    dialog.DestroyWindow();
    EXPECT_FALSE(dialog.IsTimerRunning(4));
}

TEST(SystemMenu, AppendedEntryReachesOnSysCommand) {
    CTickingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.AppendSystemMenuSeparator();
    dialog.AppendSystemMenuItem(16, QStringLiteral("关于 Tavolen(&A)..."));
    const QList<QAction*> actions = dialog.GetSystemMenu()->actions();
    ASSERT_EQ(actions.size(), 5); // minimise, separator, close, separator, about
    EXPECT_EQ(actions[4]->text(), QStringLiteral("关于 Tavolen(&A)..."));
    EXPECT_TRUE(dialog.TriggerSystemMenuItem(16));
    EXPECT_EQ(dialog.m_sysCommands, std::vector<UINT>{16});
    // An id without an entry is refused and never reaches OnSysCommand, so 16 is still the last
    // command recorded; 99 would give 96 under the mask below.
    EXPECT_FALSE(dialog.TriggerSystemMenuItem(99));
    // The low four bits are the caller's to ignore.
    EXPECT_EQ(dialog.m_sysCommands.back() & 0xFFF0u, 16u);
    EXPECT_FALSE(dialog.IsEnded());
    EXPECT_TRUE(dialog.TriggerSystemMenuItem(SC_CLOSE));
    EXPECT_EQ(dialog.GetResult(), IDCANCEL);
}

TEST(SystemMenu, OpensOnAltSpaceAndOnTheFreeArea) {
    CTickingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // The dialog must be active, or there may be no focus widget to receive the key.
    ASSERT_TRUE(ShowActive(dialog));
    QMenu* menu = dialog.GetSystemMenu();
    // Focus goes to a child control first, so the shortcut is tried from where a user would
    // normally type it.
    dialog.GotoDlgCtrl(dialog.GetDlgItem(ID_BUTTON_1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    menu->hide();
    // The menu must be seen closed, or the wait after the right click could pass on the first
    // opening.
    ASSERT_TRUE(WaitFor([&] { return !menu->isVisible(); }));

    // Right click on the dialog's free area (no control there).
    const QPoint free(2, 2);
    QContextMenuEvent onFreeArea(QContextMenuEvent::Mouse, free,
                                 dialog.GetWindow()->mapToGlobal(free));
    QApplication::sendEvent(dialog.GetWindow(), &onFreeArea);
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    menu->hide();
    // Minimise runs by default.
    EXPECT_TRUE(dialog.TriggerSystemMenuItem(SC_MINIMIZE));
    EXPECT_EQ(dialog.m_sysCommands.back(), SC_MINIMIZE);
}
