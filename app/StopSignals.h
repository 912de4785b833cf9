#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

// SIGTERM, SIGINT and SIGHUP end the program the way closing its window
// does: every running modal loop ends, the windows are destroyed and with
// them the serial control, which closes the port and releases its lock file.
// The signal only writes a byte to a pipe; the event loop does the rest.
class CStopSignals : public QObject {
public:
    CStopSignals();
    ~CStopSignals() override;
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    // The signal that stopped the program; 0 while none came.
    int StopSignal() const { return m_nSignal; }

private:
    void OnSignal();

    std::unique_ptr<QSocketNotifier> m_pNotifier;
    int m_nSignal = 0;
};
