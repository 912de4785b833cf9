#include "tests/controls/segment/ClockReader.h"
#include "tests/support/SteppedWallClock.h"
#include "tests/ui/main/SetupWindowFixture.h"

#include "platform/draw/Surface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QTimer>

namespace {
// 2024-06-10 06:13:19.600 UTC, late in a second.
constexpr qint64 SOME_TIME = 1717999999600;

// The local time of a wall time as the clock shows it.
std::string Shown(qint64 msecs) {
    return QDateTime::fromMSecsSinceEpoch(msecs)
        .time()
        .toString(QStringLiteral("hh:mm:ss"))
        .toStdString();
}

// The main window's clock, hidden in the program, made visible at the size
// the clock's own tests read (355 x 100: margin 10, digits 40 wide, row at 10).
class SetupClock : public SetupWindow {
protected:
    void StartWithClock() {
        auto clock = std::make_unique<CSteppedWallClock>(SOME_TIME);
        m_clock = clock->GetHandle();
        m_wallClock = std::move(clock);
        Start();
        QWidget* control = m_dlg->GetDlgItem(IDC_CLOCK);
        control->setGeometry(0, 0, 355, 100);
        control->raise();
        m_dlg->ShowDlgItem(IDC_CLOCK, true);
        // The first paint makes the display's surface; the next feed draws.
        control->grab();
    }
    std::string Display() const {
        QImage image =
            m_dlg->GetDlgItem(IDC_CLOCK)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        Surface dc(image);
        return ReadClock(dc, ClockLayout{}, RGB(0, 0, 255));
    }
    bool Shows(qint64 msecs) const { return Display() == Shown(msecs); }

    CSteppedWallClock::Handle m_clock;
};
} // namespace

// What the operator would see: the current second, changing when the wall
// clock's second changes and at once when the clock is set; one wake-up a
// second, armed for the next whole second.
TEST_F(SetupClock, ShowsEachNewSecondAndAClockSetAtOnce) {
    StartWithClock();
    EXPECT_TRUE(m_dlg->IsTimerRunning(TIMER_CLOCK));
    for (int second = 1; second <= 3; ++second) {
        CSteppedWallClock::Advance(m_clock, second == 1 ? 400 : 1000);
        ASSERT_TRUE(WaitFor([&] { return Shows(m_clock->now); }))
            << Display() << " at " << Shown(m_clock->now);
    }
    EXPECT_EQ(m_clock->armedTimes,
              (std::vector<qint64>{1718000000000, 1718000001000, 1718000002000, 1718000003000}));

    const qint64 stepped = SOME_TIME + (5 * 3600 + 41 * 60 + 7) * 1000;
    CSteppedWallClock::Set(m_clock, stepped);
    ASSERT_TRUE(WaitFor([&] { return Shows(stepped); })) << Display();
    CSteppedWallClock::Set(m_clock, SOME_TIME - 3600 * 1000);
    ASSERT_TRUE(WaitFor([&] { return Shows(SOME_TIME - 3600 * 1000); })) << Display();
    EXPECT_EQ(m_clock->armed, 1717996400000);
    ExpectNoBox();
}

// A message box runs a nested loop: the clock goes on in it.
TEST_F(SetupClock, GoesOnWhileAMessageBoxIsOpen) {
    StartWithClock();
    const MessageBoxAnswerer answerer = SetMessageBoxAnswerer({});
    std::vector<std::string> shownWhileOpen;
    QTimer passing;
    QObject::connect(&passing, &QTimer::timeout, &passing, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // A second passes once the display has caught up with the last.
        shownWhileOpen.push_back(Display());
        const bool caughtUp = shownWhileOpen.back() == Shown(m_clock->now);
        if (shownWhileOpen.size() >= 200 || (caughtUp && m_clock->now >= SOME_TIME + 3000))
            box->accept();
        else if (caughtUp || shownWhileOpen.size() == 1)
            CSteppedWallClock::Advance(m_clock, 1000);
    });
    passing.start(5);
    Click(IDC_START_SYSTEM);
    SetMessageBoxAnswerer(answerer);
    ASSERT_FALSE(shownWhileOpen.empty());
    for (const qint64 seen : {SOME_TIME + 1000, SOME_TIME + 2000, SOME_TIME + 3000})
        EXPECT_NE(std::find(shownWhileOpen.begin(), shownWhileOpen.end(), Shown(seen)),
                  shownWhileOpen.end())
            << Shown(seen);
}
