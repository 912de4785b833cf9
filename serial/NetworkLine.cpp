/*
 * Carries a serial line over TCP, either raw or as Telnet with RFC 2217 commands, driven by socket
 * signals and two timers. StartOpen begins the connection; raw TCP is open once connected, while
 * RFC 2217 first negotiates, then sends the settings and a purge and waits for their answers.
 * m_state decides how events are taken, and m_pending lists the questions still unanswered.
 * Received data leaves through DataArrived; written bytes wait in m_held until SendWaiting may
 * pass them on. A caller that blocks follows StartOpen with WaitForOpen, which gets the same slots
 * run without an event loop.
 */
#include "serial/NetworkLine.h"

#include "serial/CommError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <future>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>

namespace {
// RFC 2217 commands as the client sends them; the server answers with the
// same code plus 100.
constexpr Byte CPO_SET_BAUDRATE = 1;
constexpr Byte CPO_SET_DATASIZE = 2;
constexpr Byte CPO_SET_PARITY = 3;
constexpr Byte CPO_SET_STOPSIZE = 4;
constexpr Byte CPO_SET_CONTROL = 5;
constexpr Byte CPO_PURGE_DATA = 12;
constexpr Byte CPO_SERVER = 100;
// These two come from the server unasked, so HandleAnswer deals with them before it searches
// m_pending.
constexpr Byte CPO_FLOWCONTROL_SUSPEND = 108;
constexpr Byte CPO_FLOWCONTROL_RESUME = 109;
constexpr Byte CONTROL_DTR_ON = 8;
constexpr Byte CONTROL_RTS_ON = 11;
constexpr Byte PURGE_BOTH = 3;

// TCP keepalive: a peer that has vanished (cable, power) is found in
// KEEPALIVE_IDLE_S + KEEPALIVE_COUNT * KEEPALIVE_INTERVAL_S, unanswered data
// in USER_TIMEOUT_MS.
constexpr int KEEPALIVE_IDLE_S = 10;
constexpr int KEEPALIVE_INTERVAL_S = 5;
constexpr int KEEPALIVE_COUNT = 3;
// The same span as the keepalive: 10 + 3 * 5 = 25 s, so a vanished peer is found equally late
// whether or not data was under way.
constexpr unsigned int USER_TIMEOUT_MS = 25000;
// How much of what a server says before it closes is kept for the message.
constexpr qsizetype SERVER_TEXT_MAX = 200;

// Whole seconds, rounded down: 2500 ms is shown as 2.
QString Seconds(int ms) {
    return QString::number(ms / 1000);
}

Byte ParityCode(QSerialPort::Parity parity) {
    switch (parity) {
    case QSerialPort::OddParity:
        return 2;
    case QSerialPort::EvenParity:
        return 3;
    case QSerialPort::MarkParity:
        return 4;
    case QSerialPort::SpaceParity:
        return 5;
    default:
        return 1;
    }
}

Byte StopCode(QSerialPort::StopBits stopBits) {
    switch (stopBits) {
    case QSerialPort::TwoStop:
        return 2;
    case QSerialPort::OneAndHalfStop:
        return 3;
    default:
        return 1;
    }
}

// Text a server sends in place of a session ("Port already in use\r\n").
bool IsPlainText(const QByteArray& bytes) {
    // A server that closes without a word must not be quoted, so empty counts as no text and the
    // callers fall back to their plain message.
    if (bytes.isEmpty())
        return false;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 || u > 0x7E) && u != '\r' && u != '\n' && u != '\t')
            return false;
    }
    return true;
}

void KeepHeard(QByteArray& kept, const ByteVector& data) {
    const qsizetype room = SERVER_TEXT_MAX + 1 - kept.size();
    if (room > 0)
        kept.append(reinterpret_cast<const char*>(data.data()),
                    std::min<qsizetype>(room, static_cast<qsizetype>(data.size())));
}

// Needs the descriptor of a connected socket, hence the call from OnConnected. TCP_NODELAY sends
// small writes at once instead of holding them back to be joined with later ones.
void SetKeepAlive(qintptr descriptor) {
    const int fd = static_cast<int>(descriptor);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &KEEPALIVE_IDLE_S, sizeof KEEPALIVE_IDLE_S);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &KEEPALIVE_INTERVAL_S, sizeof KEEPALIVE_INTERVAL_S);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &KEEPALIVE_COUNT, sizeof KEEPALIVE_COUNT);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &USER_TIMEOUT_MS, sizeof USER_TIMEOUT_MS);
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// A host name looked up within the time left. QTcpSocket's own blocking
// connect looks names up with no limit at all; the look-up left behind when
// time runs out finishes on its own thread and is dropped.
std::optional<QHostInfo> LookUpWithin(const QString& host, int ms) {
    auto promise = std::make_shared<std::promise<QHostInfo>>();
    std::future<QHostInfo> result = promise->get_future();
    std::thread([promise, host] { promise->set_value(QHostInfo::fromName(host)); }).detach();
    if (result.wait_for(std::chrono::milliseconds(ms)) != std::future_status::ready)
        return std::nullopt;
    return result.get();
}
} // namespace

// The socket's signals are connected here and disconnected in Shut, and no other method connects
// them again, so one object serves one opening. The probe timer gets its interval here but first
// runs in FinishOpen.
CNetworkLine::CNetworkLine(const CNetworkAddress& address, QObject* parent)
    : QObject(parent), m_address(address), m_codec(address.rfc2217) {
    m_openLimit.setSingleShot(true);
    connect(&m_openLimit, &QTimer::timeout, this, &CNetworkLine::OnOpenLimit);
    m_probe.setInterval(m_periods.probeIdleMs);
    connect(&m_probe, &QTimer::timeout, this, &CNetworkLine::OnProbeTick);
    connect(&m_socket, &QTcpSocket::connected, this, &CNetworkLine::OnConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &CNetworkLine::OnReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &CNetworkLine::OnSocketError);
}

CNetworkLine::~CNetworkLine() {
    Shut();
}

void CNetworkLine::SetPeriods(const Periods& periods) {
    m_periods = periods;
    m_probe.setInterval(m_periods.probeIdleMs);
}

QString CNetworkLine::ServerText() const {
    return tr("串口服务器 %1").arg(m_address.HostPort());
}

QString CNetworkLine::UnconfirmedText(const Pending& pending, int ms) const {
    return tr("%1 在 %2 秒内没有确认%3“%4”：它可能不支持这个值，请换一个%3后重试。")
        .arg(ServerText(), Seconds(ms), pending.field, pending.shown);
}

QString CNetworkLine::HostNotFoundText(const QString& why) const {
    return tr("找不到串口服务器的主机“%1”（%2）：请检查主机名。").arg(m_address.host, why);
}

// The state is set before connectToHost because OnSocketError ignores errors that come while the
// line is neither opening nor open. With willWait and a host name the socket stays unconnected,
// and nothing more happens until WaitForOpen is called.
void CNetworkLine::StartOpen(const CLineSettings& settings, bool willWait) {
    m_settings = settings;
    m_state = State::Connecting;
    m_openLimit.start(m_periods.openLimitMs);
    QHostAddress literal;
    if (literal.setAddress(m_address.host))
        m_socket.connectToHost(literal, m_address.port);
    // A caller that blocks has the name looked up by WaitForOpen, within the limit.
    else if (!willWait)
        m_socket.connectToHost(m_address.host, m_address.port);
}

// waitForReadyRead is of use only on a connected socket, so a connection still being made is
// waited for first.
bool CNetworkLine::WaitForSocket(int ms) {
    if (m_socket.state() == QAbstractSocket::ConnectingState ||
        m_socket.state() == QAbstractSocket::HostLookupState)
        return m_socket.waitForConnected(ms);
    return m_socket.waitForReadyRead(ms);
}

// Blocks until the line is open or throws CCommError with the reason. The m_openLimit timer cannot
// fire while the thread is blocked here, so a deadline of the same length takes its place; it
// starts before the name look-up, so the look-up uses up part of it.
void CNetworkLine::WaitForOpen() {
    const QDeadlineTimer deadline(m_periods.openLimitMs);
    QHostAddress literal;
    if (m_state == State::Connecting && m_socket.state() == QAbstractSocket::UnconnectedState &&
        !literal.setAddress(m_address.host)) {
        const std::optional<QHostInfo> info = LookUpWithin(m_address.host, m_periods.openLimitMs);
        if (!info)
            FailOpen(tr("在 %1 秒内没有查到主机“%2”的地址：请检查主机名和网络。")
                         .arg(Seconds(m_periods.openLimitMs), m_address.host));
        else if (info->addresses().isEmpty())
            FailOpen(HostNotFoundText(info->errorString()));
        else
            m_socket.connectToHost(info->addresses().constFirst(), m_address.port);
    }
    while (m_state == State::Connecting || m_state == State::Negotiating) {
        if (deadline.hasExpired()) {
            // Leaves the state at Open or Failed, so the loop ends after this.
            OnOpenLimit();
        } else if (m_socket.state() == QAbstractSocket::UnconnectedState) {
            FailOpen(tr("无法连接%1：%2。").arg(ServerText(), m_socket.errorString()));
        } else {
            // The wait has the socket emit its signals, so OnConnected, OnReadyRead and
            // OnSocketError move m_state on from within this call.
            WaitForSocket(static_cast<int>(deadline.remainingTime()));
        }
    }
    if (m_state != State::Open)
        throw CCommError(m_strOpenError.isEmpty() ? tr("无法打开 %1。").arg(ServerText())
                                                  : m_strOpenError);
}

void CNetworkLine::OnConnected() {
    // Starting m_sinceHeard here gives OnProbeTick a valid time to measure from even if the server
    // never sends a byte.
    SetKeepAlive(m_socket.socketDescriptor());
    m_sinceHeard.start();
    if (!m_address.rfc2217) {
        // Raw TCP has nothing to agree on; the settings stay the server's.
        FinishOpen();
        return;
    }
    m_state = State::Negotiating;
    m_codec.Start();
    // Puts on the wire what the codec has to say at the start; the rest of the opening is driven
    // by the server's replies in OnReadyRead.
    SendWaiting();
}

// Writes straight to the socket, past m_held and m_bSuspended, so commands still go out while the
// server has stopped the data.
void CNetworkLine::SendCommand(Byte command, std::span<const Byte> value) {
    ByteVector payload{command};
    payload.insert(payload.end(), value.begin(), value.end());
    ByteVector out;
    CTelnetCodec::AppendComPortCommand(out, payload);
    m_socket.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size()));
}

void CNetworkLine::SendSettings(const CLineSettings& settings) {
    const auto baud = static_cast<quint32>(settings.nBaud);
    // The rate goes out as four bytes, highest first: 115200 is 0x0001C200, sent as 00 01 C2 00.
    const ByteVector baudValue{static_cast<Byte>(baud >> 24), static_cast<Byte>(baud >> 16),
                               static_cast<Byte>(baud >> 8), static_cast<Byte>(baud)};
    const Byte dataBits = static_cast<Byte>(settings.dataBits);
    const Byte parity = ParityCode(settings.parity);
    const Byte stop = StopCode(settings.stopBits);
    const Pending asked[] = {
        {CPO_SET_BAUDRATE, baudValue, tr("波特率"), QString::number(settings.nBaud)},
        {CPO_SET_DATASIZE, {dataBits}, tr("数据位"), QString::number(dataBits)},
        {CPO_SET_PARITY, {parity}, tr("校验位"), CLineSettings::ParityName(settings.parity)},
        {CPO_SET_STOPSIZE, {stop}, tr("停止位"), CLineSettings::StopBitsName(settings.stopBits)},
    };
    for (const Pending& p : asked) {
        SendCommand(p.command, p.value);
        // Stored under the code the answer will carry, for instance 101 for the baud rate's 1. The
        // value is kept because a server that agrees repeats it, and the two texts are for
        // messages to the operator.
        m_pending.push_back({static_cast<Byte>(p.command + CPO_SERVER), p.value, p.field, p.shown});
    }
}

void CNetworkLine::HandleAnswer(const ByteVector& sub) {
    if (sub.empty())
        return;
    const Byte command = sub.front();
    const ByteVector value(sub.begin() + 1, sub.end());
    if (command == CPO_FLOWCONTROL_SUSPEND) {
        m_bSuspended = true;
        return;
    }
    if (command == CPO_FLOWCONTROL_RESUME) {
        m_bSuspended = false;
        SendWaiting();
        return;
    }
    // Answers come in the order asked; the first one waiting for this code is
    // the one answered. Anything else (modem and line state notices) is news.
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [command](const Pending& p) { return p.command == command; });
    if (it == m_pending.end())
        return;
    // An entry without a field name is a purge or a probe, whose answer may hold any value. For a
    // setting, a different value means refusal: 9600 answered with 00 00 12 C0 is reported as
    // 4800. Only the first refusal is kept, so later answers do not overwrite the reason.
    if (!it->field.isEmpty() && value != it->value && m_strRefused.isEmpty()) {
        QString answered;
        if (command == CPO_SET_BAUDRATE + CPO_SERVER && value.size() == 4)
            answered = QString::number((quint32{value[0]} << 24) | (quint32{value[1]} << 16) |
                                       (quint32{value[2]} << 8) | value[3]);
        else
            for (Byte b : value)
                answered += QString::number(b) + u' ';
        m_strRefused = tr("%1 不接受%2“%3”（它的回答是 %4）：请换一个%2后重试。")
                           .arg(ServerText(), it->field, it->shown, answered.trimmed());
    }
    // The purge has no field name either, so the code is needed to tell that it is the probe that
    // was answered.
    if (it->field.isEmpty() && it->command == CPO_SET_BAUDRATE + CPO_SERVER)
        m_bProbing = false;
    m_pending.erase(it);
}

void CNetworkLine::OnReadyRead() {
    const QByteArray bytes = m_socket.readAll();
    if (bytes.isEmpty())
        return;
    // Whatever arrives counts as a sign of life, Telnet negotiation included, so a line that is
    // heard from often enough is not probed.
    m_sinceHeard.restart();
    ByteVector data;
    if (m_address.rfc2217) {
        m_codec.Feed(std::span(reinterpret_cast<const Byte*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size())));
        data = m_codec.TakeData();
        // Answers are handled before the state is looked at below, since they fill m_strRefused
        // and empty m_pending, on which the opening is decided.
        for (const ByteVector& sub : m_codec.TakeSubnegotiations())
            HandleAnswer(sub);
        SendWaiting();
    } else {
        data.assign(bytes.begin(), bytes.end());
    }
    if (m_state == State::Negotiating) {
        // Data is not passed on before the line is open; it is kept only so that OnSocketError can
        // quote a server that says why it closes.
        KeepHeard(m_heardBeforeOpen, data);
        if (m_codec.ComPortState() == CTelnetCodec::ComPort::Refused) {
            FailOpen(tr("%1 不支持 RFC 2217（拒绝了 COM-PORT 选项），线路参数无法送到对端。"
                        "若它只提供原始 TCP，请改用 socket://%2。")
                         .arg(ServerText(), m_address.HostPort()));
            return;
        }
        // Agreed stays true on later reads, so m_bSettingsSent keeps the settings from being sent
        // a second time.
        if (m_codec.ComPortState() == CTelnetCodec::ComPort::Agreed && !m_bSettingsSent) {
            m_bSettingsSent = true;
            SendSettings(m_settings);
            const Byte dtr[] = {CONTROL_DTR_ON};
            const Byte rts[] = {CONTROL_RTS_ON};
            // DTR and RTS get no entry in m_pending: their answers match nothing there and are
            // passed over, so a server that ignores them does not hold up the opening.
            SendCommand(CPO_SET_CONTROL, dtr);
            SendCommand(CPO_SET_CONTROL, rts);
            const Byte purge[] = {PURGE_BOTH};
            SendCommand(CPO_PURGE_DATA, purge);
            // Comes last in m_pending, after the four settings. OnOpenLimit relies on this order:
            // once the purge is at the front, every setting has been answered.
            m_pending.push_back({CPO_PURGE_DATA + CPO_SERVER, {PURGE_BOTH}, {}, {}});
        }
        if (!m_strRefused.isEmpty())
            FailOpen(m_strRefused);
        else if (m_bSettingsSent && m_pending.empty())
            FinishOpen(); // what came before the purge's answer is thrown away
        return;
    }
    if (m_state != State::Open || data.empty())
        return;
    KeepHeard(m_heardSinceOpen, data);
    emit DataArrived(QByteArray(reinterpret_cast<const char*>(data.data()),
                                static_cast<qsizetype>(data.size())));
}

// The state is Open before Opened is emitted, so a slot that writes at once has its bytes sent.
// Only RFC 2217 has a question to probe with; a raw line depends on TCP keepalive to notice a dead
// peer.
void CNetworkLine::FinishOpen() {
    m_openLimit.stop();
    m_state = State::Open;
    m_heardSinceOpen.clear();
    if (m_address.rfc2217)
        m_probe.start();
    emit Opened();
}

// The first reason stands: once the state is Failed, later calls return at the guard. The state
// changes before abort, so a signal the abort might raise finds nothing left to do.
void CNetworkLine::FailOpen(const QString& text) {
    if (m_state != State::Connecting && m_state != State::Negotiating)
        return;
    m_openLimit.stop();
    m_strOpenError = text;
    m_state = State::Failed;
    m_socket.abort();
    emit OpenFailed(text);
}

// Called by the timer, and by WaitForOpen when its deadline passes. The first entry of m_pending
// tells how far the opening got: a named field is a setting without an answer, while an entry
// without a name is the purge.
void CNetworkLine::OnOpenLimit() {
    if (m_state == State::Connecting)
        FailOpen(tr("在 %1 秒内没有连上%2：请检查网络、地址和端口。")
                     .arg(Seconds(m_periods.openLimitMs), ServerText()));
    else if (!m_pending.empty() && !m_pending.front().field.isEmpty())
        FailOpen(UnconfirmedText(m_pending.front(), m_periods.openLimitMs));
    else if (m_bSettingsSent)
        FinishOpen(); // only the purge went unanswered: the settings stand
    else
        FailOpen(tr("%1 在 %2 秒内没有完成 RFC 2217 协商：它可能不是 RFC 2217 端口"
                    "（ser2net 的 accepter 应为 telnet(rfc2217)），原始 TCP 端口请用 socket://。")
                     .arg(ServerText(), Seconds(m_periods.openLimitMs)));
}

// The same error reads differently by state: while opening it ends in FailOpen, on an open line in
// MarkLost. A time-out is left out of both, because the waitFor calls report one whenever their
// time is up, and the deadlines around them judge that.
void CNetworkLine::OnSocketError(QAbstractSocket::SocketError error) {
    if (m_state == State::Connecting || m_state == State::Negotiating) {
        if (error == QAbstractSocket::ConnectionRefusedError)
            FailOpen(tr("无法连接%1：连接被拒绝，那里没有服务在监听。请检查地址和端口，"
                        "以及串口服务器是否在运行。")
                         .arg(ServerText()));
        else if (error == QAbstractSocket::HostNotFoundError)
            FailOpen(HostNotFoundText(m_socket.errorString()));
        else if (error == QAbstractSocket::RemoteHostClosedError && IsPlainText(m_heardBeforeOpen))
            FailOpen(tr("%1 拒绝了连接：“%2”。端口可能正被其他程序使用，请稍后再试。")
                         .arg(ServerText(), QString::fromLatin1(m_heardBeforeOpen).trimmed()));
        else if (error == QAbstractSocket::RemoteHostClosedError)
            FailOpen(tr("%1 在打开过程中关闭了连接。").arg(ServerText()));
        else if (error != QAbstractSocket::SocketTimeoutError)
            FailOpen(tr("无法连接%1：%2。").arg(ServerText(), m_socket.errorString()));
        return;
    }
    if (m_state != State::Open)
        return;
    // A raw line is open as soon as TCP connects, so a server that turns the caller away with a
    // text does it in this state. Only this case sets the busy mark.
    if (error == QAbstractSocket::RemoteHostClosedError && IsPlainText(m_heardSinceOpen))
        MarkLost(tr("%1 关闭了连接，它说：“%2”。端口可能正被其他程序使用，请稍后再试。")
                     .arg(ServerText(), QString::fromLatin1(m_heardSinceOpen).trimmed()),
                 true);
    else if (error == QAbstractSocket::RemoteHostClosedError)
        MarkLost(tr("%1 关闭了连接。").arg(ServerText()), false);
    else if (error != QAbstractSocket::SocketTimeoutError)
        MarkLost(tr("与%1 的连接已断开：%2。").arg(ServerText(), m_socket.errorString()), false);
}

// The tick comes every probeIdleMs, so silence is noticed at the first tick after the limit. With
// 10 s between ticks and a limit of 25 s, say, the tick at 10 s asks, the one at 20 s does
// nothing, and the one at 30 s gives the line up.
void CNetworkLine::OnProbeTick() {
    if (m_state != State::Open)
        return;
    if (m_sinceHeard.elapsed() >= m_periods.silenceLimitMs) {
        MarkLost(tr("%1 已有 %2 秒没有任何应答，连接视为已断开。")
                     .arg(ServerText(), Seconds(m_periods.silenceLimitMs)),
                 false);
        return;
    }
    if (m_sinceHeard.elapsed() >= m_periods.probeIdleMs && !m_bProbing) {
        // Asking for the rate (value 0) changes nothing and must be answered.
        const Byte query[] = {0, 0, 0, 0};
        SendCommand(CPO_SET_BAUDRATE, query);
        m_pending.push_back({CPO_SET_BAUDRATE + CPO_SERVER, {}, {}, {}});
        // Keeps a second question from going out while the first is unanswered; HandleAnswer
        // clears it.
        m_bProbing = true;
    }
}

// Takes effect only on an open line, so the first reason is the one kept. Bytes still held are
// dropped, as there is no connection left to send them on.
void CNetworkLine::MarkLost(const QString& text, bool busy) {
    if (m_state != State::Open)
        return;
    m_state = State::Lost;
    m_strLost = text;
    m_bLostBusy = busy;
    m_probe.stop();
    m_held.clear();
    emit Lost();
}

// Blocks until the server has answered all four settings. Raw TCP and a line that is not open only
// store them, and OnReadyRead sends the stored ones once COM-PORT is agreed. Data that arrives
// during the wait still goes through OnReadyRead, so DataArrived can be emitted from inside this
// call.
void CNetworkLine::ApplySettings(const CLineSettings& settings) {
    if (!m_address.rfc2217 || m_state != State::Open) {
        m_settings = settings;
        return;
    }
    m_strRefused.clear();
    SendSettings(settings);
    const QDeadlineTimer deadline(m_periods.answerLimitMs);
    // Only named fields count, so an unanswered probe does not prolong the wait.
    const auto waiting = [this] {
        return std::any_of(m_pending.begin(), m_pending.end(),
                           [](const Pending& p) { return !p.field.isEmpty(); });
    };
    // One read may bring only some of the four answers, so the wait is repeated until none is
    // left.
    while (waiting() && m_state == State::Open && !deadline.hasExpired())
        m_socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    // Tested before the missing answers, so that a line lost during the wait is reported as lost
    // and not as a setting without confirmation.
    if (m_state != State::Open)
        throw CCommError(m_strLost);
    if (waiting()) {
        const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                     [](const Pending& p) { return !p.field.isEmpty(); });
        // The text has to be made before the erase, which leaves the iterator invalid. Removing
        // the entries keeps the next call from waiting for questions of this one.
        const QString text = UnconfirmedText(*it, m_periods.answerLimitMs);
        std::erase_if(m_pending, [](const Pending& p) { return !p.field.isEmpty(); });
        throw CCommError(text);
    }
    if (!m_strRefused.isEmpty())
        throw CCommError(m_strRefused);
    // Reached only when the server has confirmed all four, so after a failure m_settings still
    // holds the earlier ones.
    m_settings = settings;
}

// Bytes are encoded as they enter m_held, so what waits there is already in its wire form and can
// be written out unchanged later.
void CNetworkLine::Write(std::span<const Byte> bytes) {
    if (m_address.rfc2217)
        m_codec.AppendData(m_held, bytes);
    else
        m_held.insert(m_held.end(), bytes.begin(), bytes.end());
    SendWaiting();
}

void CNetworkLine::SendWaiting() {
    // The codec's own replies go out in any state and despite a suspension: negotiation needs them
    // before the line is open. The test below holds back only the operator's data.
    if (m_codec.HasToSend()) {
        const ByteVector answers = m_codec.TakeToSend();
        m_socket.write(reinterpret_cast<const char*>(answers.data()),
                       static_cast<qint64>(answers.size()));
    }
    if (m_state != State::Open || m_bSuspended || m_held.empty())
        return;
    m_socket.write(reinterpret_cast<const char*>(m_held.data()),
                   static_cast<qint64>(m_held.size()));
    m_held.clear();
    // Handed to the kernel now rather than on the next pass of the event loop.
    m_socket.flush();
}

// Counts both places where bytes can wait: the socket's buffer, and m_held while the server has
// suspended the data.
qint64 CNetworkLine::BytesWaiting() const {
    return m_socket.bytesToWrite() + static_cast<qint64>(m_held.size());
}

void CNetworkLine::Close(int drainMs) {
    if (m_state == State::Open) {
        const QDeadlineTimer deadline(drainMs);
        // Waits for what the socket has taken, for drainMs at most; the test of the socket's state
        // ends the wait early if the connection drops.
        while (m_socket.bytesToWrite() > 0 && !deadline.hasExpired() &&
               m_socket.state() == QAbstractSocket::ConnectedState)
            m_socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
    }
    Shut();
}

// Ends the line from any state, for Close and the destructor alike, and may run twice. The signals
// are disconnected before abort, so no slot runs on an object that is closing or being destroyed.
void CNetworkLine::Shut() {
    m_openLimit.stop();
    m_probe.stop();
    m_state = State::Closed;
    m_held.clear();
    m_pending.clear();
    QObject::disconnect(&m_socket, nullptr, this, nullptr);
    m_socket.abort();
}
