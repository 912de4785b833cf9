#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

// The whole second a wall time in milliseconds lies in, rounded down (before
// 1970 too).
constexpr qint64 WallClockSecond(qint64 msecs) {
    return msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
}

// The wall clock a dialog's second timer follows: what time it is, and one
// wake-up at a given wall time that comes at once instead when the clock is
// set (by the operator or by time synchronisation), so that a step shows
// without waiting for the time armed before it.
class IWallClock {
public:
    virtual ~IWallClock() = default;

    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual qint64 CurrentMSecsSinceEpoch() const = 0;
    // Arms the one wake-up for this wall time, replacing the one armed before.
    virtual void WakeAt(qint64 msecs) = 0;
    virtual void Disarm() = 0;

    // Runs from the event loop at each wake-up, nested loops included.
    void SetWakeHandler(std::function<void()> wake) { m_wake = std::move(wake); }

protected:
    void Wake() const {
        if (m_wake)
            m_wake();
    }

private:
    std::function<void()> m_wake;
};

// The system's wall clock. On Linux a realtime timerfd armed with
// TFD_TIMER_CANCEL_ON_SET, watched by the event loop: the kernel wakes it at
// the time armed and whenever the clock is set. Without one, a precise Qt
// timer (a step then shows at the wake-up armed before it).
std::unique_ptr<IWallClock> MakeSystemWallClock();
