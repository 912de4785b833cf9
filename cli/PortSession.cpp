#include "cli/PortSession.h"

#include "protocol/HexText.h"
#include "serial/CommError.h"

QString CPortTarget::Label() const {
    return com == 0 ? device : QStringLiteral("%1 (%2)").arg(given, device);
}

namespace {} // namespace

CPortSession::CPortSession(const CPortTarget& target, const CCliOptions& options)
    : m_target(target), m_opts(options), m_job(options) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CPortSession::OnTimeout);
    connect(&m_comm, &CMSComm::OnComm, this, &CPortSession::OnComm);
    connect(&m_comm, &CMSComm::LinkLost, this, &CPortSession::OnLinkLost);
}

CPortSession::~CPortSession() = default;

QString CPortSession::LineAt(int baud) const {
    QStringList fields = m_opts.line.split(u',');
    if (baud > 0)
        fields[0] = QString::number(baud);
    return fields.join(u',');
}

bool CPortSession::Open() {
    if (m_bOpened || m_bFinished)
        return m_bOpened;
    try {
        // The same steps, in the same order, as the window's opening of the port.
        if (m_target.com > 0)
            m_comm.SetCommPort(static_cast<short>(m_target.com));
        else
            m_comm.SetDevice(m_target.device);
        m_comm.SetInputMode(CMSComm::INPUT_MODE_BINARY);
        m_comm.SetInBufferSize(1024);
        m_comm.SetOutBufferSize(1024);
        m_comm.SetSettings(LineAt(0));
        m_comm.SetPortOpen(true);
        m_comm.SetRThreshold(1);
        m_comm.SetInputLen(0);
        m_comm.GetInput();
    } catch (const CCommError& e) {
        Fail(EXIT_NOT_OPENED, QStringLiteral("open"), e.Text());
        return false;
    }
    m_bOpened = true;
    return true;
}

void CPortSession::Start() {
    if (m_bStarted || m_bFinished)
        return;
    m_bStarted = true;
    if (!Open())
        return;
    // Whatever came in while the port stood open waiting for its turn is old.
    m_comm.GetInput();
    m_reader.Reset();
    if (m_opts.command == CliCommand::Monitor)
        return; // listens until stopped
    NextExchange();
}

void CPortSession::Close() {
    m_comm.SetPortOpen(false); // sends what is queued first: no frame is left half-written
}

void CPortSession::NextExchange() {
    const std::optional<CExchange> next = m_job.Next();
    if (!next) {
        Succeed();
        return;
    }
    m_exchange = *next;
    m_nAttempt = 0;
    m_badReply.clear();
    m_unexpectedReply.clear();
    m_result.request = m_exchange.request;
    m_result.reply.clear();
    if (m_exchange.baud > 0) {
        try {
            m_comm.SetSettings(LineAt(m_exchange.baud));
        } catch (const CCommError& e) {
            Fail(EXIT_NOT_OPENED, QStringLiteral("open"), e.Text());
            return;
        }
        // What was heard at the last rate means nothing at this one.
        m_comm.GetInput();
        m_reader.Reset();
    }
    Send();
}

void CPortSession::Send() {
    ++m_nAttempt;
    try {
        m_comm.SetOutput(m_exchange.request);
    } catch (const CCommError& e) {
        Fail(EXIT_NO_REPLY, QStringLiteral("lost"), e.Text());
        return;
    }
    if (m_exchange.awaited == Awaited::Nothing) {
        NextExchange();
        return;
    }
    m_bWaiting = true;
    m_timer.start(m_opts.timeoutMs);
}

void CPortSession::OnComm() {
    if (m_bFinished)
        return;
    const ByteVector bytes = m_comm.GetInput();
    for (const ReplyRead& read : m_reader.Feed(bytes)) {
        if (onHeard)
            onHeard(read);
        if (!m_bWaiting || m_bFinished)
            continue;
        if (!read.checksumOk) {
            m_badReply = read.frame; // reported at the timeout unless the reply comes
            continue;
        }
        if (!Accepts(m_exchange, read.frame)) {
            m_unexpectedReply = read.frame;
            continue;
        }
        m_timer.stop();
        m_bWaiting = false;
        m_result.reply = read.frame;
        m_job.Answered(read.frame);
        NextExchange();
    }
}

void CPortSession::OnTimeout() {
    if (m_bFinished || !m_bWaiting)
        return;
    if (m_nAttempt <= m_opts.retries) {
        Send();
        return;
    }
    m_bWaiting = false;
    if (m_job.GoOnAfterTimeout()) {
        NextExchange();
        return;
    }
    const int attempts = m_nAttempt;
    if (!m_badReply.empty()) {
        m_result.reply = m_badReply;
        Fail(EXIT_NO_REPLY, QStringLiteral("checksum"),
             CCli::tr("应答校验错误：%1").arg(HexText(m_badReply)));
    } else if (!m_unexpectedReply.empty()) {
        m_result.reply = m_unexpectedReply;
        QJsonObject ignored;
        Fail(EXIT_NO_REPLY, QStringLiteral("unexpected-reply"),
             CCli::tr("%1 毫秒内（共发送 %n 次）没有等到应答，只收到：%2（%3）", nullptr, attempts)
                 .arg(m_opts.timeoutMs)
                 .arg(HexText(m_unexpectedReply), DescribeReply(m_unexpectedReply, ignored)));
    } else {
        Fail(
            EXIT_NO_REPLY, QStringLiteral("no-reply"),
            CCli::tr("%1 毫秒内没有应答（共发送 %n 次）", nullptr, attempts).arg(m_opts.timeoutMs));
    }
}

void CPortSession::OnLinkLost() {
    if (m_bFinished)
        return;
    Fail(EXIT_NO_REPLY, QStringLiteral("lost"), CCli::tr("设备已断开"));
}

void CPortSession::Succeed() {
    if (m_opts.command == CliCommand::Find && m_job.FoundNothing()) {
        QStringList rates;
        for (int rate : m_opts.bauds)
            rates << QString::number(rate);
        Fail(EXIT_NO_REPLY, QStringLiteral("no-reply"),
             CCli::tr("在 %1 波特都没有传感器应答").arg(rates.join(QStringLiteral(", "))));
        return;
    }
    m_job.Describe(m_result);
    Finish();
}

void CPortSession::Fail(int exitCode, const QString& kind, const QString& error) {
    m_result.exitCode = exitCode;
    m_result.errorKind = kind;
    m_result.error = error;
    Finish();
}

void CPortSession::Stop(int exitCode, const QString& kind, const QString& error) {
    if (m_bFinished)
        return;
    if (kind.isEmpty())
        Finish();
    else
        Fail(exitCode, kind, error);
}

void CPortSession::Finish() {
    if (m_bFinished)
        return;
    m_bFinished = true;
    m_bWaiting = false;
    m_timer.stop();
    if (!m_bDeferClose)
        Close();
    emit Finished();
}
