#include "process/StopSignals.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

namespace {
bool HandledByDefault(int signal) {
    struct sigaction current{};
    sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}
} // namespace

// The signals reach the event loop, not the handler: nothing is emitted until
// the loop runs, then once for what came; the first signal is the one kept.
TEST(StopSignals, ReachTheEventLoopAndKeepTheFirst) {
    {
        CStopSignals stop({SIGTERM, SIGHUP}, CStopSignals::Again::Handled);
        ASSERT_TRUE(stop.IsListening());
        QSignalSpy stopped(&stop, &CStopSignals::Stopped);
        raise(SIGHUP);
        raise(SIGTERM);
        EXPECT_EQ(stopped.count(), 0);
        EXPECT_EQ(stop.StopSignal(), 0);
        EXPECT_TRUE(stopped.wait(5000));
        ASSERT_EQ(stopped.count(), 1);
        EXPECT_EQ(stopped.at(0).at(0).toInt(), SIGTERM);
        EXPECT_EQ(stop.StopSignal(), SIGHUP);
        EXPECT_FALSE(HandledByDefault(SIGTERM));

        raise(SIGTERM);
        EXPECT_TRUE(stopped.wait(5000));
        EXPECT_EQ(stop.StopSignal(), SIGHUP);
    }
    EXPECT_TRUE(HandledByDefault(SIGTERM));
    EXPECT_TRUE(HandledByDefault(SIGHUP));
}

// With Again::EndsTheProcess the first signal gives the signal its default
// effect back, so a second one ends the process without the event loop.
TEST(StopSignals, SecondSignalCanEndTheProcess) {
    CStopSignals stop({SIGINT, SIGTERM}, CStopSignals::Again::EndsTheProcess);
    ASSERT_TRUE(stop.IsListening());
    QSignalSpy stopped(&stop, &CStopSignals::Stopped);
    EXPECT_FALSE(HandledByDefault(SIGINT));
    raise(SIGINT);
    EXPECT_TRUE(HandledByDefault(SIGINT));
    EXPECT_FALSE(HandledByDefault(SIGTERM));
    EXPECT_TRUE(stopped.wait(5000));
    EXPECT_EQ(stopped.at(0).at(0).toInt(), SIGINT);
}
