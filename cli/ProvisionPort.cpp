#include "cli/ProvisionPort.h"

#include "cli/CliOutput.h"
#include "protocol/ReplyMeaning.h"
#include "serial/ComNames.h"
#include "serial/CommError.h"
#include "serial/NetworkAddress.h"

#include <QDateTime>
#include <QFileInfo>

// A value of 0 means that the setting is not wanted and adds nothing. The order of the list is the
// order of sending.
QList<CProvisionSetting> ProvisionSettings(const CCliOptions& options) {
    QList<CProvisionSetting> settings;
    const auto add = [&settings](CliCommand command, int value, const QString& text) {
        CProvisionSetting setting{SettingExchange(command, value), {}};
        // Byte 2 of the request is its command, so the name shown comes from what is really sent.
        setting.step.name = RequestCommandName(setting.exchange.request[2]);
        setting.step.value = text;
        settings << setting;
    };
    if (options.baud != 0)
        add(CliCommand::SetBaud, options.baud, QString::number(options.baud));
    if (options.outputMode != 0)
        add(CliCommand::OutputMode, options.outputMode,
            SettingName(CliCommand::OutputMode, options.outputMode));
    if (options.outputContent != 0)
        add(CliCommand::OutputContent, options.outputContent,
            SettingName(CliCommand::OutputContent, options.outputContent));
    return settings;
}

CProvisionPeriods CProvisionPeriods::FromEnvironment() {
    CProvisionPeriods periods;
    const QStringList given =
        qEnvironmentVariable("QLN72T_PROVISION_PERIODS").split(u',', Qt::SkipEmptyParts);
    int* const fields[] = {&periods.quietMs, &periods.slowPollMs, &periods.rescanMs};
    for (qsizetype i = 0; i < given.size() && i < 3; ++i) {
        bool ok = false;
        const int ms = given[i].toInt(&ok);
        if (ok && ms > 0)
            *fields[i] = ms;
    }
    return periods;
}

CProvisionPort::CProvisionPort(const CPortTarget& target, const CCliOptions& options,
                               const CProvisionPeriods& periods, CAddressPool& pool, bool late)
    : m_target(target), m_opts(options), m_periods(periods), m_pool(pool), m_bSayWaiting(late) {
    m_sinceHeard.start();
    m_sinceTry.start();
    m_pollTimer.setInterval(POLL_MS);
    connect(&m_pollTimer, &QTimer::timeout, this, &CProvisionPort::OnPollTick);
    m_replyTimer.setSingleShot(true);
    m_replyTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_replyTimer, &QTimer::timeout, this, &CProvisionPort::OnReplyTimeout);
    connect(&m_comm, &CMSComm::OnComm, this, &CProvisionPort::OnComm);
    connect(&m_comm, &CMSComm::LinkLost, this, &CProvisionPort::OnLinkLost);
    connect(&m_comm, &CMSComm::PortOpenEnded, this, &CProvisionPort::OnPortOpenEnded);
    for (const CProvisionSetting& setting : ProvisionSettings(m_opts)) {
        m_settings << setting.exchange;
        m_settingSteps << setting.step;
    }
}

CProvisionPort::~CProvisionPort() {
    ClosePort();
}

void CProvisionPort::Start() {
    // The timer runs even when the first opening fails, since its ticks are what tries again.
    m_pollTimer.start();
    TryOpen();
}

void CProvisionPort::Stop() {
    // A sensor that is being set up is not left in the middle of an exchange: NextSetting marks
    // the settings not yet sent as undone, and FinishSensor then ends the run on this port.
    m_bStopping = true;
    if (m_state != State::SettingUp)
        End();
}

void CProvisionPort::StopWhenDone() {
    m_bEndAfterSensor = true;
    if (m_state != State::SettingUp)
        End();
}

// A port where nothing has answered for a while (the machine's own unused
// port, an adapter left unplugged) is asked only now and then.
bool CProvisionPort::RestsNow() {
    if (m_sinceHeard.elapsed() < m_periods.quietMs)
        return false;
    if (m_sinceTry.elapsed() < m_periods.slowPollMs)
        return true;
    m_sinceTry.restart();
    return false;
}

void CProvisionPort::OnPollTick() {
    switch (m_state) {
    case State::Absent:
        if (!RestsNow())
            TryOpen();
        break;
    case State::Waiting:
        // The last poll came back as it went, and no sensor took it for its own.
        if (m_echo.Echoes())
            Tell(CLineEcho::WaitingText() + CCli::tr("（继续等待）"));
        if (!RestsNow())
            Poll();
        break;
    case State::Leaving:
        if (m_lastHeard.elapsed() >= std::max(GONE_MS, m_opts.timeoutMs)) {
            EnterWaiting(); // powered off or unplugged: the next one may come
            return;
        }
        Poll();
        break;
    case State::SettingUp:
    case State::Ended:
        break;
    }
}

// A port that is missing, taken or refused is waited for: a USB adapter
// comes and goes. Each new reason is told once.
void CProvisionPort::TryOpen() {
    // The state stays Absent while a network port opens, so the ticks keep calling this.
    if (m_bOpening)
        return;
    // A COM name may stand for another device each time it comes back.
    if (m_target.com > 0)
        m_target.device = ComDevicePath(m_target.com);
    try {
        StartOpeningPort(m_comm, m_target, m_opts.line);
    } catch (const CCommError& e) {
        OpenFailed(e.Text());
        return;
    }
    if (m_comm.GetPortOpen())
        Opened();
    else
        m_bOpening = true; // a network port: PortOpenEnded follows
}

void CProvisionPort::OnPortOpenEnded(const QString& error) {
    // ClosePort clears the flag, so the outcome of an opening given up meanwhile is ignored.
    if (!m_bOpening)
        return;
    m_bOpening = false;
    if (!error.isEmpty())
        OpenFailed(error);
    else
        Opened();
}

void CProvisionPort::Opened() {
    try {
        FinishOpeningPort(m_comm);
    } catch (const CCommError& e) {
        OpenFailed(e.Text());
        return;
    }
    m_bOpen = true;
    if (!m_bNoticesTold && onNotice) {
        for (const QString& notice : PortNotices(m_comm, m_opts.baud))
            onNotice(*this, notice);
    }
    m_bNoticesTold = true;
    EnterWaiting();
}

void CProvisionPort::OpenFailed(const QString& error) {
    m_comm.SetPortOpen(false);
    // A device that is not there is the usual case between two sensors on a
    // USB adapter, and is said in this tool's words; any other reason as the
    // serial layer gives it.
    const bool missing =
        !CNetworkAddress::IsNetworkPortName(m_target.device) && !QFileInfo::exists(m_target.device);
    if (missing && m_opts.AllPorts())
        return; // --port all lets it go, and says so
    Tell(missing ? CCli::tr("设备不在，等它接上") : error + CCli::tr("（继续等待）"));
}

// Each reason is told once in a run, however often the port comes and goes.
void CProvisionPort::Tell(const QString& text) {
    if (m_told.contains(text))
        return;
    m_told << text;
    m_bSayWaiting = true;
    if (onNotice)
        onNotice(*this, text);
}

void CProvisionPort::ClosePort() {
    if (!m_bOpen && !m_bOpening)
        return;
    // Both flags are cleared first, so that OnLinkLost and OnPortOpenEnded ignore anything the
    // closing sets off.
    m_bOpen = false;
    m_bOpening = false;
    m_comm.SetPortOpen(false);
}

void CProvisionPort::EnterWaiting() {
    if (m_bSayWaiting && onNotice) {
        m_bSayWaiting = false;
        onNotice(*this, CCli::tr("等待传感器"));
    }
    m_state = State::Waiting;
    m_comm.GetInput(); // what the last sensor said is old
    m_reader.Reset();
    Poll();
}

void CProvisionPort::Poll() {
    try {
        m_comm.SetOutput(m_poll.request);
    } catch (const CCommError&) {
        OnLinkLost(); // a write refused is a port gone; it is waited for
    }
}

void CProvisionPort::OnComm() {
    if (!m_bOpen)
        return;
    const ByteVector bytes = m_comm.GetInput();
    if (!bytes.empty())
        m_sinceHeard.restart();
    if (m_state != State::SettingUp)
        m_echo.Notice(bytes, m_poll); // the polls tell an echoing line apart
    else if (m_bAwaiting)
        m_echo.Notice(bytes, m_exchange);
    for (const ReplyRead& read : m_reader.Feed(bytes)) {
        if (m_state == State::SettingUp) {
            if (!m_bAwaiting)
                continue;
            if (!read.checksumOk)
                m_badReply = read.frame;
            else if (m_echo.IsEcho(read.frame, m_exchange))
                continue;
            else if (!Accepts(m_exchange, read.frame))
                m_unexpectedReply = read.frame;
            else
                EndExchange(true, read.frame, {});
            continue;
        }
        if (!read.checksumOk)
            continue;
        const ReplyMeaning meaning = InterpretReply(read.frame);
        if (meaning.kind != ReplyKind::AddressReply)
            continue;
        Heard(meaning.address);
    }
}

void CProvisionPort::Heard(int address) {
    if (m_state == State::Leaving && address == m_nLeaving) {
        m_lastHeard.restart();
        return;
    }
    // Another address than the one the last sensor answers with is another
    // sensor, however quickly it was swapped in.
    if (m_state == State::Leaving || m_state == State::Waiting)
        Found(address);
}

void CProvisionPort::OnLinkLost() {
    if (!m_bOpen)
        return;
    // Closed before the exchange is ended, so that the method continuing it sees m_bOpen false and
    // sends nothing more.
    ClosePort();
    if (m_state == State::SettingUp) {
        if (m_bAwaiting)
            EndExchange(false, {}, {QStringLiteral("lost"), CCli::tr("设备已断开"), {}});
        return;
    }
    if (m_state != State::Ended)
        m_state = State::Absent; // the sensor went with it; the port is waited for
}

void CProvisionPort::Exchange(const CExchange& exchange, Then then) {
    m_exchange = exchange;
    // Called once by EndExchange with the outcome; it decides what is sent next.
    m_then = then;
    m_nAttempt = 0;
    m_badReply.clear();
    m_unexpectedReply.clear();
    m_echo.Begin();
    if (!m_bOpen) {
        EndExchange(false, {}, {QStringLiteral("lost"), CCli::tr("设备已断开"), {}});
        return;
    }
    SendExchange();
}

void CProvisionPort::SendExchange() {
    ++m_nAttempt;
    // Must be set before the write: EndExchange does nothing unless an exchange is awaited, and
    // the error path below relies on it.
    m_bAwaiting = true;
    m_echo.Sent();
    try {
        m_comm.SetOutput(m_exchange.request);
    } catch (const CCommError& e) {
        // Closed first, so the continuation knows that the port is gone.
        ClosePort();
        EndExchange(false, {}, {QStringLiteral("lost"), e.Text(), {}});
        return;
    }
    m_replyTimer.start(m_opts.timeoutMs);
}

void CProvisionPort::OnReplyTimeout() {
    if (!m_bAwaiting)
        return;
    // With 0 retries the request is sent once; with 1 it is sent twice.
    if (m_nAttempt <= m_opts.retries) {
        SendExchange();
        return;
    }
    EndExchange(false, {},
                NoAwaitedReply(m_opts.timeoutMs, m_nAttempt, m_badReply, m_unexpectedReply));
}

void CProvisionPort::EndExchange(bool ok, const ByteVector& reply, const CNoReply& why) {
    if (!m_bAwaiting)
        return;
    // Cleared, and the timer stopped, before the continuation runs: it often starts the next
    // exchange, which sets both again. It also keeps one exchange from being ended twice.
    m_bAwaiting = false;
    m_replyTimer.stop();
    (this->*m_then)(ok, reply, why);
}

void CProvisionPort::Found(int address) {
    m_pollTimer.stop();
    m_sensor = CSensorResult();
    m_sensor.time = TimeStamp(QDateTime::currentDateTime());
    m_sensor.oldAddress = address;
    if (m_pool.IsHandedOut(address)) {
        // Set up already, by this run or the one its log continues: not renumbered.
        Skip(QStringLiteral("handed-out"),
             m_pool.IsFromLog(address)
                 ? CCli::tr("地址 %1 已由之前的一次运行分配过（见记录文件），跳过，未作改动")
                       .arg(address)
                 : CCli::tr("地址 %1 已由本次分配过，跳过，未作改动").arg(address));
        return;
    }
    if (!m_opts.renumber && address != m_opts.factoryAddress) {
        // A sensor that has an address of its own may be in use somewhere:
        // renumbering it takes the installer's word (--renumber).
        Skip(QStringLiteral("not-factory"),
             CCli::tr("地址 %1 不是出厂地址 %2，跳过，未作改动（--renumber 也给它分配地址）")
                 .arg(address)
                 .arg(m_opts.factoryAddress));
        return;
    }
    const std::optional<int> next = m_pool.Take();
    if (!next) {
        End(); // the addresses are used up: the run ends
        return;
    }
    m_state = State::SettingUp;
    if (onGiving && !onGiving(*this, m_sensor, *next)) {
        m_pool.GiveBack(*next);
        End();
        return;
    }
    m_nGiving = *next;
    CSensorStep write;
    write.name = RequestCommandName(CMD_WRITE_ADDRESS);
    write.value = QString::number(m_nGiving);
    m_sensor.steps << write;
    Exchange({BuildWriteAddressRequest(m_nGiving), Awaited::AddressWritten},
             &CProvisionPort::AddressWritten);
}

void CProvisionPort::Skip(const QString& kind, const QString& text) {
    m_sensor.outcome = CSensorResult::Outcome::Skipped;
    m_sensor.errorKind = kind;
    m_sensor.error = text;
    m_state = State::SettingUp;
    FinishSensor();
}

// A confirmed address leads to the settings. Without a confirmation the write may still have
// worked and only its reply been lost, so the sensor is asked for its address before the pool is
// touched.
void CProvisionPort::AddressWritten(bool ok, const ByteVector&, const CNoReply& why) {
    CSensorStep& step = m_sensor.steps.last();
    if (ok) {
        step.ok = true;
        m_sensor.newAddress = m_nGiving;
        NextSetting();
        return;
    }
    step.error = why.text;
    step.errorKind = why.kind;
    // Not confirmed: whether the sensor holds the address now decides whether
    // it is used up. A sensor that is gone cannot tell: used up, to be safe.
    if (!m_bOpen) {
        m_sensor.newAddress = m_nGiving;
        FinishSensor();
        return;
    }
    Exchange({BuildReadAddressRequest(), Awaited::Address}, &CProvisionPort::AddressReadBack);
}

void CProvisionPort::AddressReadBack(bool ok, const ByteVector& reply, const CNoReply&) {
    if (!ok) {
        m_sensor.newAddress = m_nGiving; // unknown: never given to another one
        FinishSensor();
        return;
    }
    // Suppose 12 was being given. Reading back 12 means only the confirmation was lost, and 12
    // stays used. Reading back 80 means the write did not take, so 12 returns to the pool for
    // another sensor and no settings are sent.
    m_sensor.readBack = InterpretReply(reply).address;
    if (m_sensor.readBack == m_nGiving) {
        // It took the address: the settings follow, the failure stays reported.
        m_sensor.newAddress = m_nGiving;
        NextSetting();
        return;
    }
    m_pool.GiveBack(m_nGiving);
    m_sensor.givenBack = true;
    FinishSensor();
}

void CProvisionPort::NextSetting() {
    // The number of steps serves as the position. With two settings, 1 step gives index 0, 2 steps
    // give index 1, and 3 steps give 2, the size of the list, which means finished.
    const qsizetype done = m_sensor.steps.size() - 1; // after the address
    if (done == m_settings.size()) {
        FinishSensor();
        return;
    }
    m_sensor.steps << m_settingSteps[done];
    if (m_bStopping || !m_bOpen) {
        // Stopped, or the device has gone: what is left is reported undone.
        for (qsizetype i = done; i < m_settings.size(); ++i) {
            // The step at done was already added above. With three settings and a stop after the
            // first, done is 1: that step is only marked, and the one at index 2 is added and
            // marked.
            if (i > done)
                m_sensor.steps << m_settingSteps[i];
            CSensorStep& step = m_sensor.steps.last();
            step.done = false;
            step.errorKind = m_bOpen ? QStringLiteral("interrupted") : QStringLiteral("lost");
            step.error = m_bOpen ? CCli::tr("已中断，未发送") : CCli::tr("设备已断开，未发送");
        }
        FinishSensor();
        return;
    }
    Exchange(m_settings[done], &CProvisionPort::SettingDone);
}

void CProvisionPort::SettingDone(bool ok, const ByteVector&, const CNoReply& why) {
    CSensorStep& step = m_sensor.steps.last();
    // A setting that fails does not hold back the ones after it; each has its own outcome.
    step.ok = ok;
    step.error = why.text;
    step.errorKind = why.kind;
    NextSetting();
}

void CProvisionPort::FinishSensor() {
    if (m_sensor.outcome != CSensorResult::Outcome::Skipped) {
        const auto failed = std::find_if(m_sensor.steps.begin(), m_sensor.steps.end(),
                                         [](const CSensorStep& s) { return !s.ok; });
        if (failed != m_sensor.steps.end()) {
            m_sensor.outcome = CSensorResult::Outcome::Failed;
            m_sensor.errorKind = failed->errorKind;
            m_sensor.error = failed->error;
        }
    }
    m_nGiving = -1;
    m_sensor.lineEchoes = m_echo.Echoes();
    m_sensor.echoNote = m_echo.Note();
    if (onSensor)
        onSensor(*this, m_sensor);
    if (m_bStopping || m_bEndAfterSensor)
        End();
    else
        Leave();
}

// Waits until the sensor stops answering: it is being powered off, which is
// also how it takes its new settings.
void CProvisionPort::Leave() {
    if (!m_bOpen) {
        m_state = State::Absent; // it went with its port
        m_pollTimer.start();
        return;
    }
    m_state = State::Leaving;
    m_nLeaving = m_sensor.newAddress >= 0 ? m_sensor.newAddress
                 : m_sensor.readBack >= 0 ? m_sensor.readBack
                                          : m_sensor.oldAddress;
    m_lastHeard.start();
    m_reader.Reset();
    m_pollTimer.start();
    Poll();
}

void CProvisionPort::End() {
    // A second call does nothing, so onEnded is not told twice for one ending.
    if (m_state == State::Ended)
        return;
    m_state = State::Ended;
    m_pollTimer.stop();
    m_replyTimer.stop();
    // The exchange in progress is dropped without calling its continuation.
    m_bAwaiting = false;
    ClosePort();
    if (onEnded)
        onEnded(*this);
}
