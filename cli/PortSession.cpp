/*
 * Runs one command over one port as a chain of event-loop callbacks. Start opens the port, at once
 * or through OnPortOpenEnded, and Begin takes the first exchange from the job; Send writes it and
 * arms the timer, and OnComm or OnTimeout chooses between the next exchange, another attempt and
 * failure. Every ending goes through Finish, which m_bFinished lets take effect once. The free
 * functions ahead of the class hold the opening steps and the wording of notices and errors.
 */
#include "cli/PortSession.h"

#include "protocol/HexText.h"
#include "serial/CommError.h"
#include "serial/ShownName.h"

QString CPortTarget::Label() const {
    return com == 0 ? ShownName(device)
                    : QStringLiteral("%1 (%2)").arg(ShownName(given), ShownName(device));
}

QString LineAt(const QString& line, int baud) {
    // "9600,N,8,1" at 19200 becomes "19200,N,8,1". Splitting even an empty line yields one field,
    // so fields[0] exists.
    QStringList fields = line.split(u',');
    if (baud > 0)
        fields[0] = QString::number(baud);
    return fields.join(u',');
}

void StartOpeningPort(CMSComm& comm, const CPortTarget& target, const QString& line) {
    if (target.com > 0)
        comm.SetCommPort(static_cast<short>(target.com));
    else
        comm.SetDevice(target.device);
    comm.SetInputMode(CMSComm::INPUT_MODE_BINARY);
    comm.SetInBufferSize(1024);
    comm.SetOutBufferSize(1024);
    comm.SetSettings(line);
    comm.StartPortOpen();
}

void FinishOpeningPort(CMSComm& comm) {
    comm.SetRThreshold(1);
    comm.SetInputLen(0);
    comm.GetInput();
}

QStringList PortNotices(const CMSComm& comm, int newBaud) {
    QStringList notices;
    // The port is named by the line the notice is told on.
    const QString notice = comm.NetworkNotice(false);
    if (!notice.isEmpty())
        notices << notice;
    if (comm.IsRawNetworkPort() && newBaud > 0)
        notices << CCli::tr("传感器改用新波特率后，还须把串口服务器 %1 自己的线路波特率改为 %2，"
                            "否则再也听不到这个传感器。")
                       .arg(comm.DevicePath())
                       .arg(newBaud);
    return notices;
}

CNoReply NoAwaitedReply(int timeoutMs, int attempts, const ByteVector& badReply,
                        const ByteVector& unexpectedReply) {
    // The order of these tests sets the kind reported: a frame with a wrong checksum hides an
    // unexpected one, and either hides plain silence.
    if (!badReply.empty())
        return {QStringLiteral("checksum"), CCli::tr("应答校验错误：%1").arg(HexText(badReply)),
                badReply};
    if (!unexpectedReply.empty()) {
        QJsonObject ignored;
        return {
            QStringLiteral("unexpected-reply"),
            CCli::tr("%1 毫秒内（共发送 %n 次）没有等到应答，只收到：%2（%3）", nullptr, attempts)
                .arg(timeoutMs)
                .arg(HexText(unexpectedReply), DescribeReply(unexpectedReply, ignored)),
            unexpectedReply};
    }
    return {QStringLiteral("no-reply"),
            CCli::tr("%1 毫秒内没有应答（共发送 %n 次）", nullptr, attempts).arg(timeoutMs),
            {}};
}

// Only a reference to the options is kept, so they must outlive the session.
CPortSession::CPortSession(const CPortTarget& target, const CCliOptions& options)
    : m_target(target), m_opts(options), m_job(options) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CPortSession::OnTimeout);
    connect(&m_comm, &CMSComm::OnComm, this, &CPortSession::OnComm);
    connect(&m_comm, &CMSComm::LinkLost, this, &CPortSession::OnLinkLost);
    connect(&m_comm, &CMSComm::PortOpenEnded, this, &CPortSession::OnPortOpenEnded);
}

CPortSession::~CPortSession() = default;

bool CPortSession::Open() {
    if (m_bOpened || m_bFinished)
        return m_bOpened;
    if (m_bOpening)
        return true;
    try {
        // The same steps, in the same order, as the window's opening of the port.
        StartOpeningPort(m_comm, m_target, m_opts.line);
    } catch (const CCommError& e) {
        Fail(EXIT_NOT_OPENED, QStringLiteral("open"), e.Text());
        return false;
    }
    // No error and not open yet means a network port still connecting. True then says only that
    // nothing has failed, which is why Start looks at m_bOpened as well.
    if (!m_comm.GetPortOpen()) {
        m_bOpening = true;
        return true;
    }
    return AfterOpen();
}

bool CPortSession::AfterOpen() {
    try {
        FinishOpeningPort(m_comm);
    } catch (const CCommError& e) {
        Fail(EXIT_NOT_OPENED, QStringLiteral("open"), e.Text());
        return false;
    }
    // Each event takes a piece, so a stop signal is seen between pieces, and
    // reading waits while a few pieces wait: a flood is held back by the
    // line, not by our memory, however slowly the output is taken.
    m_comm.SetInputLen(INPUT_PIECE);
    m_comm.SetReadAheadLimit(4 * INPUT_PIECE);
    m_bOpened = true;
    if (onNotice) {
        for (const QString& notice :
             PortNotices(m_comm, m_opts.command == CliCommand::SetBaud ? m_opts.baud : 0))
            onNotice(notice);
    }
    return true;
}

void CPortSession::OnPortOpenEnded(const QString& error) {
    m_bOpening = false;
    // Stopped while still connecting: the result is settled, so the port is not set up and the
    // command does not begin.
    if (m_bFinished)
        return;
    if (!error.isEmpty()) {
        Fail(EXIT_NOT_OPENED, QStringLiteral("open"), error);
        return;
    }
    // After a bare Open the port now stands ready and a later Start calls Begin; only a command
    // already started begins here.
    if (AfterOpen() && m_bStarted)
        Begin();
}

void CPortSession::Start() {
    if (m_bStarted || m_bFinished)
        return;
    m_bStarted = true;
    if (Open() && m_bOpened)
        Begin();
}

void CPortSession::DropInput() {
    // One read takes at most a piece, so 10000 waiting bytes need three reads (4096, 4096 and
    // 1808).
    while (m_comm.InBufferCount() > 0)
        m_comm.GetInput();
    m_reader.Reset();
}

void CPortSession::Begin() {
    // Whatever came in while the port stood open waiting for its turn is old.
    DropInput();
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
    // Send counts this up to 1. The bad and unexpected replies are cleared here and not in Send,
    // so that the reason given at the end covers all attempts of the exchange.
    m_nAttempt = 0;
    m_badReply.clear();
    m_unexpectedReply.clear();
    m_result.request = m_exchange.request;
    m_result.reply.clear();
    m_echo.Begin();
    if (m_exchange.baud > 0) {
        try {
            m_comm.SetSettings(LineAt(m_opts.line, m_exchange.baud));
        } catch (const CCommError& e) {
            Fail(EXIT_NOT_OPENED, QStringLiteral("open"), e.Text());
            return;
        }
        // What was heard at the last rate means nothing at this one.
        DropInput();
    }
    Send();
}

void CPortSession::Send() {
    ++m_nAttempt;
    m_echo.Sent();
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
    if (m_bWaiting)
        m_echo.Notice(bytes, m_exchange);
    for (const ReplyRead& read : m_reader.Feed(bytes)) {
        if (onHeard)
            onHeard(read);
        // Frames heard outside a wait go to onHeard and no further; a monitor never waits, so that
        // is all it does with them.
        if (!m_bWaiting || m_bFinished)
            continue;
        if (!read.checksumOk) {
            m_badReply = read.frame; // reported at the timeout unless the reply comes
            continue;
        }
        // Tested before Accepts, so that our own request coming back is neither taken for the
        // answer nor reported as an unexpected reply.
        if (m_echo.IsEcho(read.frame, m_exchange))
            continue;
        if (!Accepts(m_exchange, read.frame)) {
            m_unexpectedReply = read.frame;
            continue;
        }
        // The wait ends before NextExchange, which may send and start a new one; the other way
        // round would cancel that new wait.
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
    // With 2 retries, attempts 1 and 2 send again and attempt 3 gives up: three sends in all, each
    // with the full timeout.
    if (m_nAttempt <= m_opts.retries) {
        Send();
        return;
    }
    m_bWaiting = false;
    if (m_job.GoOnAfterTimeout()) {
        NextExchange();
        return;
    }
    const CNoReply why =
        NoAwaitedReply(m_opts.timeoutMs, m_nAttempt, m_badReply, m_unexpectedReply);
    m_result.reply = why.reply;
    Fail(EXIT_NO_REPLY, why.kind, why.text);
}

void CPortSession::OnLinkLost() {
    // What came before the loss is heard first.
    while (!m_bFinished && m_comm.InBufferCount() > 0)
        OnComm();
    // A reply still in the buffer may have completed the command, which then stands as a success
    // despite the loss.
    if (m_bFinished)
        return;
    // A server that turned us away after the connection was made (raw TCP
    // has nothing to agree on first) never let the port open.
    if (m_comm.LinkLostAsBusy())
        Fail(EXIT_NOT_OPENED, QStringLiteral("open"), m_comm.LinkLostText());
    else
        Fail(EXIT_NO_REPLY, QStringLiteral("lost"),
             m_comm.LinkLostText().isEmpty() ? CCli::tr("设备已断开") : m_comm.LinkLostText());
}

void CPortSession::Succeed() {
    // Running out of exchanges otherwise means success, but a search that found no sensor fails,
    // naming its rates, such as "9600, 19200".
    if (m_opts.command == CliCommand::Find && m_job.FoundNothing()) {
        QStringList rates;
        for (int rate : m_opts.bauds)
            rates << QString::number(rate);
        Fail(EXIT_NO_REPLY, QStringLiteral("no-reply"),
             CCli::tr("在 %1 波特都没有传感器应答").arg(rates.join(QStringLiteral(", "))));
        return;
    }
    m_job.Describe(m_result);
    m_result.text += m_echo.Note();
    Finish();
}

// The result is written before Finish looks at m_bFinished, so call this only while the session is
// unfinished.
void CPortSession::Fail(int exitCode, const QString& kind, const QString& error) {
    m_result.exitCode = exitCode;
    m_result.errorKind = kind;
    m_result.error = error;
    // What was heard on a line that echoes explains a missing answer.
    if (kind == u"no-reply" || kind == u"unexpected-reply" || kind == u"checksum")
        m_result.error += m_echo.Note();
    Finish();
}

void CPortSession::Stop(int exitCode, const QString& kind, const QString& error) {
    if (m_bFinished)
        return;
    // With no kind the session ends without an error, and exitCode is not used.
    if (kind.isEmpty())
        Finish();
    else
        Fail(exitCode, kind, error);
}

void CPortSession::Finish() {
    if (m_bFinished)
        return;
    // Set before the port closes and the signal goes out, so that a call coming back from either
    // finds the session over. The signal is last, when the result is complete; after a deferred
    // close the port is still open then, and Close is left to the owner.
    m_bFinished = true;
    m_bWaiting = false;
    m_result.lineEchoes = m_echo.Echoes();
    m_timer.stop();
    if (!m_bDeferClose)
        Close();
    emit Finished();
}
