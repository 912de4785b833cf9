/*
 * Wakes its owner at a wall time through a realtime timerfd, or through a single-shot Qt timer
 * when the descriptor cannot be made. WakeAt arms the descriptor, the event loop reports it
 * readable, OnReadable drains it and Wake runs the handler. The sign of m_fd chooses between the
 * two ways in each method, so it must stay as the constructor set it.
 */
#include "platform/window/IWallClock.h"

#include <QDateTime>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {
class CSystemWallClock final : public IWallClock {
public:
    // Non-blocking, so that a read with nothing pending returns at once instead of stalling the
    // event loop.
    CSystemWallClock() : m_fd(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)) {
        if (m_fd >= 0) {
            m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
            QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                             [this] { OnReadable(); });
        } else {
            m_fallback.setSingleShot(true);
            m_fallback.setTimerType(Qt::PreciseTimer);
            QObject::connect(&m_fallback, &QTimer::timeout, &m_fallback, [this] { Wake(); });
        }
    }
    ~CSystemWallClock() override {
        // The notifier goes first, so that the event loop never watches a closed descriptor.
        m_notifier.reset();
        if (m_fd >= 0)
            close(m_fd);
    }
    // A copy would close the same descriptor twice.
    CSystemWallClock(const CSystemWallClock&) = delete;
    CSystemWallClock& operator=(const CSystemWallClock&) = delete;

    qint64 CurrentMSecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }

    void WakeAt(qint64 msecs) override {
        if (m_fd < 0) {
            // The Qt timer takes a duration: a past time becomes 0 and a distant one is cut to 24
            // hours, so that wake-up comes early.
            const qint64 wait = msecs - CurrentMSecsSinceEpoch();
            m_fallback.start(static_cast<int>(std::clamp<qint64>(wait, 0, 24 * 3600 * 1000)));
            return;
        }
        itimerspec when{};
        when.it_value.tv_sec = static_cast<time_t>(msecs / 1000);
        when.it_value.tv_nsec = static_cast<long>(msecs % 1000) * 1000000L;
        // The kernel accepts only 0 to 999999999 ns. For -1500 ms the division gives -1 s and
        // -500000000 ns, which becomes -2 s and 500000000 ns. A negative second is then replaced
        // by 1 ns rather than zero, as zero would disarm the timer.
        if (when.it_value.tv_nsec < 0) {
            when.it_value.tv_sec -= 1;
            when.it_value.tv_nsec += 1000000000L;
        }
        // A time already past fires at once, as it should.
        if (when.it_value.tv_sec < 0)
            when.it_value = {0, 1};
        timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr);
    }

    void Disarm() override {
        if (m_fd < 0) {
            m_fallback.stop();
            return;
        }
        const itimerspec off{};
        timerfd_settime(m_fd, 0, &off, nullptr);
        // Reads off whatever is still pending, so that it does not lead to Wake.
        Drain();
    }

private:
    // True when the time armed came or the clock was set: both read as
    // readable, the second as ECANCELED.
    bool Drain() const {
        std::uint64_t expirations = 0;
        const ssize_t got = read(m_fd, &expirations, sizeof expirations);
        return got == static_cast<ssize_t>(sizeof expirations) || (got < 0 && errno == ECANCELED);
    }

    void OnReadable() const {
        if (Drain())
            Wake();
    }

    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_fallback;
};
} // namespace

std::unique_ptr<IWallClock> MakeSystemWallClock() {
    return std::make_unique<CSystemWallClock>();
}
