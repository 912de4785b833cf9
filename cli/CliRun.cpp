#include "cli/CliRun.h"

#include "cli/CliOutput.h"
#include "protocol/HexText.h"
#include "serial/CMSComm.h"
#include "serial/ComNames.h"
#include "serial/NetworkAddress.h"
#include "serial/ShownName.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonObject>

namespace {

// given has passed the command line's check: a refused name never gets here.
CPortTarget TargetFor(const QString& given) {
    const CPortName name = ClassifyPortName(given);
    if (name.IsRefused())
        throw CUsageError{name.strReason};
    CPortTarget target;
    target.given = given;
    target.com = name.nCom;
    target.device = name.kind == CPortName::Kind::Com ? ComDevicePath(name.nCom) : name.strName;
    return target;
}
// What two names must share to be one port: the device behind links, or one
// server's port, whichever URL form and spelling of the host reaches it.
struct CPortKey {
    QString given;
    std::optional<CNetworkAddress> address;
    QString device; // behind links, for a device

    explicit CPortKey(const CPortTarget& target)
        : given(target.given), address(CNetworkAddress::Parse(target.device)) {
        if (!address) {
            const QString canonical = QFileInfo(target.device).canonicalFilePath();
            device = canonical.isEmpty() ? target.device : canonical;
        }
    }

    // What both reach when the two are one port (a device, or HOST:PORT).
    std::optional<QString> Same(const CPortKey& other) const {
        if (address && other.address)
            return CNetworkAddress::SameServer(*address, *other.address,
                                               CNetworkLine::OPEN_LIMIT_MS);
        if (!address && !other.address && device == other.device)
            return device;
        return std::nullopt;
    }
};

bool IsRawNetworkDevice(const QString& device) {
    const auto address = CNetworkAddress::Parse(device);
    return address && !address->rfc2217;
}
} // namespace

QString NoPortText() {
    const QString hint = CMSComm::DeniedDevicesHint();
    return hint.isEmpty() ? CCli::tr("没有找到任何现有的串口。")
                          : CCli::tr("没有找到任何现有的串口；%1").arg(hint);
}

std::vector<CPortTarget> ResolvePorts(const QStringList& ports) {
    std::vector<CPortTarget> targets;
    if (ports.isEmpty() || ports == QStringList{QStringLiteral("all")}) {
        for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n) {
            if (IsComPortPresent(n))
                targets.push_back(TargetFor(ComPortName(n)));
        }
        return targets;
    }
    std::vector<CPortKey> keys;
    for (const QString& given : ports) {
        CPortTarget target = TargetFor(given);
        CPortKey key(target);
        for (const CPortKey& earlier : keys) {
            if (const auto same = key.Same(earlier))
                throw CUsageError{
                    (key.address ? CCli::tr("%1 和 %2 是同一个串口服务器端口（%3）。")
                                 : CCli::tr("%1 和 %2 是同一个设备（%3）。"))
                        .arg(ShownName(earlier.given), ShownName(given), ShownName(*same))};
        }
        keys.push_back(std::move(key));
        targets.push_back(target);
    }
    return targets;
}

CCliRun::CCliRun(const CCliOptions& options)
    : m_opts(options), m_out(&ResultOutput()), m_err(stderr) {}

int CCliRun::Start() {
    if (m_opts.command == CliCommand::Ports)
        return CheckResultsWritten(m_out, ListPorts());
    for (const CPortTarget& target : ResolvePorts(m_opts.ports)) {
        // find changes the line's rate, which raw TCP cannot carry.
        if (m_opts.command == CliCommand::Find && IsRawNetworkDevice(target.device)) {
            if (!m_opts.ports.isEmpty() && !m_opts.AllPorts())
                throw CUsageError{FindOverRawRefusal(target.given)};
            PrintNotice(m_err, m_opts.json, target.given, target.Label(),
                        FindOverRawRefusal(target.given));
            continue;
        }
        auto session = std::make_unique<CPortSession>(target, m_opts);
        session->onNotice = [this, port = target.given,
                             label = target.Label()](const QString& text) {
            // A notice that is the same for many ports is told for the first.
            if (m_told.contains(text))
                return;
            m_told << text;
            m_out.flush();
            PrintNotice(m_err, m_opts.json, port, label, text);
        };
        connect(session.get(), &CPortSession::Finished, this, &CCliRun::OnSessionFinished,
                Qt::QueuedConnection);
        if (m_opts.command == CliCommand::Monitor) {
            const CPortTarget& t = session->Target();
            session->onHeard = [this, &t](const ReplyRead& read) { PrintHeard(t, read); };
        }
        m_sessions.push_back(std::move(session));
    }
    m_printed.assign(m_sessions.size(), false);
    if (m_sessions.empty()) {
        PrintNotice(m_err, m_opts.json, QString(), QString(), NoPortText());
        // find reports that no sensor answered; other commands could open nothing.
        return m_opts.command == CliCommand::Find ? EXIT_NO_REPLY : EXIT_NOT_OPENED;
    }
    StartNext();
    return -1;
}

int CCliRun::ListPorts() {
    const std::vector<CPortTarget> targets = ResolvePorts({});
    // Said aside: the list itself stays empty.
    if (targets.empty())
        PrintNotice(m_err, m_opts.json, QString(), QString(), NoPortText());
    // A port another program holds is left out, and why is said aside.
    if (const QString held = CMSComm::HeldPortsHint(); !held.isEmpty())
        PrintNotice(m_err, m_opts.json, QString(), QString(), held);
    for (const QString& misnamed : MisnamedPortLinks())
        PrintNotice(m_err, m_opts.json, QString(), QString(), misnamed);
    const auto print = [this](const QString& port, const QString& device, const QString& error) {
        if (m_opts.json) {
            QJsonObject line{{QStringLiteral("kind"), QStringLiteral("port")},
                             {QStringLiteral("port"), port},
                             {QStringLiteral("device"), device}};
            if (!error.isEmpty()) {
                line[QStringLiteral("error")] = error;
                line[QStringLiteral("error_kind")] = QStringLiteral("url");
            }
            PrintJsonLine(m_out, line);
        } else {
            m_out << port << '\t' << ShownName(device);
            if (!error.isEmpty())
                m_out << '\t' << error;
            m_out << Qt::endl;
        }
    };
    // In COM order: the present ports, and the links to a URL that is not
    // right, with what is wrong (such a port is absent, in the window too).
    auto next = targets.begin();
    for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n) {
        if (next != targets.end() && next->com == n) {
            print(next->given, next->device, {});
            ++next;
            continue;
        }
        const QString device = ComDevicePath(n);
        QString error;
        if (CNetworkAddress::IsNetworkPortName(device) && !CNetworkAddress::Parse(device, &error))
            print(ComPortName(n), device, error);
    }
    return EXIT_ALL_DONE;
}

bool CCliRun::OneByOne() const {
    return m_opts.command == CliCommand::Find && m_opts.sequential;
}

void CCliRun::StartNext() {
    while (m_nStarted < m_sessions.size() && !m_bInterrupted) {
        CPortSession& session = *m_sessions[m_nStarted++];
        if (OneByOne())
            session.DeferClose();
        session.Start();
        if (OneByOne() && !session.IsFinished()) {
            // The next one starts when this one has finished. Its port opens now,
            // while this one waits for replies, so that the probes follow each
            // other without the opening (lock file and all) between them.
            if (m_nStarted < m_sessions.size()) {
                m_sessions[m_nStarted]->DeferClose();
                m_sessions[m_nStarted]->Open();
            }
            return;
        }
    }
}

void CCliRun::OnSessionFinished() {
    PrintReady();
    if (m_nPrinted < m_sessions.size())
        StartNext();
    // One after another, a finished port closes once the next one is probing.
    for (std::size_t i = 0; i < m_nStarted; ++i) {
        if (m_sessions[i]->IsFinished())
            m_sessions[i]->Close();
    }
    if (m_nPrinted == m_sessions.size())
        End();
}

void CCliRun::PrintReady() {
    // A monitor's sessions end only when stopped, so a port that could not be
    // opened or went away is told at once rather than after the ones before it.
    if (m_opts.command == CliCommand::Monitor) {
        for (std::size_t i = 0; i < m_sessions.size(); ++i) {
            if (!m_printed[i] && m_sessions[i]->IsFinished()) {
                m_printed[i] = true;
                ++m_nPrinted;
                PrintResult(*m_sessions[i]);
            }
        }
        return;
    }
    while (m_nPrinted < m_sessions.size() && m_sessions[m_nPrinted]->IsFinished())
        PrintResult(*m_sessions[m_nPrinted++]);
}

void CCliRun::PrintResult(const CPortSession& session) {
    const CPortResult& result = session.Result();
    m_nExitCode = std::max(m_nExitCode, result.exitCode);
    m_bFoundAny = m_bFoundAny || result.errorKind.isEmpty();
    if (m_opts.json) {
        QJsonObject object = result.values;
        object[QStringLiteral("kind")] = QStringLiteral("result");
        object[QStringLiteral("port")] = session.Target().given;
        object[QStringLiteral("device")] = session.Target().device;
        object[QStringLiteral("command")] = m_opts.commandName;
        if (!result.request.empty())
            object[QStringLiteral("request")] = HexText(result.request);
        if (!result.reply.empty())
            object[QStringLiteral("reply")] = HexText(result.reply);
        if (result.lineEchoes)
            object[QStringLiteral("line_echoes")] = true;
        if (!result.errorKind.isEmpty()) {
            object[QStringLiteral("error")] = result.error;
            object[QStringLiteral("error_kind")] = result.errorKind;
        }
        PrintJsonLine(m_out, object);
        return;
    }
    const QString label = session.Target().Label();
    if (!result.errorKind.isEmpty()) {
        m_out.flush();
        m_err << label << CCli::tr("：") << result.error << Qt::endl;
        return;
    }
    QString text = result.text;
    if (text.isEmpty())
        return; // a monitor that was stopped has nothing more to say
    if (result.powerCycle)
        text += CCli::tr("（%1）").arg(PowerCycleWarning());
    m_out << label << CCli::tr("：") << text << Qt::endl;
}

void CCliRun::PrintHeard(const CPortTarget& target, const ReplyRead& read) {
    const QString time = TimeStamp(QDateTime::currentDateTime());
    QJsonObject values;
    const QString text = read.checksumOk ? DescribeReply(read.frame, values)
                                         : CCli::tr("校验错误：%1").arg(HexText(read.frame));
    if (m_opts.json) {
        values[QStringLiteral("time")] = time;
        values[QStringLiteral("port")] = target.given;
        values[QStringLiteral("device")] = target.device;
        values[QStringLiteral("reply")] = HexText(read.frame);
        if (!read.checksumOk) {
            values[QStringLiteral("kind")] = QStringLiteral("checksum-error");
            values[QStringLiteral("error")] = text;
            values[QStringLiteral("error_kind")] = QStringLiteral("checksum");
        }
        PrintJsonLine(m_out, values);
    } else {
        m_out << time << ' ' << target.Label() << CCli::tr("：") << text;
        if (m_opts.raw && read.checksumOk)
            m_out << "  [" << HexText(read.frame) << ']';
        m_out << Qt::endl;
    }
    // Nobody reads the output any more (qln72t monitor | head): end as an
    // interrupt would, with the ports closed, rather than listen for nobody.
    if (ResultOutput().Error() != 0)
        QMetaObject::invokeMethod(this, &CCliRun::Interrupt, Qt::QueuedConnection);
}

void CCliRun::Interrupt() {
    if (m_bEnded)
        return;
    m_bInterrupted = true;
    // A monitor ends by being interrupted; any other command is cut short.
    const bool monitor = m_opts.command == CliCommand::Monitor;
    for (const auto& session : m_sessions) {
        if (monitor)
            session->Stop(EXIT_ALL_DONE, QString(), QString());
        else
            session->Stop(EXIT_INTERRUPTED, QStringLiteral("interrupted"), CCli::tr("已中断"));
    }
    // Sessions that never started have nothing to close.
    for (std::size_t i = m_nStarted; i < m_sessions.size(); ++i)
        m_sessions[i]->Stop(EXIT_INTERRUPTED, QStringLiteral("interrupted"), CCli::tr("已中断"));
}

void CCliRun::End() {
    if (m_bEnded)
        return;
    m_bEnded = true;
    // find succeeds when any sensor answered, whatever the other ports did.
    if (m_opts.command == CliCommand::Find)
        m_nExitCode = m_bFoundAny ? EXIT_ALL_DONE : EXIT_NO_REPLY;
    if (m_bInterrupted && m_opts.command != CliCommand::Monitor)
        m_nExitCode = EXIT_INTERRUPTED;
    m_nExitCode = CheckResultsWritten(m_out, m_nExitCode);
    m_err.flush();
    emit Done(m_nExitCode);
}
