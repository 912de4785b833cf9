#pragma once

#include "cli/CliOptions.h"
#include "cli/PortSession.h"

#include <QObject>
#include <QSet>
#include <QTextStream>
#include <memory>
#include <vector>

// One run of the tool: the ports resolved, a session on each (all at once,
// or one after another for find --sequential), the results printed in the
// order the ports were given as soon as each one's turn comes, and the exit
// code. Ctrl+C ends every session cleanly.
class CCliRun : public QObject {
    Q_OBJECT

public:
    explicit CCliRun(const CCliOptions& options);

    // Starts the run; returns the exit code at once when nothing needs the
    // event loop (ports, bad port names), else -1 and Done() follows.
    int Start();

    // Called from the event loop after SIGINT or SIGTERM.
    void Interrupt();

signals:
    void Done(int exitCode);

private:
    int ListPorts();
    bool OneByOne() const;
    void StartNext();
    void OnSessionFinished();
    void PrintReady();
    void PrintResult(const CPortSession& session);
    void PrintHeard(const CPortTarget& target, const ReplyRead& read);
    void End();

    const CCliOptions& m_opts;
    std::vector<std::unique_ptr<CPortSession>> m_sessions;
    std::size_t m_nStarted = 0;
    std::size_t m_nPrinted = 0;
    std::vector<bool> m_printed; // monitor: which results are out
    QSet<QString> m_told;        // notices told on standard error
    bool m_bEnded = false;
    bool m_bInterrupted = false;
    bool m_bFoundAny = false;
    int m_nExitCode = EXIT_ALL_DONE;
    QTextStream m_out;
    QTextStream m_err;
};

// Resolves the --port names; every present COM port for an empty list (or
// "all"). Throws CUsageError when two names stand for one device.
std::vector<CPortTarget> ResolvePorts(const QStringList& ports);

// Told on standard error when no port is present, in one line: with the
// reason when there are ports this user may not open.
QString NoPortText();
