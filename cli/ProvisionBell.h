#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// The sound of a result for someone working by ear: one bell for a sensor
// set up, three bells 200 ms apart for one that was not (failed or skipped).
// The bells of one result are spaced so that no terminal merges them; a
// result that comes while bells still ring follows after a pause.
class CProvisionBell : public QObject {
public:
    // The bells go to fd when it is a terminal; quiet rings nothing.
    CProvisionBell(int fd, bool quiet);

    void Ring(bool setUp);
    bool IsRinging() const { return m_nDue > 0 || m_timer.isActive(); }
    // Called once the last bell due has rung (at once when none is due).
    void WhenQuiet(std::function<void()> then);

    static constexpr int GAP_MS = 200;   // between the bells of one result
    static constexpr int PAUSE_MS = 600; // between the results

private:
    void Next();

    int m_fd;
    bool m_bOn;
    QList<int> m_groups; // bells still to ring, one count per result
    int m_nDue = 0;
    QTimer m_timer;
    std::function<void()> m_quiet;
};
