#pragma once

#include "cli/CliOptions.h"
#include "cli/ProvisionBell.h"
#include "cli/ProvisionLog.h"
#include "cli/ProvisionPort.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QTextStream>
#include <QTimer>
#include <memory>
#include <vector>

// qln72t provision: one loop per port, one pool of addresses for them all,
// one result line (and log row) per sensor, and a summary at the end, after
// Ctrl+C (or a hang-up, or output that nobody reads any more) or when the
// addresses are used up. Exit 0 when no sensor failed, 1 when one did, 4 when the log or the
// results could not be written.
class CProvisionRun : public QObject {
    Q_OBJECT

public:
    explicit CProvisionRun(const CCliOptions& options);

    // Starts the loops; returns the exit code at once when the run cannot
    // start (or has nothing to give), else -1 and Done() follows.
    int Start();

    // Called from the event loop after SIGINT or SIGTERM: every loop ends
    // after its request in progress.
    void Interrupt();

signals:
    void Done(int exitCode);

private:
    void PrintStart(const std::vector<CPortTarget>& targets);
    bool OnGiving(CProvisionPort& port, const CSensorResult& sensor, int address);
    void OnSensor(CProvisionPort& port, const CSensorResult& sensor);
    void LogFailed();
    bool OutputGone() const;
    QString ProgressText() const;
    QJsonObject ProgressJson() const;
    void PrintUnfinished();
    void OnNotice(CProvisionPort& port, const QString& text);
    void AddPort(const CPortTarget& target, bool late);
    void FollowPorts();
    void OnPortEnded();
    void StopAll();
    void PrintSummary();
    QString SettingsText() const;
    int Finish(int exitCode);

    const CCliOptions& m_opts;
    CAddressPool m_pool;
    CProvisionLog m_log;
    CProvisionBell m_bell;
    const CProvisionPeriods m_periods = CProvisionPeriods::FromEnvironment();
    std::vector<std::unique_ptr<CProvisionPort>> m_ports;
    const bool m_bFollow; // --port all: ports come and go while it runs
    QTimer m_rescanTimer;
    QSet<QString> m_followed; // every port taken in this run
    QSet<QString> m_letGo;    // every port told as let go
    bool m_bStopping = false; // every port ends; none is taken any more
    int m_nSetUp = 0;
    int m_nSkipped = 0;
    QStringList m_failedText; // for people, one per failed sensor
    QList<QJsonObject> m_failedJson;
    bool m_bLogFailed = false;
    bool m_bEnded = false;
    QTextStream m_out;
    QTextStream m_err;
};
