#pragma once

#include "platform/window/IWallClock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

// A wall clock a test moves: forward as time passes (Advance) or by a set of
// the clock (Set), as the operator or time synchronisation does. A wake-up
// that is due comes from the event loop, as the system's does, and a set
// wakes at once. It records every time armed. The dialog owns the clock; the
// test keeps a CSteppedWallClock::Handle to it.
class CSteppedWallClock : public IWallClock {
public:
    struct State {
        qint64 now = 0;
        qint64 armed = -1; // -1: nothing armed
        std::vector<qint64> armedTimes;
        int wakes = 0;
        CSteppedWallClock* clock = nullptr;
    };
    using Handle = std::shared_ptr<State>;

    explicit CSteppedWallClock(qint64 now) : m_state(std::make_shared<State>()) {
        m_state->now = now;
        m_state->clock = this;
    }
    ~CSteppedWallClock() override { m_state->clock = nullptr; }
    Handle GetHandle() const { return m_state; }

    qint64 CurrentMSecsSinceEpoch() const override { return m_state->now; }
    void WakeAt(qint64 msecs) override {
        m_state->armed = msecs;
        m_state->armedTimes.push_back(msecs);
        if (msecs <= m_state->now)
            PostWake();
    }
    void Disarm() override { m_state->armed = -1; }

    // Time passes: a wake-up armed within it comes.
    static void Advance(const Handle& state, qint64 msecs) {
        state->now += msecs;
        if (state->clock && state->armed >= 0 && state->armed <= state->now)
            state->clock->PostWake();
    }
    // The clock is set: whatever was armed wakes at once.
    static void Set(const Handle& state, qint64 now) {
        state->now = now;
        if (state->clock && state->armed >= 0)
            state->clock->PostWake();
    }

private:
    void PostWake() {
        m_state->armed = -1;
        const std::weak_ptr<State> state = m_state;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state] {
                if (const auto alive = state.lock(); alive && alive->clock) {
                    ++alive->wakes;
                    alive->clock->Wake();
                }
            },
            Qt::QueuedConnection);
    }

    Handle m_state;
};
