/*
 * Turns the text of a network port URL into a host, a port and a protocol flag, writes it back,
 * and tells whether two addresses mean one server's port. SchemeOf decides what counts as a URL
 * for both IsNetworkPortName and Parse, so a text the first takes for a URL is either accepted by
 * the second or refused with a reason. Comparing two addresses may need name look-ups, which run
 * on a detached thread so that the caller's wait stays limited.
 */
#include "serial/NetworkAddress.h"

#include "serial/ShownName.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <future>
#include <memory>
#include <thread>

namespace {
const QString RFC2217_SCHEME = QStringLiteral("rfc2217://");
const QString SOCKET_SCHEME = QStringLiteral("socket://");
} // namespace

namespace {
// The scheme a text that looks like a URL begins with ("telnet" of
// telnet://…, "rfc2217" of rfc2217:/…), blanks before it aside; empty when
// it looks like none.
QString SchemeOf(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return {};
    const QString scheme = match.captured(1);
    const QString rest = text.mid(match.capturedEnd(0));
    // rfc2217: and socket: are ours, however the rest is written; any other
    // scheme is one only when // or / follows it, as a URL is written.
    if (scheme.compare(u"rfc2217", Qt::CaseInsensitive) == 0 ||
        scheme.compare(u"socket", Qt::CaseInsensitive) == 0 || rest.startsWith(u'/'))
        return scheme;
    // host:2001 ends up here: "host" fits the pattern, but no slash follows the colon, so the text
    // is not taken for a URL.
    return {};
}

bool IsOurScheme(const QString& scheme) {
    return scheme.compare(u"rfc2217", Qt::CaseInsensitive) == 0 ||
           scheme.compare(u"socket", Qt::CaseInsensitive) == 0;
}
} // namespace

bool CNetworkAddress::IsNetworkPortName(const QString& text) {
    return !SchemeOf(text).isEmpty();
}

std::optional<CNetworkAddress> CNetworkAddress::Parse(const QString& text, QString* error) {
    const auto fail = [&](const QString& why) -> std::optional<CNetworkAddress> {
        if (error != nullptr)
            *error = tr("网络串口“%1”无效：%2。应写作 rfc2217://主机:端口 或 socket://主机:端口，"
                        "IPv6 地址写在方括号中，如 rfc2217://[::1]:2001。")
                         .arg(ShownName(text), why);
        return std::nullopt;
    };
    if (!text.isEmpty() && text.front().isSpace())
        return fail(tr("开头有空格"));
    if (!text.isEmpty() && text.back().isSpace())
        return fail(tr("结尾有空格"));
    const QString scheme = SchemeOf(text);
    if (scheme.isEmpty())
        return fail(tr("不是 rfc2217:// 或 socket:// 开头"));
    if (!IsOurScheme(scheme))
        return fail(tr("本工具不接受 %1:// 形式的地址").arg(ShownName(scheme.toLower())));
    if (!text.startsWith(RFC2217_SCHEME, Qt::CaseInsensitive) &&
        !text.startsWith(SOCKET_SCHEME, Qt::CaseInsensitive))
        return fail(tr("%1: 之后应是两个斜杠 //").arg(scheme.toLower()));
    CNetworkAddress address;
    address.rfc2217 = text.startsWith(RFC2217_SCHEME, Qt::CaseInsensitive);
    const QString rest = text.mid((address.rfc2217 ? RFC2217_SCHEME : SOCKET_SCHEME).size());
    // Host names and IPv4 as letters, digits, dots and hyphens; IPv6 in brackets.
    static const QRegularExpression form(
        QStringLiteral("^(?:\\[([0-9A-Fa-f:.]+)\\]|([A-Za-z0-9.-]+)):([0-9]{1,5})$"));
    // For [::1]:2001 group 1 is ::1 and group 3 is 2001; for host:2001 the name is in group 2 and
    // group 1 stays empty.
    const QRegularExpressionMatch match = form.match(rest);
    if (!match.hasMatch()) {
        if (rest.isEmpty())
            return fail(tr("缺少主机和端口"));
        if (rest.contains(u'?') || rest.contains(u'/'))
            return fail(tr("主机和端口之后不能再有路径或选项"));
        return fail(tr("“%1”不是 主机:端口").arg(ShownName(rest)));
    }
    // Lower case here lets SameServer compare hosts as plain text.
    address.host = (match.captured(1).isEmpty() ? match.captured(2) : match.captured(1)).toLower();
    // The longest name DNS can carry.
    constexpr int HOST_MAX = 253;
    if (address.host.size() > HOST_MAX)
        return fail(tr("主机名有 %1 个字符，超过了 %2").arg(address.host.size()).arg(HOST_MAX));
    // The pattern lets through five digits at most, so toInt cannot overflow; 0 and 65536 to 99999
    // are left for this test to refuse.
    const int port = match.captured(3).toInt();
    if (port < 1 || port > 65535)
        return fail(tr("端口 %1 超出范围：应为 1～65535").arg(match.captured(3)));
    address.port = static_cast<quint16>(port);
    return address;
}

QString CNetworkAddress::HostPort() const {
    const QString shown = host.contains(u':') ? u'[' + host + u']' : host;
    return shown + u':' + QString::number(port);
}

QString CNetworkAddress::Url() const {
    return (rfc2217 ? RFC2217_SCHEME : SOCKET_SCHEME) + HostPort();
}

// The thread holds its own share of the promise and a copy of the host, so both outlive this call
// when time runs out. A future taken from a std::promise does not wait in its destructor, as one
// from std::async would.
std::optional<QHostInfo> LookUpHostWithin(const QString& host, int ms) {
    auto promise = std::make_shared<std::promise<QHostInfo>>();
    std::future<QHostInfo> result = promise->get_future();
    std::thread([promise, host] { promise->set_value(QHostInfo::fromName(host)); }).detach();
    if (result.wait_for(std::chrono::milliseconds(ms)) != std::future_status::ready)
        return std::nullopt;
    return result.get();
}

// An empty list means a failed look-up or one that ran out of time; the caller cannot tell which.
QList<QHostAddress> CNetworkAddress::Addresses(int ms) const {
    QHostAddress literal;
    if (literal.setAddress(host))
        return {literal};
    const std::optional<QHostInfo> info = LookUpHostWithin(host, ms);
    return info ? info->addresses() : QList<QHostAddress>();
}

std::optional<QString> CNetworkAddress::SameServer(const CNetworkAddress& a,
                                                   const CNetworkAddress& b, int ms) {
    if (a.port != b.port)
        return std::nullopt;
    if (a.host == b.host)
        return a.HostPort();
    // Reached only when the ports agree and the host texts differ. The two look-ups run one after
    // the other, so this can block for about twice ms.
    const QList<QHostAddress> theirs = b.Addresses(ms);
    for (const QHostAddress& mine : a.Addresses(ms)) {
        for (const QHostAddress& other : theirs) {
            if (mine.isEqual(other, QHostAddress::TolerantConversion)) {
                CNetworkAddress both = a;
                both.host = mine.toString();
                return both.HostPort();
            }
        }
    }
    return std::nullopt;
}
