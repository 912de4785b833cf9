/*
 * Carries one command through one port as a chain of event-loop callbacks. Opening leads to Begin,
 * and NextExchange then takes one exchange after another from the job. Send writes it and starts
 * the timer, and either the awaited frame in OnComm or the last timeout moves the chain on. Each
 * ending passes through Finish, which acts once and emits Finished. m_bWaiting holds only from a
 * send to its answer or last timeout, and m_bFinished makes the handlers ignore events that come
 * late.
 */
#include "cli/PortSession.h"

#include "protocol/HexText.h"
#include "serial/CommError.h"

QString CPortTarget::Label() const {
    return com == 0 ? device : QStringLiteral("%1 (%2)").arg(given, device);
}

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

// Replaces only the first field, the rate: "9600,n,8,1" with 19200 becomes "19200,n,8,1". A baud
// of 0 leaves the line as the options give it.
QString CPortSession::LineAt(int baud) const {
    QStringList fields = m_opts.line.split(u',');
    if (baud > 0)
        fields[0] = QString::number(baud);
    return fields.join(u',');
}

// May be called ahead of Start, which calls it again; a port that is open or still opening is not
// opened twice. True can also mean "still opening", so whoever wants to send must test m_bOpened
// as well. When opening fails, Finished has already been emitted by the time this returns false.
bool CPortSession::Open() {
    if (m_bOpened || m_bFinished)
        return m_bOpened;
    if (m_bOpening)
        return true;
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
        m_comm.StartPortOpen();
    } catch (const CCommError& e) {
        Fail(EXIT_NOT_OPENED, QStringLiteral("open"), e.Text());
        return false;
    }
    // No error and not open yet: OnPortOpenEnded carries on from here.
    if (!m_comm.GetPortOpen()) {
        m_bOpening = true;
        return true;
    }
    return AfterOpen();
}

bool CPortSession::AfterOpen() {
    try {
        m_comm.SetRThreshold(1);
        m_comm.SetInputLen(0);
        m_comm.GetInput();
    } catch (const CCommError& e) {
        Fail(EXIT_NOT_OPENED, QStringLiteral("open"), e.Text());
        return false;
    }
    // Set only once the steps above have passed, so an error in them counts as a port that did not
    // open.
    m_bOpened = true;
    const QString notice = m_comm.NetworkNotice();
    if (onNotice && !notice.isEmpty())
        onNotice(notice);
    // Changing the sensor's rate does not change the serial server's own line, so the operator is
    // told to set that by hand, or the sensor is no longer heard.
    if (onNotice && m_comm.IsRawNetworkPort() && m_opts.command == CliCommand::SetBaud)
        onNotice(CCli::tr("传感器改用新波特率后，还须把串口服务器 %1 自己的线路波特率改为 %2，"
                          "否则再也听不到这个传感器。")
                     .arg(m_comm.DevicePath())
                     .arg(m_opts.baud));
    return true;
}

void CPortSession::OnPortOpenEnded(const QString& error) {
    m_bOpening = false;
    // Stop may have ended the session while the port was opening; its result must stay as it is.
    if (m_bFinished)
        return;
    if (!error.isEmpty()) {
        Fail(EXIT_NOT_OPENED, QStringLiteral("open"), error);
        return;
    }
    // When Start came during the opening it left the command to be begun here. If it has not come
    // yet, the port just stands open until its turn.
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

void CPortSession::Begin() {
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
    // Both are cleared here and not in Send, so a reply heard on the first attempt can still
    // explain the timeout of the last one.
    m_badReply.clear();
    m_unexpectedReply.clear();
    m_result.request = m_exchange.request;
    m_result.reply.clear();
    // The count and the tail belong to one exchange. m_bLineEchoes is kept, since echoing is a
    // property of the line.
    m_nEchoesDue = 0;
    m_heardTail.clear();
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
    // Counted only once the line is known to echo. In the exchange that reveals the echo the count
    // may still be 0, and IsEcho then recognises the copy by its second test.
    if (m_bLineEchoes)
        ++m_nEchoesDue;
    try {
        m_comm.SetOutput(m_exchange.request);
    } catch (const CCommError& e) {
        Fail(EXIT_NO_REPLY, QStringLiteral("lost"), e.Text());
        return;
    }
    // Nothing will answer, so the next exchange follows at once without the timer.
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
    // Looks at the raw bytes, so it does not depend on how the reader cuts them into frames.
    NoticeEcho(bytes);
    for (const ReplyRead& read : m_reader.Feed(bytes)) {
        if (onHeard)
            onHeard(read);
        // Tested for each frame, since onHeard or an earlier frame of the same batch may have
        // ended the wait. While monitoring nothing is ever awaited, so frames go no further than
        // onHeard.
        if (!m_bWaiting || m_bFinished)
            continue;
        if (!read.checksumOk) {
            m_badReply = read.frame; // reported at the timeout unless the reply comes
            continue;
        }
        if (IsEcho(read.frame))
            continue;
        if (!Accepts(m_exchange, read.frame)) {
            m_unexpectedReply = read.frame;
            continue;
        }
        // Timer and flag are cleared before NextExchange, which may send and set both again.
        m_timer.stop();
        m_bWaiting = false;
        m_result.reply = read.frame;
        m_job.Answered(read.frame);
        NextExchange();
    }
}

void CPortSession::NoticeEcho(std::span<const Byte> bytes) {
    const ByteVector& request = m_exchange.request;
    // A request that could be its own answer proves nothing when it comes back.
    if (m_bLineEchoes || !m_bWaiting || request.empty() || Accepts(m_exchange, request))
        return;
    for (Byte b : bytes) {
        // A sliding window as long as the request: with a request of 5 bytes, after 7 bytes heard
        // it holds the 3rd to the 7th. An echo is so found even when other bytes come before it.
        m_heardTail.push_back(b);
        if (m_heardTail.size() > request.size())
            m_heardTail.erase(m_heardTail.begin());
        if (m_heardTail == request) {
            m_bLineEchoes = m_result.lineEchoes = true;
            return;
        }
    }
}

bool CPortSession::IsEcho(const ByteVector& frame) {
    if (frame != m_exchange.request)
        return false;
    // This matters where the right answer has the same bytes as the request. After one send on an
    // echoing line the count is 1: the first copy lowers it to 0 and is passed over, the second is
    // left to be taken as the reply.
    if (m_nEchoesDue > 0) {
        --m_nEchoesDue;
        return true;
    }
    // Our own request, and not what it waits for: nothing but the line sends that.
    if (Accepts(m_exchange, frame))
        return false;
    m_bLineEchoes = m_result.lineEchoes = true;
    return true;
}

QString CPortSession::EchoNote() const {
    return m_bLineEchoes ? CCli::tr("；线路把发出的数据原样送回（回环插头，或听得见自己发送的 "
                                    "RS-485 适配器），送回的数据不算应答")
                         : QString();
}

void CPortSession::OnTimeout() {
    if (m_bFinished || !m_bWaiting)
        return;
    // The first send is not a retry: with 2 retries, attempts 1 and 2 lead to another send and
    // attempt 3 ends the exchange, so 3 sends in all.
    if (m_nAttempt <= m_opts.retries) {
        Send();
        return;
    }
    m_bWaiting = false;
    // Silence need not end the command: the job may have further exchanges to try.
    if (m_job.GoOnAfterTimeout()) {
        NextExchange();
        return;
    }
    const int attempts = m_nAttempt;
    // A frame with a wrong checksum is reported before a good but unexpected one when both were
    // heard.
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
    // A server that turned us away after the connection was made (raw TCP
    // has nothing to agree on first) never let the port open.
    if (m_comm.LinkLostAsBusy())
        Fail(EXIT_NOT_OPENED, QStringLiteral("open"), m_comm.LinkLostText());
    else
        Fail(EXIT_NO_REPLY, QStringLiteral("lost"),
             m_comm.LinkLostText().isEmpty() ? CCli::tr("设备已断开") : m_comm.LinkLostText());
}

void CPortSession::Succeed() {
    // Running out of exchanges is success, except for a find that got no answer at any of its
    // rates.
    if (m_opts.command == CliCommand::Find && m_job.FoundNothing()) {
        QStringList rates;
        for (int rate : m_opts.bauds)
            rates << QString::number(rate);
        Fail(EXIT_NO_REPLY, QStringLiteral("no-reply"),
             CCli::tr("在 %1 波特都没有传感器应答").arg(rates.join(QStringLiteral(", "))));
        return;
    }
    m_job.Describe(m_result);
    m_result.text += EchoNote();
    Finish();
}

void CPortSession::Fail(int exitCode, const QString& kind, const QString& error) {
    m_result.exitCode = exitCode;
    m_result.errorKind = kind;
    m_result.error = error;
    // What was heard on a line that echoes explains a missing answer.
    if (kind == u"no-reply" || kind == u"unexpected-reply" || kind == u"checksum")
        m_result.error += EchoNote();
    Finish();
}

void CPortSession::Stop(int exitCode, const QString& kind, const QString& error) {
    if (m_bFinished)
        return;
    // An empty kind is an ending without an error: the result stays as it is and exitCode is not
    // used.
    if (kind.isEmpty())
        Finish();
    else
        Fail(exitCode, kind, error);
}

void CPortSession::Finish() {
    if (m_bFinished)
        return;
    // Set before the port closes, so that whatever the closing sets off finds the session
    // finished.
    m_bFinished = true;
    m_bWaiting = false;
    m_timer.stop();
    // With a deferred close the port is still open when Finished is emitted, and the owner has to
    // call Close.
    if (!m_bDeferClose)
        Close();
    emit Finished();
}
