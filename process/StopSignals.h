#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <initializer_list>
#include <memory>
#include <vector>

// Stop signals (SIGTERM, SIGINT, SIGHUP …) handled in the event loop: the
// signal handler only writes the signal's number to a pipe, and a notifier on
// the pipe's other end emits Stopped, so the program reacts the way it does to
// any other event. One object at a time per process: the pipe is global, as a
// signal handler needs it.
class CStopSignals : public QObject {
    Q_OBJECT

public:
    // What a second signal of the same kind does once the first has come.
    enum class Again {
        Handled,       // it is handled like the first
        EndsTheProcess // it has its default effect: a second Ctrl+C ends at once
    };

    CStopSignals(std::initializer_list<int> signalNumbers, Again again);
    // Gives the signals their default effect back and closes the pipe.
    ~CStopSignals() override;
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    // False when the pipe could not be made: no signal is handled then.
    bool IsListening() const { return m_pNotifier != nullptr; }
    // The first signal that came; 0 while none came.
    int StopSignal() const { return m_nSignal; }

signals:
    // In the event loop, once for the signals that came since the last time;
    // signalNumber is the last of them.
    void Stopped(int signalNumber);

private:
    void OnReadable();

    std::vector<int> m_signals;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    int m_nSignal = 0;
};
