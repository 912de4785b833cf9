/*
 * Runs one provisioning session over its serial ports and turns what they report into output, log
 * rows and an exit code. Start opens the log, marks the addresses it holds as used in the shared
 * pool and starts a CProvisionPort for each port; after that, results arrive through the ports'
 * callbacks on the event loop. OnGiving records an address before it is written, OnSensor logs,
 * prints and counts the outcome, and FollowPorts adds and drops ports under --port all. When the
 * addresses run out, the log or output fails, or the run is interrupted, the ports are told to
 * stop, and OnPortEnded sums up and emits Done after the last one.
 */
#include "cli/ProvisionRun.h"

#include "cli/CliOutput.h"
#include "cli/CliRun.h"
#include "serial/ComNames.h"

#include <QDateTime>
#include <QJsonArray>
#include <unistd.h>

namespace {
// A negative address means there is none, such as the -1 of a sensor that got no new address, and
// becomes null; 0 stays a number.
QJsonValue AddressValue(int address) {
    return address < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(address);
}

// A step's value as JSON: numbers for addresses and rates, names otherwise.
QJsonValue StepValue(const CSensorStep& step) {
    // toInt decides by the text alone: "38400" goes out as the number 38400, while a mode's name
    // fails to parse and stays a string.
    bool number = false;
    const int value = step.value.toInt(&number);
    return number ? QJsonValue(value) : QJsonValue(step.value);
}

// ok is asked first because done is true by default: only a step left unsent has both false and
// reads "not-sent".
QString StepResult(const CSensorStep& step) {
    return step.ok     ? QStringLiteral("ok")
           : step.done ? QStringLiteral("failed")
                       : QStringLiteral("not-sent");
}

// What became of the address, for people.
QString AddressText(const CSensorResult& sensor) {
    // The first step is the write-address, so steps must not be empty. Only skipped sensors are
    // reported without steps, and SensorText returns before it gets here with one.
    const CSensorStep& write = sensor.steps.first();
    const QString change = CCli::tr("地址 %1 → %2").arg(sensor.oldAddress).arg(write.value);
    if (write.ok)
        return change;
    // An unconfirmed write ends in one of three ways. With 10 written over 1: reading back 1 gives
    // 10 back to the pool, reading back 10 uses it up, and reading nothing (readBack still -1)
    // counts it as used up too.
    QString text = CCli::tr("%1 未确认（%2）").arg(change, write.error);
    if (sensor.givenBack)
        text +=
            CCli::tr("，读回地址 %1：%2 留给下一个传感器").arg(sensor.readBack).arg(write.value);
    else if (sensor.readBack >= 0)
        text += CCli::tr("，读回地址 %1：已用掉").arg(sensor.readBack);
    else
        text += CCli::tr("，读不回地址：%1 算作已用掉").arg(write.value);
    return text;
}

// The reason for a step that is not ok comes from step.error in both cases: the failed exchange,
// or why it was not sent.
QString SettingText(const CSensorStep& step) {
    const QString setting = QStringLiteral("%1 %2").arg(step.name, step.value);
    if (step.ok)
        return setting;
    return step.done ? CCli::tr("%1 失败（%2）").arg(setting, step.error)
                     : CCli::tr("%1 未做（%2）").arg(setting, step.error);
}

// One line for a sensor: the port, the address it had and got, each setting
// and how it went.
QString SensorText(const CPortTarget& target, const CSensorResult& sensor,
                   const QString& progress = QString()) {
    // progress is left out for the log row and the summary's list of failures, where counts taken
    // at that moment would be stale.
    const QString label = target.Label() + CCli::tr("：");
    if (sensor.outcome == CSensorResult::Outcome::Skipped)
        return label + sensor.error + progress + sensor.echoNote;
    QStringList parts = {AddressText(sensor)};
    // Step 0 is the address, which AddressText has told already; the settings start at 1.
    for (qsizetype i = 1; i < sensor.steps.size(); ++i)
        parts << SettingText(sensor.steps[i]);
    return label + parts.join(CCli::tr("，")) + CCli::tr("：") +
           (sensor.outcome == CSensorResult::Outcome::SetUp ? CCli::tr("已设好")
                                                            : CCli::tr("失败")) +
           progress + sensor.echoNote;
}

// The sensor as one JSON object. The keys of progress are merged in last and would replace equal
// ones, so they have to stay distinct from the sensor's own keys.
QJsonObject SensorJson(const CPortTarget& target, const CSensorResult& sensor,
                       const QJsonObject& progress) {
    QJsonObject object{{QStringLiteral("kind"), QStringLiteral("sensor")},
                       {QStringLiteral("time"), sensor.time},
                       {QStringLiteral("port"), target.given},
                       {QStringLiteral("device"), target.device},
                       {QStringLiteral("old_address"), sensor.oldAddress},
                       {QStringLiteral("new_address"), AddressValue(sensor.newAddress)}};
    // A read-back takes place only after an unconfirmed write, so the key is absent otherwise,
    // unlike new_address, which is always there and may be null.
    if (sensor.readBack >= 0)
        object[QStringLiteral("read_back")] = sensor.readBack;
    if (sensor.lineEchoes)
        object[QStringLiteral("line_echoes")] = true;
    QJsonArray steps;
    for (const CSensorStep& step : sensor.steps) {
        QJsonObject s{{QStringLiteral("step"), step.name},
                      {QStringLiteral("value"), StepValue(step)},
                      {QStringLiteral("result"), StepResult(step)}};
        // Unsent steps carry an error as well, with a kind such as "interrupted" or "lost".
        if (!step.ok) {
            s[QStringLiteral("error")] = step.error;
            s[QStringLiteral("error_kind")] = step.errorKind;
        }
        steps << s;
    }
    object[QStringLiteral("steps")] = steps;
    switch (sensor.outcome) {
    case CSensorResult::Outcome::SetUp:
        object[QStringLiteral("result")] = QStringLiteral("ok");
        break;
    case CSensorResult::Outcome::Failed:
        object[QStringLiteral("result")] = QStringLiteral("failed");
        break;
    case CSensorResult::Outcome::Skipped:
        object[QStringLiteral("result")] = QStringLiteral("skipped");
        break;
    }
    // A failed sensor can still have a new_address: the address may be written and a later setting
    // go unanswered.
    if (sensor.outcome != CSensorResult::Outcome::SetUp) {
        object[QStringLiteral("error")] = sensor.error;
        object[QStringLiteral("error_kind")] = sensor.errorKind;
    }
    for (auto it = progress.begin(); it != progress.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// The log's row: the settings with their results in words that do not
// depend on the language; the result with its reason for people.
CProvisionRow SensorRow(const CPortTarget& target, const CSensorResult& sensor) {
    CProvisionRow row;
    row.time = sensor.time;
    row.port = target.given;
    row.oldAddress = sensor.oldAddress;
    row.newAddress = sensor.newAddress;
    QStringList settings;
    // Builds text such as "set-baud=38400 ok; output-mode=answer interrupted": a step that is not
    // ok shows its error kind instead of "failed". The address step is passed over, as the row has
    // columns for the addresses.
    for (qsizetype i = 1; i < sensor.steps.size(); ++i) {
        const CSensorStep& step = sensor.steps[i];
        settings << QStringLiteral("%1=%2 %3")
                        .arg(step.name, step.value, step.ok ? StepResult(step) : step.errorKind);
    }
    row.settings = settings.join(QStringLiteral("; "));
    switch (sensor.outcome) {
    case CSensorResult::Outcome::SetUp:
        row.result = QStringLiteral("ok");
        break;
    case CSensorResult::Outcome::Failed:
        row.result = QStringLiteral("failed: ") + SensorText(target, sensor);
        break;
    case CSensorResult::Outcome::Skipped:
        row.result = QStringLiteral("skipped: ") + sensor.error;
        break;
    }
    return row;
}
// The row written just before a sensor's write-address goes out.
CProvisionRow PendingRow(const CPortTarget& target, const CSensorResult& sensor, int address) {
    // The settings stay empty, since nothing has been sent yet. When the set-up ends, SensorRow
    // makes a second row with the same time, port and old address.
    CProvisionRow row;
    row.time = sensor.time;
    row.port = target.given;
    row.oldAddress = sensor.oldAddress;
    row.newAddress = address;
    row.result = QLatin1String(LOG_RESULT_PENDING);
    return row;
}

// "address 10: written on COM4 at 14:03:12, not confirmed: check that sensor"
QString UnfinishedText(const CUnfinishedWrite& write) {
    // A time that does not parse, as in a row cut short, is shown as it stands rather than
    // dropped.
    const QDateTime time = QDateTime::fromString(write.time, Qt::ISODateWithMs);
    const QString clock = time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : write.time;
    if (write.address < 0)
        return CCli::tr("记录文件的最后一行（%1 在 %2 上）被截断，其中没有地址")
            .arg(clock, write.port);
    // The first arg fills %1; the second fills %2 with the port and %3 with the time, which the
    // text names in the opposite order.
    return CCli::tr("地址 %1：%3 在 %2 上已写入，未确认：请检查该传感器")
        .arg(write.address)
        .arg(write.port, clock);
}

// The time goes out as the log has it, not shortened to the clock as in UnfinishedText; a row
// without an address gives null.
QJsonArray UnfinishedJson(const QList<CUnfinishedWrite>& writes) {
    QJsonArray array;
    for (const CUnfinishedWrite& write : writes)
        array << QJsonObject{{QStringLiteral("address"), AddressValue(write.address)},
                             {QStringLiteral("port"), write.port},
                             {QStringLiteral("time"), write.time}};
    return array;
}
} // namespace

CProvisionRun::CProvisionRun(const CCliOptions& options)
    : m_opts(options), m_pool(options.first, options.last), m_bell(STDERR_FILENO, options.quiet),
      m_bFollow(options.AllPorts()), m_out(&ResultOutput()), m_err(stderr) {
    // The timer is only prepared here; Start sets it going, and only when the run follows all
    // ports.
    m_rescanTimer.setInterval(m_periods.rescanMs);
    connect(&m_rescanTimer, &QTimer::timeout, this, &CProvisionRun::FollowPorts);
}

// Returns the exit code if the run is over before it began, or -1 once the ports are working; in
// that case the code comes later with Done.
int CProvisionRun::Start() {
    const std::vector<CPortTarget> targets = ResolvePorts(m_opts.ports);
    if (targets.empty()) {
        PrintNotice(m_err, m_opts.json, QString(), QString(), NoPortText());
        // --port all waits for a port to be plugged in.
        if (!m_bFollow)
            return EXIT_NOT_OPENED;
    }
    // The log has to be read before any port starts: a port takes addresses from the pool as soon
    // as a sensor answers, and one that the log holds must be marked by then.
    if (!m_opts.log.isEmpty()) {
        try {
            m_log.Open(m_opts.log);
        } catch (const CLogError& e) {
            m_err << CCli::tr("qln72t：%1").arg(e.text) << Qt::endl;
            return e.exitCode;
        }
        for (int address : m_log.AddressesRead())
            m_pool.MarkUsed(address);
    }
    PrintStart(targets);
    // Checked after the start line is printed, so an output that cannot take even that line ends
    // the run before a sensor is touched. A pool used up by the log ends it here as well, with a
    // summary.
    if (m_pool.NextFree() < 0 || OutputGone()) {
        PrintSummary();
        return Finish(EXIT_ALL_DONE);
    }
    for (const CPortTarget& target : targets)
        AddPort(target, false);
    if (m_bFollow)
        m_rescanTimer.start();
    return -1;
}

// The callbacks are set before Start, because Start tries to open the port at once and can already
// have a notice to give.
void CProvisionRun::AddPort(const CPortTarget& target, bool late) {
    // Names stay in this list after their port is dropped, so FollowPorts can tell a new port from
    // one that is back.
    m_followed << target.given;
    auto port = std::make_unique<CProvisionPort>(target, m_opts, m_periods, m_pool, late);
    port->onSensor = [this](CProvisionPort& p, const CSensorResult& s) { OnSensor(p, s); };
    port->onNotice = [this](CProvisionPort& p, const QString& text) { OnNotice(p, text); };
    port->onGiving = [this](CProvisionPort& p, const CSensorResult& s, int address) {
        return OnGiving(p, s, address);
    };
    port->onEnded = [this](CProvisionPort&) {
        // Queued because a port reports its end from inside its own End, often within a loop over
        // m_ports. The check of all the ports then runs after those calls have returned.
        QMetaObject::invokeMethod(this, &CProvisionRun::OnPortEnded, Qt::QueuedConnection);
    };
    m_ports.push_back(std::move(port));
    m_ports.back()->Start();
}

// --port all follows the port folder: a port that appears is taken, one whose
// device has gone while it was not open is let go. Each is told once: an
// adapter unplugged between two sensors comes and goes all day.
void CProvisionRun::FollowPorts() {
    // A port added now would have missed the call to stop, and OnPortEnded would wait for it
    // forever.
    if (m_bStopping)
        return;
    for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n) {
        const QString name = ComPortName(n);
        const auto it = std::find_if(m_ports.begin(), m_ports.end(), [&](const auto& port) {
            return port->Target().given == name;
        });
        // AddPort may grow m_ports and invalidate the iterator, so the search is done anew for
        // each name and nothing uses it after adding. Only a name never followed before is added
        // as late, which makes the port say that it waits.
        if (it == m_ports.end()) {
            if (IsComPortPresent(n))
                AddPort(ResolvePorts({name}).front(), !m_followed.contains(name));
            continue;
        }
        // Its own lock makes an open port look held, so only one that is away is judged.
        if ((*it)->IsAway() && !ProbeComPort(n, false).bUsable) {
            // The notice comes before the erase because it reads the port's target.
            if (!m_letGo.contains(name)) {
                m_letGo << name;
                OnNotice(**it, CCli::tr("已拔下，接回时再用"));
            }
            // This destroys the port, which is possible here because the timer calls this method,
            // not one of the port's own callbacks. If the device comes back, a later round makes a
            // new port with fresh state.
            m_ports.erase(it);
        }
    }
}

void CProvisionRun::PrintStart(const std::vector<CPortTarget>& targets) {
    QStringList ports;
    for (const CPortTarget& target : targets)
        ports << target.given;
    const int next = m_pool.NextFree();
    // JSON always has next_address, null when none is free, and the log's keys only with a log
    // open. The text for people mentions the log only if it already had rows.
    if (m_opts.json) {
        QJsonObject start{{QStringLiteral("kind"), QStringLiteral("start")},
                          {QStringLiteral("ports"), QJsonArray::fromStringList(ports)},
                          {QStringLiteral("first"), m_opts.first},
                          {QStringLiteral("last"), m_opts.last},
                          {QStringLiteral("factory_address"), m_opts.factoryAddress},
                          {QStringLiteral("next_address"), AddressValue(next)},
                          {QStringLiteral("warning"), PowerCycleWarning()}};
        if (m_log.IsOpen()) {
            start[QStringLiteral("log")] = m_log.Path();
            QJsonArray addresses;
            for (int address : m_log.AddressesRead())
                addresses << address;
            start[QStringLiteral("log_rows")] = m_log.RowsRead();
            start[QStringLiteral("log_addresses")] = addresses;
            start[QStringLiteral("log_unfinished")] = UnfinishedJson(m_log.Unfinished());
        }
        PrintJsonLine(m_out, start);
        return;
    }
    m_out << CCli::tr("注意：%1。每个传感器设好后请给它断电或拔下，再接下一个。")
                 .arg(PowerCycleWarning())
          << Qt::endl;
    if (m_log.IsOpen() && m_log.RowsRead() > 0)
        m_out << CCli::tr("接着记录文件 %1：其中已记有 %n 个传感器，已分配的地址不再分配。",
                          nullptr, m_log.RowsRead())
                     .arg(m_log.Path())
              << Qt::endl;
    PrintUnfinished();
    // Start ends the run right after this message, so no waiting is announced. Otherwise, with
    // --port all, the list of ports may still be empty, which is why that text is trimmed.
    if (next < 0)
        m_out << CCli::tr("地址 %1～%2 已全部分配。").arg(m_opts.first).arg(m_opts.last)
              << Qt::endl;
    else
        m_out << CCli::tr("在 %1 上等待传感器；分配地址 %2～%3，下一个为 %4%5。")
                     .arg(m_bFollow ? CCli::tr("%1（以及此后接上的串口）")
                                          .arg(ports.join(QStringLiteral(", ")))
                                          .trimmed()
                                    : ports.join(QStringLiteral(", ")))
                     .arg(m_opts.first)
                     .arg(m_opts.last)
                     .arg(next)
                     .arg(SettingsText())
              << Qt::endl;
}

// ", then set-baud 38400, output-mode answer" for the start line.
QString CProvisionRun::SettingsText() const {
    // Taken from the same function that gives each port its requests, so the line names the
    // settings in the order they are sent.
    QStringList settings;
    for (const CProvisionSetting& setting : ProvisionSettings(m_opts))
        settings << QStringLiteral("%1 %2").arg(setting.step.name, setting.step.value);
    return settings.isEmpty() ? QString()
                              : CCli::tr("，然后 %1").arg(settings.join(CCli::tr("，")));
}

// Answers a port that is about to write an address: true lets the write go out, false makes the
// port give the address back and end. Without a log there is nothing to record, so the answer is
// true.
bool CProvisionRun::OnGiving(CProvisionPort& port, const CSensorResult& sensor, int address) {
    if (!m_log.IsOpen())
        return true;
    // After one failure no further row is tried, and every later request for an address is
    // refused.
    if (!m_bLogFailed && m_log.Append(PendingRow(port.Target(), sensor, address)))
        return true;
    // The asking port is already setting up, so Stop merely marks it; the false returned below is
    // what ends it.
    LogFailed();
    return false;
}

void CProvisionRun::LogFailed() {
    if (!m_bLogFailed) {
        // Without its log the run could hand out an address twice next time.
        m_bLogFailed = true;
        m_err << CCli::tr("qln72t：%1").arg(m_log.Error()) << Qt::endl;
    }
    // Harmless when repeated: Stop does nothing more to a port that has ended.
    StopAll();
}

// How far the station is: " (3/20 done, 17 addresses left)" with --last,
// " (3 done, next 13)" without.
QString CProvisionRun::ProgressText() const {
    const int done = m_pool.Done();
    const int next = m_pool.NextFree();
    if (m_opts.lastGiven)
        return CCli::tr("（已完成 %1/%2，还剩 %n 个地址）", nullptr, m_pool.Size() - done)
            .arg(done)
            .arg(m_pool.Size());
    if (next < 0)
        return CCli::tr("（已完成 %1，地址已用完）").arg(done);
    return CCli::tr("（已完成 %1，下一个 %2）").arg(done).arg(next);
}

// The counts of ProgressText as keys for SensorJson to merge in; total and addresses_left appear
// only with --last.
QJsonObject CProvisionRun::ProgressJson() const {
    QJsonObject progress{{QStringLiteral("done"), m_pool.Done()},
                         {QStringLiteral("next_address"), AddressValue(m_pool.NextFree())}};
    if (m_opts.lastGiven) {
        progress[QStringLiteral("total")] = m_pool.Size();
        progress[QStringLiteral("addresses_left")] = m_pool.Size() - m_pool.Done();
    }
    return progress;
}

bool CProvisionRun::OutputGone() const {
    // The error is that of the device under m_out, so it shows a failed write only once the text
    // has been flushed to it.
    return ResultOutput().Error() != 0;
}

// Called from the port's FinishSensor before the port chooses between ending and waiting for the
// next sensor. A stop asked for in here therefore only sets the port's flag, and the port ends
// itself when this returns.
void CProvisionRun::OnSensor(CProvisionPort& port, const CSensorResult& sensor) {
    const CPortTarget& target = port.Target();
    switch (sensor.outcome) {
    case CSensorResult::Outcome::SetUp:
        ++m_nSetUp;
        break;
    case CSensorResult::Outcome::Skipped:
        ++m_nSkipped;
        break;
    case CSensorResult::Outcome::Failed: {
        // Kept for the summary, which names each failed sensor again.
        m_failedText << SensorText(target, sensor);
        QJsonObject failed{{QStringLiteral("port"), target.given},
                           {QStringLiteral("device"), target.device},
                           {QStringLiteral("old_address"), sensor.oldAddress},
                           {QStringLiteral("new_address"), AddressValue(sensor.newAddress)},
                           {QStringLiteral("error"), sensor.error},
                           {QStringLiteral("error_kind"), sensor.errorKind}};
        m_failedJson << failed;
        break;
    }
    }
    // The row is on the disk before the line is seen: a line never tells of
    // a sensor that the log has lost.
    if (m_log.IsOpen() && !m_bLogFailed && !m_log.Append(SensorRow(target, sensor)))
        LogFailed();
    if (m_opts.json)
        PrintJsonLine(m_out, SensorJson(target, sensor, ProgressJson()));
    else
        m_out << SensorText(target, sensor, ProgressText()) << Qt::endl;
    // A skipped sensor rings like a failed one: both need the installer to look.
    m_bell.Ring(sensor.outcome == CSensorResult::Outcome::SetUp);
    // Nobody sees the results any more (a closed terminal, a full disk, the
    // reader of a pipe gone): the run ends as after Ctrl+C, rather than set
    // up sensors that nobody is told about.
    if (OutputGone()) {
        // Other ports stop after the request in progress, and their sensors are reported with the
        // rest undone.
        StopAll();
    } else if (m_pool.NextFree() < 0) {
        // The addresses are used up: a sensor that another port is setting
        // up still gets all its settings.
        m_bStopping = true;
        // No port may join from here on, and waiting ports end at once, since there is no address
        // left to give them.
        m_rescanTimer.stop();
        for (const auto& p : m_ports)
            p->StopWhenDone();
    }
}

void CProvisionRun::OnNotice(CProvisionPort& port, const QString& text) {
    // Results and notices go to two streams; flushing the first keeps them in order on a terminal.
    m_out.flush();
    PrintNotice(m_err, m_opts.json, port.Target().given, port.Target().Label(), text);
}

void CProvisionRun::Interrupt() {
    StopAll();
}

// May run more than once and from within a port's callback. The stopping flag is set first, since
// OnPortEnded ignores ports that end without it.
void CProvisionRun::StopAll() {
    m_bStopping = true;
    m_rescanTimer.stop();
    for (const auto& port : m_ports)
        port->Stop();
    // With no port there is no onEnded to wait for, so the check is posted by hand; otherwise Done
    // would never be emitted.
    if (m_ports.empty()) // --port all with no port left
        QMetaObject::invokeMethod(this, &CProvisionRun::OnPortEnded, Qt::QueuedConnection);
}

// Comes once for each port that ends, and goes on only when all have. If two ports end in one
// StopAll, both queued calls find all ports ended; m_bEnded keeps the second from printing another
// summary.
void CProvisionRun::OnPortEnded() {
    // A port of --port all may end only with the run.
    if (m_bEnded || !m_bStopping)
        return;
    for (const auto& port : m_ports) {
        if (!port->IsEnded())
            return;
    }
    m_bEnded = true;
    PrintSummary();
    // Skipped sensors do not count as failures. A log that could not be written outranks failed
    // sensors, and Finish may still change the code for the output's sake.
    int code = m_failedText.isEmpty() ? EXIT_ALL_DONE : EXIT_NO_REPLY;
    if (m_bLogFailed)
        code = EXIT_NOT_WRITTEN;
    code = Finish(code);
    // The last result's bells are heard to their end.
    m_bell.WhenQuiet([this, code] { emit Done(code); });
}

void CProvisionRun::PrintSummary() {
    // Asked again at the end, as addresses were taken, and perhaps given back, since the start
    // line.
    const int next = m_pool.NextFree();
    if (m_opts.json) {
        QJsonArray failed;
        for (const QJsonObject& f : m_failedJson)
            failed << f;
        PrintJsonLine(m_out, {{QStringLiteral("kind"), QStringLiteral("summary")},
                              {QStringLiteral("set_up"), m_nSetUp},
                              {QStringLiteral("skipped"), m_nSkipped},
                              {QStringLiteral("failed"), failed},
                              {QStringLiteral("unfinished"), UnfinishedJson(m_log.Unfinished())},
                              {QStringLiteral("next_address"), AddressValue(next)}});
        return;
    }
    // The number set up is told even when it is 0; skipped and failed ones are mentioned only if
    // there are any.
    QString counts = CCli::tr("设好 %n 个传感器", nullptr, m_nSetUp);
    if (m_nSkipped > 0)
        counts += CCli::tr("，") + CCli::tr("跳过 %n 个", nullptr, m_nSkipped);
    if (!m_failedText.isEmpty())
        counts +=
            CCli::tr("，") + CCli::tr("失败 %n 个", nullptr, static_cast<int>(m_failedText.size()));
    m_out << counts << CCli::tr("。") << Qt::endl;
    for (const QString& failed : m_failedText)
        m_out << CCli::tr("失败：") << failed << Qt::endl;
    PrintUnfinished();
    if (next < 0)
        m_out << CCli::tr("地址已用完。") << Qt::endl;
    else
        m_out << CCli::tr("下一个空闲地址：%1").arg(next) << Qt::endl;
}

// The sensors that an earlier run may have given an address without
// hearing it confirmed: each one is to be checked by hand.
void CProvisionRun::PrintUnfinished() {
    for (const CUnfinishedWrite& write : m_log.Unfinished())
        m_out << UnfinishedText(write) << Qt::endl;
}

// The last step of each way out that has printed results. The code it returns is the one to exit
// with, as CheckResultsWritten can replace the one passed in.
int CProvisionRun::Finish(int exitCode) {
    m_err.flush();
    return CheckResultsWritten(m_out, exitCode);
}
