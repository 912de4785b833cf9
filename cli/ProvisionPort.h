#pragma once

#include "cli/CliJob.h"
#include "cli/LineEcho.h"
#include "cli/PortSession.h"
#include "cli/ProvisionLog.h"
#include "protocol/ReplyReader.h"
#include "serial/CMSComm.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

// One request of a sensor's set-up and what came of it.
struct CSensorStep {
    QString name;  // write-address, set-baud, output-mode, output-content
    QString value; // as the options write it
    bool ok = false;
    bool done = true; // false: not sent, the run was stopped before it
    QString error;
    QString errorKind;
};

// A setting every sensor gets after its address: its request, and its step
// as reported (the name of its command and the value as the options write it).
struct CProvisionSetting {
    CExchange exchange;
    CSensorStep step;
};
// The settings the options ask for, in the order they are made.
QList<CProvisionSetting> ProvisionSettings(const CCliOptions& options);

// The slow periods of provision, with a seam for the tests: the environment's
// QLN72T_PROVISION_PERIODS, "QUIET_MS,SLOW_MS,RESCAN_MS", overrides them.
struct CProvisionPeriods {
    int quietMs = 60000;   // a port where nothing answered for this long is quiet
    int slowPollMs = 1000; // a quiet port is asked (or opened) at most this often
    int rescanMs = 1000;   // --port all looks at the port folder this often

    static CProvisionPeriods FromEnvironment();
};

// What one sensor came to.
struct CSensorResult {
    enum class Outcome { SetUp, Failed, Skipped };
    Outcome outcome = Outcome::SetUp;
    QString time;
    int oldAddress = -1;
    int newAddress = -1;    // the address it holds by this run: given, or used up
    int readBack = -1;      // after a write that was not confirmed; -1: none read
    bool givenBack = false; // the write was not taken: its address goes to the next sensor
    QList<CSensorStep> steps;
    QString error; // why it failed or was skipped, for people
    QString errorKind;
    bool lineEchoes = false;
    QString echoNote; // said after the line on a line that echoes
};

// The installer's loop on one port: wait for a sensor (the port may come and
// go), give it the next address of the run's pool and the settings asked for,
// report it, wait until it stops answering, and again. Polling is quiet and
// runs a few times a second; everything runs on the event loop, so the ports
// of a run work at once in one thread.
class CProvisionPort : public QObject {
public:
    // late: the port was taken while the run was going (it says when it waits).
    CProvisionPort(const CPortTarget& target, const CCliOptions& options,
                   const CProvisionPeriods& periods, CAddressPool& pool, bool late = false);
    ~CProvisionPort() override;

    const CPortTarget& Target() const { return m_target; }
    bool IsEnded() const { return m_state == State::Ended; }
    // Not open and not on its way: a port whose device went may be let go.
    bool IsAway() const { return m_state == State::Absent && !m_bOpening; }

    // Called with each sensor's result; may stop this port or others.
    std::function<void(CProvisionPort&, const CSensorResult&)> onSensor;
    // Called just before the sensor's write-address goes out with the address
    // it is to get: false stops the port and sends nothing (the address could
    // not be recorded, so giving it could give it twice).
    std::function<bool(CProvisionPort&, const CSensorResult&, int address)> onGiving;
    // Said once for each new reason the port cannot be opened, and what
    // opening it has to say (a network port's ways).
    std::function<void(CProvisionPort&, const QString&)> onNotice;
    // The loop has ended.
    std::function<void(CProvisionPort&)> onEnded;

    void Start();
    // Ends the loop: at once while it waits, after the request in progress
    // while it sets up a sensor (the sensor is then reported with what is left
    // undone).
    void Stop();
    // Ends the loop once the sensor being set up (if any) is done with all
    // its settings: the addresses are used up, nothing is cut short.
    void StopWhenDone();

    // How often a waiting port asks for a sensor.
    static constexpr int POLL_MS = 250;
    // A sensor that has not answered for this long (or the --timeout, if
    // longer) has been powered off or unplugged.
    static constexpr int GONE_MS = 800;

private:
    enum class State { Absent, Waiting, SettingUp, Leaving, Ended };
    using Then = void (CProvisionPort::*)(bool ok, const ByteVector& reply, const CNoReply& why);

    void OnPollTick();
    bool RestsNow();
    void Tell(const QString& text);
    void TryOpen();
    void OnPortOpenEnded(const QString& error);
    void Opened();
    void OpenFailed(const QString& error);
    void ClosePort();
    void EnterWaiting();
    void Poll();
    void OnComm();
    void OnLinkLost();
    void OnReplyTimeout();

    void Exchange(const CExchange& exchange, Then then);
    void SendExchange();
    void EndExchange(bool ok, const ByteVector& reply, const CNoReply& why);

    void Found(int address);
    void Skip(const QString& kind, const QString& text);
    void AddressWritten(bool ok, const ByteVector& reply, const CNoReply& why);
    void AddressReadBack(bool ok, const ByteVector& reply, const CNoReply& why);
    void NextSetting();
    void SettingDone(bool ok, const ByteVector& reply, const CNoReply& why);
    void FinishSensor();
    void Leave();
    void Heard(int address);
    void End();

    CPortTarget m_target;
    const CCliOptions& m_opts;
    const CProvisionPeriods& m_periods;
    CAddressPool& m_pool;
    CMSComm m_comm;
    CReplyReader m_reader;
    CLineEcho m_echo;
    const CExchange m_poll{BuildReadAddressRequest(), Awaited::Address};
    QTimer m_pollTimer;
    QTimer m_replyTimer;
    QElapsedTimer m_lastHeard; // Leaving: since the sensor last answered
    int m_nLeaving = -1;       // Leaving: the address the sensor answers with now
    State m_state = State::Absent;
    bool m_bOpen = false;
    bool m_bOpening = false;     // a network port on its way
    bool m_bNoticesTold = false; // what opening the port had to say, once
    bool m_bStopping = false;
    QElapsedTimer m_sinceHeard; // since anything came in on the port
    QElapsedTimer m_sinceTry;   // since the last poll or open of a quiet port
    QStringList m_told;         // every reason told, each once
    bool m_bSayWaiting = false; // the next wait is told: the port is back or new
    bool m_bEndAfterSensor = false;

    CExchange m_exchange;
    Then m_then = nullptr;
    bool m_bAwaiting = false;
    int m_nAttempt = 0;
    ByteVector m_badReply;
    ByteVector m_unexpectedReply;

    CSensorResult m_sensor;
    int m_nGiving = -1;          // the address being written
    QList<CExchange> m_settings; // the settings still to make, in order
    QList<CSensorStep> m_settingSteps;
};
