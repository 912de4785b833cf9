#include "cli/CliOptions.h"

#include "protocol/HexText.h"
#include "serial/ComNames.h"
#include "serial/CommError.h"
#include "serial/LineSettings.h"
#include "serial/NetworkAddress.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
struct CommandInfo {
    const char* name;
    CliCommand command;
    Byte request; // the command code of the frame it sends; 0 when it sends none of its own
};

constexpr CommandInfo COMMANDS[] = {
    {"ports", CliCommand::Ports, 0},
    {"read-address", CliCommand::ReadAddress, CMD_READ_ADDRESS},
    {"write-address", CliCommand::WriteAddress, CMD_WRITE_ADDRESS},
    {"read-card", CliCommand::ReadCard, CMD_READ_CARD},
    {"write-card", CliCommand::WriteCard, CMD_WRITE_CARD},
    {"set-baud", CliCommand::SetBaud, CMD_SET_BAUD},
    {"output-content", CliCommand::OutputContent, CMD_SET_OUTPUT_CONTENT},
    {"output-mode", CliCommand::OutputMode, CMD_SET_OUTPUT_MODE},
    {"monitor", CliCommand::Monitor, 0},
    {"find", CliCommand::Find, 0},
};

struct SettingInfo {
    const char* name;
    CliCommand command;
    Byte code;
};

constexpr SettingInfo SETTINGS[] = {
    {"data", CliCommand::OutputContent, OUTPUT_CONTENT_DATA},
    {"card-number", CliCommand::OutputContent, OUTPUT_CONTENT_CARD_NO},
    {"continuous", CliCommand::OutputMode, OUTPUT_MODE_CONTINUOUS},
    {"single", CliCommand::OutputMode, OUTPUT_MODE_SINGLE},
    {"answer", CliCommand::OutputMode, OUTPUT_MODE_ANSWER},
};

[[noreturn]] void Refuse(const QString& text) {
    throw CUsageError{text};
}

// A plain decimal number within low..high; no sign, blanks or other bases.
int ParseNumber(const QString& text, int low, int high, const QString& what) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const int value = digits.match(text).hasMatch() ? text.toInt() : -1;
    if (value < low || value > high)
        Refuse(CCli::tr("%1“%2”无效：应为 %3～%4 的整数。").arg(what, text).arg(low).arg(high));
    return value;
}

bool IsSensorRate(int rate) {
    return std::find(BAUD_CODE_RATES.begin(), BAUD_CODE_RATES.end(), rate) != BAUD_CODE_RATES.end();
}

QString SensorRates() {
    QStringList rates;
    for (int rate : BAUD_CODE_RATES)
        rates << QString::number(rate);
    return rates.join(u' ');
}

int ParseSensorRate(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const int rate = digits.match(text).hasMatch() ? text.toInt() : 0;
    if (!IsSensorRate(rate))
        Refuse(CCli::tr("波特率“%1”无效：传感器只支持 %2。").arg(text, SensorRates()));
    return rate;
}

// Four card bytes, as the window's four boxes take them: either eight hex
// digits in a row, or four groups of one or two digits separated by blanks.
std::array<Byte, 4> ParseCard(const QString& text) {
    const QString trimmed = text.simplified();
    QStringList groups = trimmed.split(u' ', Qt::SkipEmptyParts);
    if (groups.size() == 1 && groups[0].size() == 8) {
        const QString digits = groups[0];
        groups.clear();
        for (int i = 0; i < 8; i += 2)
            groups << digits.mid(i, 2);
    }
    const auto isByte = [](const QString& group) {
        return (group.size() == 1 || group.size() == 2) &&
               std::all_of(group.begin(), group.end(),
                           [](QChar c) { return c.unicode() < 0x80 && IsHexDigit(c.toLatin1()); });
    };
    if (groups.size() != 4 || !std::all_of(groups.begin(), groups.end(), isByte))
        Refuse(CCli::tr("卡数据“%1”无效：应为四个十六进制字节，如 12345678 或 \"12 34 56 78\"。")
                   .arg(text));
    std::array<Byte, 4> card{};
    for (std::size_t i = 0; i < 4; ++i)
        card[i] = static_cast<Byte>(groups[static_cast<int>(i)].toUInt(nullptr, 16));
    return card;
}

// COMn (any case), "all", or a device: a path, or a bare name under /dev.
QString ParsePort(const QString& text) {
    static const QRegularExpression comName(QStringLiteral("^[Cc][Oo][Mm]([0-9]+)$"));
    const QRegularExpressionMatch com = comName.match(text);
    if (com.hasMatch()) {
        const int n = com.captured(1).toInt();
        if (n < COM_PORT_FIRST || n > COM_PORT_LAST)
            Refuse(CCli::tr("串口名“%1”无效：应为 COM%2～COM%3、设备路径或 all。")
                       .arg(text)
                       .arg(COM_PORT_FIRST)
                       .arg(COM_PORT_LAST));
        return ComPortName(n);
    }
    if (text.isEmpty())
        Refuse(CCli::tr("--port 需要一个串口名、设备路径或 all。"));
    return text;
}

bool TakesNoWait(CliCommand command) {
    return command == CliCommand::SetBaud || command == CliCommand::OutputContent ||
           command == CliCommand::OutputMode || command == CliCommand::WriteCard;
}

void CheckArgumentCount(const CCliOptions& opts, const QStringList& args, int count,
                        const QString& what) {
    if (args.size() < count)
        Refuse(CCli::tr("%1 需要参数：%2。").arg(opts.commandName, what));
    if (args.size() > count)
        Refuse(CCli::tr("%1 的参数太多：“%2”。").arg(opts.commandName, args.join(u' ')));
}

void ParseCommandArguments(CCliOptions& opts, const QStringList& args) {
    switch (opts.command) {
    case CliCommand::WriteAddress:
        CheckArgumentCount(opts, args, 1, QStringLiteral("NEW"));
        opts.newAddress = ParseNumber(args[0], 0, 255, CCli::tr("新地址"));
        break;
    case CliCommand::WriteCard:
        if (args.isEmpty())
            CheckArgumentCount(opts, args, 1, QStringLiteral("B1B2B3B4"));
        opts.card = ParseCard(args.join(u' '));
        break;
    case CliCommand::SetBaud:
        CheckArgumentCount(opts, args, 1, QStringLiteral("RATE"));
        opts.baud = ParseSensorRate(args[0]);
        break;
    case CliCommand::OutputContent:
    case CliCommand::OutputMode: {
        const QString choices = opts.command == CliCommand::OutputContent
                                    ? QStringLiteral("data|card-number")
                                    : QStringLiteral("continuous|single|answer");
        CheckArgumentCount(opts, args, 1, choices);
        const auto it = std::find_if(std::begin(SETTINGS), std::end(SETTINGS), [&](const auto& s) {
            return s.command == opts.command && args[0] == QLatin1String(s.name);
        });
        if (it == std::end(SETTINGS))
            Refuse(
                CCli::tr("%1 的参数“%2”无效：应为 %3。").arg(opts.commandName, args[0], choices));
        opts.settingCode = it->code;
        break;
    }
    default:
        CheckArgumentCount(opts, args, 0, QString());
        break;
    }
}
} // namespace

QString RequestCommandName(Byte kind) {
    for (const CommandInfo& c : COMMANDS) {
        if (c.request != 0 && c.request == kind)
            return QLatin1String(c.name);
    }
    return QStringLiteral("%1").arg(kind, 2, 16, QChar(u'0'));
}

QString SettingName(CliCommand command, Byte code) {
    for (const SettingInfo& s : SETTINGS) {
        if (s.command == command && s.code == code)
            return QLatin1String(s.name);
    }
    return QString::number(code);
}

CCliOptions ParseCommandLine(const QStringList& args) {
    CCliOptions opts;
    QStringList positional;
    QStringList commandOptions; // options that belong to one command only
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        if (arg == u"--") {
            positional += args.mid(i + 1);
            break;
        }
        if (!arg.startsWith(u'-') || arg == u"-") {
            positional << arg;
            continue;
        }
        QString value;
        bool inlineValue = false;
        if (arg.startsWith(u"--") && arg.contains(u'=')) {
            value = arg.mid(arg.indexOf(u'=') + 1);
            arg = arg.left(arg.indexOf(u'='));
            inlineValue = true;
        }
        const auto takeValue = [&]() -> QString {
            if (inlineValue)
                return value;
            if (i + 1 >= args.size())
                Refuse(CCli::tr("选项 %1 需要一个值。").arg(arg));
            return args[++i];
        };
        const auto noValue = [&] {
            if (inlineValue)
                Refuse(CCli::tr("选项 %1 不带值。").arg(arg));
        };
        if (arg == u"-h" || arg == u"--help") {
            opts.help = true;
        } else if (arg == u"--version") {
            opts.version = true;
        } else if (arg == u"--port") {
            opts.ports << ParsePort(takeValue());
        } else if (arg == u"--line") {
            opts.line = takeValue();
            try {
                CLineSettings::Parse(opts.line);
            } catch (const CCommError& e) {
                Refuse(e.Text());
            }
        } else if (arg == u"--timeout") {
            opts.timeoutMs = ParseNumber(takeValue(), 1, 600000, QStringLiteral("--timeout"));
        } else if (arg == u"--retries") {
            opts.retries = ParseNumber(takeValue(), 0, 100, QStringLiteral("--retries"));
        } else if (arg == u"--json") {
            noValue();
            opts.json = true;
        } else if (arg == u"--no-wait") {
            noValue();
            opts.noWait = true;
        } else if (arg == u"--address") {
            opts.address = ParseNumber(takeValue(), 0, 255, QStringLiteral("--address"));
            commandOptions << arg;
        } else if (arg == u"--raw") {
            noValue();
            opts.raw = true;
            commandOptions << arg;
        } else if (arg == u"--sequential") {
            noValue();
            opts.sequential = true;
            commandOptions << arg;
        } else if (arg == u"--bauds") {
            const QStringList rates = takeValue().split(u',');
            for (const QString& rate : rates) {
                const int r = ParseSensorRate(rate.trimmed());
                if (opts.bauds.contains(r))
                    Refuse(CCli::tr("--bauds 中波特率 %1 出现了两次。").arg(r));
                opts.bauds << r;
            }
            commandOptions << arg;
        } else {
            Refuse(CCli::tr("未知选项“%1”。").arg(args[i]));
        }
    }
    if (opts.help || opts.version)
        return opts;
    if (positional.isEmpty())
        Refuse(CCli::tr("没有给出命令。"));
    opts.commandName = positional.takeFirst();
    const auto it = std::find_if(std::begin(COMMANDS), std::end(COMMANDS), [&](const auto& c) {
        return opts.commandName == QLatin1String(c.name);
    });
    if (it == std::end(COMMANDS))
        Refuse(CCli::tr("未知命令“%1”。").arg(opts.commandName));
    opts.command = it->command;
    ParseCommandArguments(opts, positional);

    const QStringList owned = {
        opts.command == CliCommand::ReadCard ? QStringLiteral("--address") : QString(),
        opts.command == CliCommand::Monitor ? QStringLiteral("--raw") : QString(),
        opts.command == CliCommand::Find ? QStringLiteral("--bauds") : QString(),
        opts.command == CliCommand::Find ? QStringLiteral("--sequential") : QString()};
    for (const QString& option : commandOptions) {
        if (!owned.contains(option))
            Refuse(CCli::tr("选项 %1 不能用于 %2。").arg(option, opts.commandName));
    }
    if (opts.noWait && !TakesNoWait(opts.command))
        Refuse(
            CCli::tr("--no-wait 只能用于 set-baud、output-content、output-mode 和 write-card。"));
    if (opts.command == CliCommand::Ports && !opts.ports.isEmpty())
        Refuse(CCli::tr("ports 列出本机所有现有的串口，不用 --port。"));
    if (opts.ports.isEmpty() && opts.command != CliCommand::Ports &&
        opts.command != CliCommand::Find)
        Refuse(CCli::tr("%1 需要用 --port 指定串口（或 --port all）。").arg(opts.commandName));
    if (opts.ports.contains(QStringLiteral("all")) && opts.ports.size() > 1)
        Refuse(CCli::tr("--port all 已包括所有串口，不能再与其他 --port 同用。"));
    for (int i = 0; i < opts.ports.size(); ++i) {
        if (opts.ports.indexOf(opts.ports[i]) != i)
            Refuse(CCli::tr("串口 %1 给了两次。").arg(opts.ports[i]));
    }
    if (opts.command == CliCommand::Find && opts.bauds.isEmpty())
        opts.bauds = QList<int>(BAUD_CODE_RATES.begin(), BAUD_CODE_RATES.end());
    return opts;
}

void CheckNetworkPorts(const CCliOptions& opts) {
    for (const QString& port : opts.ports) {
        if (!CNetworkAddress::IsNetworkPortName(port))
            continue;
        QString error;
        const std::optional<CNetworkAddress> address = CNetworkAddress::Parse(port, &error);
        if (!address)
            Refuse(error);
        if (opts.command == CliCommand::Find && !address->rfc2217)
            Refuse(FindOverRawRefusal(port));
    }
}

QString FindOverRawRefusal(const QString& port) {
    return CCli::tr("find 不能用于 %1：它要在对端线路上逐个试波特率，而 socket:// 是原始 TCP，"
                    "线路参数送不到串口服务器那一端。请用 rfc2217://，或直接用服务器设定的"
                    "波特率读地址（read-address）。")
        .arg(port);
}

QString UsageText() {
    return CCli::tr("用法：qln72t ports [--json]\n"
                    "  或：qln72t [--port COMn|设备|URL|all]... [选项]... 命令 [参数]\n");
}

QString HelpText() {
    return UsageText() + u'\n' +
           CCli::tr("通过串口设置 QLN-72T 系列站点传感器（68协议）：一条命令做一项设置，\n"
                    "每个串口一行结果，退出码可供脚本判断。\n") +
           u'\n' +
           CCli::tr("命令:\n"
                    "  ports                       列出本机现有的串口 COM1～COM16 及其设备\n"
                    "  read-address                读传感器地址\n"
                    "  write-address NEW           把地址改为 NEW（0～255），报告原地址和新地址\n"
                    "  read-card [--address A]     读卡；不给 --address 时先读地址\n"
                    "  write-card B1B2B3B4         向卡写四个十六进制字节，如 12345678 或\n"
                    "                              \"12 34 56 78\"\n"
                    "  set-baud RATE               设置传感器波特率：2400 4800 9600 38400 57600\n"
                    "                              115200\n"
                    "  output-content data|card-number\n"
                    "                              默认输出数据 / 默认输出卡号\n"
                    "  output-mode continuous|single|answer\n"
                    "                              扫描连续输出 / 扫描单次输出 / 应答式输出\n"
                    "  monitor [--raw]             显示收到的每个应答（带时间；--raw 另显示\n"
                    "                              十六进制字节），直到按 Ctrl+C\n"
                    "  find [--bauds LIST] [--sequential]\n"
                    "                              在每个串口上依次用各波特率（默认全部六种，\n"
                    "                              LIST 如 9600,38400）读地址，报告哪些串口的\n"
                    "                              传感器应答、在哪个波特率和地址；默认同时\n"
                    "                              探测所有串口，--sequential 逐个探测\n") +
           u'\n' +
           CCli::tr("选项:\n"
                    "  --port COMn|DEVICE|URL|all  要用的串口：COM 名（与设置软件相同的对应：先看\n"
                    "                              串口目录中的链接，再用默认表）、设备路径、网络\n"
                    "                              串口的 URL，或 all（所有现有串口）；可给多次，\n"
                    "                              命令在所有串口上同时执行，按给出的顺序每个\n"
                    "                              串口报告一行。\n"
                    "                              ports 和 find 不给时用所有现有串口。\n"
                    "                              串口服务器后面的串口写作 rfc2217://主机:端口\n"
                    "                              或 socket://主机:端口（见下文“网络串口”）\n"
                    "  --line SETTINGS             线路参数：波特率,校验位,数据位,停止位，默认\n"
                    "                              9600,n,8,1（find 只用其中的校验位、数据位和\n"
                    "                              停止位）\n"
                    "  --timeout MS                每次等待应答的时间，默认 1000 毫秒\n"
                    "  --retries N                 超时后重发请求的次数，默认 0\n"
                    "  --no-wait                   set-baud、output-content、output-mode 和\n"
                    "                              write-card 只发送，不等应答\n"
                    "  --json                      每个结果输出一行 JSON\n"
                    "  -h, --help                  显示本帮助\n"
                    "  --version                   显示版本\n") +
           u'\n' +
           CCli::tr("等待应答:\n"
                    "  read-address                等地址应答\n"
                    "  write-address               等地址已写应答\n"
                    "  read-card                   等所给地址的卡数据\n"
                    "  set-baud, output-mode, output-content, write-card\n"
                    "                              等一个长度为 4、类型为该请求命令码的短应答。\n"
                    "                              这是模拟传感器 qln72t-sim 的应答；真实传感器对\n"
                    "                              这些请求的应答未见说明，传感器不应答时请用\n"
                    "                              --no-wait\n"
                    "校验错误的应答会报告，并继续等到超时。修改参数后传感器需要重新上电才能\n"
                    "生效。\n") +
           u'\n' +
           CCli::tr("退出码:\n"
                    "  0    所有串口都成功（find：至少一个传感器应答）\n"
                    "  1    有串口在等待时间内没有应答、应答错误或设备断开（find：没有传感器\n"
                    "       应答）\n"
                    "  2    用法错误\n"
                    "  3    有串口打不开（不存在、被占用、没有权限或参数不被接受）\n"
                    "  130  被 Ctrl+C 中断（monitor 除外，它以 0 结束）\n"
                    "有多个串口时取最大的退出码。\n") +
           u'\n' +
           CCli::tr("网络串口:\n"
                    "  rfc2217://HOST:PORT         串口服务器（如 ser2net）上的串口，telnet 加\n"
                    "                              RFC 2217：--line 的参数送到对端线路，find 在\n"
                    "                              对端逐个试波特率。IPv6 写作 [::1]\n"
                    "  socket://HOST:PORT          原始 TCP：线路参数保持服务器自己的设置，\n"
                    "                              不能用于 find；set-baud 之后还须改服务器的\n"
                    "                              波特率\n"
                    "串口目录中指向这种 URL 的链接 COMn 让 COMn 指这个网络串口（ln -s\n"
                    "rfc2217://station7:2001 ~/.config/qln72t/ports/COM5）；只有这样映射的网络\n"
                    "串口才出现在 ports 和 --port all 中。打开最多等 3 秒；连接断开或服务器\n"
                    "15 秒不应答（rfc2217）算设备断开。\n"
                    "RFC 2217 和原始 TCP 都不加密、不认证，网上任何人都能看到并改动传感器的\n"
                    "数据：只在可信的网络上使用，或经 SSH 隧道（ssh -N -L 2001:localhost:2001\n"
                    "station7，再用 rfc2217://localhost:2001），并让服务器只监听 127.0.0.1。\n") +
           u'\n' +
           CCli::tr("环境:\n"
                    "  QLN72T_PORT_DIR             COMn 链接所在的串口目录，默认\n"
                    "                              ~/.config/qln72t/ports\n") +
           u'\n' +
           CCli::tr(
               "例子:\n"
               "  qln72t find                 找出所有串口上的传感器\n"
               "  qln72t --port COM3 read-address\n"
               "                              读 COM3 上传感器的地址\n"
               "  qln72t --port /dev/ttyUSB0 --json read-card\n"
               "                              读卡，结果为一行 JSON\n"
               "  qln72t --port COM3 --port COM4 set-baud 38400\n"
               "                              同时设置两个传感器的波特率\n"
               "  qln72t --port rfc2217://station7:2001 read-address\n"
               "                              读串口服务器 station7 端口 2001 上传感器的地址\n");
}
