/*
 * Turns the tool's argument list into a CCliOptions and writes its usage, help, version and
 * shell-completion texts. Two constant tables, COMMANDS and OPTIONS, drive all of this: the
 * parser, the refusals, the help and the completion read the same rows, so a changed row reaches
 * each of them. ParseCommandLine runs an option's setter as soon as it meets the option, while the
 * command may still be unknown; it therefore keeps a list of the rows it met and checks them
 * against the command after the loop. A wrong argument ends the parse through Refuse, which throws
 * a CUsageError whose translated text UsageErrorText completes for printing.
 */
#include "cli/CliOptions.h"

#include "cli/CliRelease.h"

#include "protocol/HexText.h"
#include "serial/ComNames.h"
#include "serial/CommError.h"
#include "serial/LineSettings.h"
#include "serial/NetworkAddress.h"
#include "serial/ShownName.h"

#include <QRegularExpression>
#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {
// One word the user may type as a setting and the byte it stands for. The command keeps the two
// groups of words apart within the one table, so lookups must compare the command as well as the
// name or the code.
struct SettingInfo {
    const char* name;
    CliCommand command;
    Byte code;
};

// The order of the rows is the order in which help, refusals and completion list the words:
// output-content reads "data|card-number".
constexpr SettingInfo SETTINGS[] = {
    {"data", CliCommand::OutputContent, OUTPUT_CONTENT_DATA},
    {"card-number", CliCommand::OutputContent, OUTPUT_CONTENT_CARD_NO},
    {"continuous", CliCommand::OutputMode, OUTPUT_MODE_CONTINUOUS},
    {"single", CliCommand::OutputMode, OUTPUT_MODE_SINGLE},
    {"answer", CliCommand::OutputMode, OUTPUT_MODE_ANSWER},
};

// Being noreturn lets functions such as ParseSetting and TakeCommand end in a refusal without a
// return value after it.
[[noreturn]] void Refuse(const QString& text) {
    throw CUsageError{text};
}

// A plain decimal number within low..high; no sign, blanks or other bases.
int ParseNumber(const QString& text, int low, int high, const QString& what) {
    // Nine digits at most keep the value within an int (999999999 is below 2147483647), so toInt
    // cannot overflow. Leading zeros pass: "007" is 7.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    // A text that is no number becomes -1. The callers pass 0 or 1 as low, so the one range test
    // below refuses both bad text and a number out of range; a negative low would break that.
    const int value = digits.match(text).hasMatch() ? text.toInt() : -1;
    if (value < low || value > high)
        Refuse(CCli::tr("%1“%2”无效：应为 %3～%4 的整数。").arg(what, text).arg(low).arg(high));
    return value;
}

// Linear search in the table of rates. ParseSensorRate passes 0 for a text that is no number, so 0
// must not become one of the rates.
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
    // The same nine-digit limit as in ParseNumber, but membership in the table decides instead of
    // a range: "9600" passes, "9601" is refused with the list of rates.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const int rate = digits.match(text).hasMatch() ? text.toInt() : 0;
    if (!IsSensorRate(rate))
        Refuse(CCli::tr("波特率“%1”无效：传感器只支持 %2。").arg(text, SensorRates()));
    return rate;
}

// Four card bytes, as the window's four boxes take them: either eight hex
// digits in a row, or four groups of one or two digits separated by blanks.
std::array<Byte, 4> ParseCard(const QString& text) {
    // simplified() trims the ends and folds each run of blanks, tabs or line breaks into one
    // blank, so the split below sees clean groups however the bytes were spaced.
    const QString trimmed = text.simplified();
    QStringList groups = trimmed.split(u' ', Qt::SkipEmptyParts);
    // Eight characters in one group are cut into pairs, "12345678" into 12, 34, 56 and 78. Whether
    // they are hex digits is left to isByte, so both spellings share one check.
    if (groups.size() == 1 && groups[0].size() == 8) {
        const QString digits = groups[0];
        groups.clear();
        for (int i = 0; i < 8; i += 2)
            groups << digits.mid(i, 2);
    }
    // The test for a code below 0x80 comes before toLatin1, so characters outside ASCII, such as
    // full-width digits, are refused and never reach IsHexDigit.
    const auto isByte = [](const QString& group) {
        return (group.size() == 1 || group.size() == 2) &&
               std::all_of(group.begin(), group.end(),
                           [](QChar c) { return c.unicode() < 0x80 && IsHexDigit(c.toLatin1()); });
    };
    if (groups.size() != 4 || !std::all_of(groups.begin(), groups.end(), isByte))
        Refuse(CCli::tr("卡数据“%1”无效：应为四个十六进制字节，如 12345678 或 \"12 34 56 78\"。")
                   .arg(text));
    std::array<Byte, 4> card{};
    // After the check there are exactly four groups of one or two hex digits, so toUInt cannot
    // fail and the cast loses nothing: "1 2 a ff" gives 01 02 0A FF.
    for (std::size_t i = 0; i < 4; ++i)
        card[i] = static_cast<Byte>(groups[static_cast<int>(i)].toUInt(nullptr, 16));
    return card;
}

// COMn (any case), "all", a URL or a device: a path, or a bare name under /dev.
QString ParsePort(const QString& text) {
    if (text.isEmpty())
        Refuse(CCli::tr("--port 需要一个串口名、设备路径或 all。"));
    // The word counts in lower case only and is passed on as it stands; CheckPortList looks for
    // this very text.
    if (text == u"all")
        return text;
    const CPortName name = ClassifyPortName(text);
    if (name.IsRefused())
        Refuse(name.strReason);
    // A COM port goes on under the classifier's name, everything else as typed. CheckPortList
    // compares ports as text, so what is returned here decides which two entries count as the same
    // port.
    return name.kind == CPortName::Kind::Com ? name.strName : text;
}

// How near two names are: the edits (a letter added, dropped, changed, or two
// neighbours swapped) that turn one into the other, letter case aside.
qsizetype EditDistance(const QString& a, const QString& b) {
    const QString x = a.toLower();
    const QString y = b.toLower();
    // Three rows of the table: two rows back for the swap, the last one, this one.
    std::vector<qsizetype> before(y.size() + 1), last(y.size() + 1), row(y.size() + 1);
    // The row for an empty x: reaching the first j letters of y takes j additions.
    for (qsizetype j = 0; j <= y.size(); ++j)
        last[j] = j;
    // At the start of each pass last holds the row for i - 1 letters of x and before the one for i
    // - 2; before has real content only from i = 2 on, which the guard i > 1 below respects.
    for (qsizetype i = 1; i <= x.size(); ++i) {
        row[0] = i;
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const qsizetype change = x[i - 1] == y[j - 1] ? 0 : 1;
            // The three ways to reach this cell: drop a letter of x, add a letter of y, or change
            // one into the other, which costs nothing when they are equal.
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + change});
            // Two neighbours swapped count as one edit, not two. For "raed" and "read" the cell at
            // i = 3, j = 3 sees e and a crossed and takes before[1] + 1 = 1; the equal last
            // letters keep it at 1.
            if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // Rotates the rows without copying: before takes the old last, last takes the finished
        // row, and row gets the oldest one, which the next pass overwrites in full.
        std::swap(before, last);
        std::swap(last, row);
    }
    // The finished row was swapped into last. For an empty x no pass ran and the first row gives
    // the length of y.
    return last[y.size()];
}

// The candidate a mistyped name most likely meant: the nearest one, when it
// is near enough to be a slip of the keys (one edit in four letters, at least
// one); empty when none is.
QString Nearest(const QString& typed, const QStringList& candidates) {
    QString best;
    // One more than the edits allowed, because the test below is strict. A name of three letters
    // starts at 2 and admits one edit; "read-adress" with eleven characters starts at 3 and admits
    // two.
    qsizetype bestDistance = std::max<qsizetype>(1, typed.size() / 4) + 1;
    for (const QString& candidate : candidates) {
        const qsizetype distance = EditDistance(typed, candidate);
        // Strictly nearer, so of two equally near candidates the earlier one stays, which makes
        // the table order decide ties.
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// Refuses unless there are exactly count arguments; what is the syntax named when some are
// missing. With count 0 that branch cannot be reached, which is why ParseCommandLine may pass an
// empty what.
void CheckArgumentCount(const CCliOptions& opts, const QStringList& args, int count,
                        const QString& what) {
    if (args.size() < count)
        Refuse(CCli::tr("%1 需要参数：%2。").arg(opts.commandName, what));
    if (args.size() > count)
        Refuse(CCli::tr("%1 的参数太多：“%2”。").arg(opts.commandName, args.join(u' ')));
}

// The arguments after a command name; syntax is how the help writes them.
using ArgumentParser = void (*)(CCliOptions& opts, const QStringList& args, const QString& syntax);

// The count check must come first: it guarantees the one element that args[0] reads. The other
// parsers that index args follow the same order.
void TakeNewAddress(CCliOptions& opts, const QStringList& args, const QString& syntax) {
    CheckArgumentCount(opts, args, 1, syntax);
    opts.newAddress = ParseNumber(args[0], 0, 255, CCli::tr("新地址"));
}

void TakeCard(CCliOptions& opts, const QStringList& args, const QString& syntax) {
    // Only the missing argument goes through the count check, for its message. The number of
    // arguments is otherwise open: 12 34 56 78 unquoted arrives as four, is joined with blanks and
    // parses like the quoted form.
    if (args.isEmpty())
        CheckArgumentCount(opts, args, 1, syntax);
    opts.card = ParseCard(args.join(u' '));
}

void TakeSensorRate(CCliOptions& opts, const QStringList& args, const QString& syntax) {
    CheckArgumentCount(opts, args, 1, syntax);
    opts.baud = ParseSensorRate(args[0]);
}

// The words of one command in table order; the list is empty for a command that has no settings,
// which Syntax turns into an empty text.
QStringList SettingNames(CliCommand command) {
    QStringList names;
    for (const SettingInfo& s : SETTINGS) {
        if (s.command == command)
            names << QLatin1String(s.name);
    }
    return names;
}

// One of the command's setting names; what names the value: the command, or
// an option of provision.
Byte ParseSetting(CliCommand command, const QString& value, const QString& what,
                  const QString& syntax) {
    // Name and command must both match, letter case included, so "data" is no value of output-mode
    // although the table holds it.
    const auto it = std::find_if(std::begin(SETTINGS), std::end(SETTINGS), [&](const auto& s) {
        return s.command == command && value == QLatin1String(s.name);
    });
    if (it != std::end(SETTINGS))
        return it->code;
    // Suggestions come from the command's own words only: "singel" for output-mode is one swap
    // away from "single" and gets it proposed.
    const QString nearest = Nearest(value, SettingNames(command));
    if (nearest.isEmpty())
        Refuse(CCli::tr("%1 的参数“%2”无效：应为 %3。").arg(what, value, syntax));
    Refuse(
        CCli::tr("%1 的参数“%2”无效：应为 %3；是不是要用“%4”？").arg(what, value, syntax, nearest));
}

// Reads opts.command and opts.commandName, so TakeCommand must have run before.
// CompletionCandidates also compares a row's parse with this function to tell that the command's
// argument is a setting name.
void TakeSetting(CCliOptions& opts, const QStringList& args, const QString& syntax) {
    CheckArgumentCount(opts, args, 1, syntax);
    opts.settingCode = ParseSetting(opts.command, args[0], opts.commandName, syntax);
}

// Where a command's ports come from.
enum class PortUse {
    Given,        // --port or QLN72T_PORT, nothing else
    AllByDefault, // every present port when neither names one
    None,         // the command takes no port
};

// One row per command: its name, what it sends, its ports, its arguments and
// its line in the help. The options that belong to one command alone are
// rows of OPTIONS that name it.
struct CommandInfo {
    const char* name;
    CliCommand command;
    Byte request; // the command code of the frame it sends; 0 when it sends none of its own
    PortUse ports;
    const char* arguments; // as the help writes them; nullptr: none, or the command's settings
    ArgumentParser parse;  // nullptr: the command takes no arguments
    const char* text;
    const char* example;     // a whole command line, shown in its help and in the whole help
    const char* exampleText; // what the example does
};

// The order of the rows is that of the command list and the examples in the help.
// QT_TRANSLATE_NOOP only marks a text for the translators, since the table is constant; whoever
// prints it passes it through CCli::tr. Line breaks inside the texts are set by hand and HelpEntry
// indents what follows them.
constexpr CommandInfo COMMANDS[] = {
    {"ports", CliCommand::Ports, 0, PortUse::None, nullptr, nullptr,
     QT_TRANSLATE_NOOP("CCli", "列出本机现有的串口 COM1～COM16 及其设备"), "qln72t ports",
     QT_TRANSLATE_NOOP("CCli", "列出本机现有的串口及其设备")},
    {"read-address", CliCommand::ReadAddress, CMD_READ_ADDRESS, PortUse::Given, nullptr, nullptr,
     QT_TRANSLATE_NOOP("CCli", "读传感器地址"), "qln72t --port COM3 read-address",
     QT_TRANSLATE_NOOP("CCli", "读 COM3 上传感器的地址")},
    {"write-address", CliCommand::WriteAddress, CMD_WRITE_ADDRESS, PortUse::Given, "NEW",
     TakeNewAddress, QT_TRANSLATE_NOOP("CCli", "把地址改为 NEW（0～255），报告原地址和新地址"),
     "qln72t --port COM3 write-address 12",
     QT_TRANSLATE_NOOP("CCli", "把 COM3 上传感器的地址改为 12")},
    {"read-card", CliCommand::ReadCard, CMD_READ_CARD, PortUse::Given, nullptr, nullptr,
     QT_TRANSLATE_NOOP("CCli", "读卡；不给 --address 时先读地址"),
     "qln72t --port /dev/ttyUSB0 --json read-card",
     QT_TRANSLATE_NOOP("CCli", "读卡，结果为一行 JSON")},
    {"write-card", CliCommand::WriteCard, CMD_WRITE_CARD, PortUse::Given, "B1B2B3B4", TakeCard,
     QT_TRANSLATE_NOOP("CCli", "向卡写四个十六进制字节，如 12345678 或\n\"12 34 56 78\""),
     "qln72t --port COM3 write-card \"12 34 56 78\"",
     QT_TRANSLATE_NOOP("CCli", "向 COM3 前的卡写入 12 34 56 78")},
    {"set-baud", CliCommand::SetBaud, CMD_SET_BAUD, PortUse::Given, "RATE", TakeSensorRate,
     QT_TRANSLATE_NOOP("CCli", "设置传感器波特率：2400 4800 9600 38400 57600\n115200"),
     "qln72t --port COM3 --port COM4 set-baud 38400",
     QT_TRANSLATE_NOOP("CCli", "同时设置两个传感器的波特率")},
    {"output-content", CliCommand::OutputContent, CMD_SET_OUTPUT_CONTENT, PortUse::Given, nullptr,
     TakeSetting, QT_TRANSLATE_NOOP("CCli", "默认输出数据 / 默认输出卡号"),
     "qln72t --port COM3 output-content card-number",
     QT_TRANSLATE_NOOP("CCli", "让传感器默认输出卡号")},
    {"output-mode", CliCommand::OutputMode, CMD_SET_OUTPUT_MODE, PortUse::Given, nullptr,
     TakeSetting, QT_TRANSLATE_NOOP("CCli", "扫描连续输出 / 扫描单次输出 / 应答式输出"),
     "qln72t --port COM3 output-mode answer",
     QT_TRANSLATE_NOOP("CCli", "让传感器只在被问到时应答")},
    {"monitor", CliCommand::Monitor, 0, PortUse::Given, nullptr, nullptr,
     QT_TRANSLATE_NOOP("CCli", "显示收到的每个应答（带时间），直到按 Ctrl+C"),
     "qln72t --port COM3 --raw monitor",
     QT_TRANSLATE_NOOP("CCli", "显示 COM3 上收到的每个应答及其字节，直到按\nCtrl+C")},
    {"find", CliCommand::Find, 0, PortUse::AllByDefault, nullptr, nullptr,
     QT_TRANSLATE_NOOP("CCli", "在每个串口上依次用各波特率读地址，报告哪些串口\n"
                               "的传感器应答、在哪个波特率和地址"),
     "qln72t find", QT_TRANSLATE_NOOP("CCli", "找出所有串口上的传感器")},
    {"provision", CliCommand::Provision, 0, PortUse::Given, nullptr, nullptr,
     QT_TRANSLATE_NOOP("CCli", "成批设置：每个串口上等传感器接上，给它下一个\n"
                               "地址（从 --first 起，每个地址只给一次）和所给\n"
                               "的设置，每个传感器报告一行并响铃，等它断电或\n"
                               "拔下后再等下一个；按 Ctrl+C 或地址用完时结束，\n"
                               "并报告总结"),
     "qln72t -p COM3 -p COM4 provision --first 10 --log station.csv",
     QT_TRANSLATE_NOOP("CCli",
                       "在两个串口上给接上的新传感器依次分配地址\n10、11……，记入 station.csv")},
};

// The command's arguments as the help and the refusals write them.
QString Syntax(const CommandInfo& command) {
    // The two setting commands leave arguments at nullptr and get their words joined from
    // SETTINGS, so the help cannot disagree with what ParseSetting accepts.
    if (command.arguments != nullptr)
        return QLatin1String(command.arguments);
    return SettingNames(command.command).join(u'|');
}

// Packs commands into a bit set, one bit at each enumerator's value: values 3 and 5 give 8 + 32 =
// 40. Every enumerator must stay below the number of bits in unsigned. It is constexpr because the
// OPTIONS table is.
constexpr unsigned Only(std::initializer_list<CliCommand> commands) {
    unsigned bits = 0;
    for (CliCommand command : commands)
        bits |= 1U << static_cast<unsigned>(command);
    return bits;
}

// Takes an option's value (empty for a switch); name is the option as given.
using OptionSetter = void (*)(CCliOptions& opts, const QString& value, const QString& name);

// One row per option: its names, its value, the commands it goes with, what
// it does to the options and its text in the help.
struct OptionInfo {
    const char* name;     // the long name, dashes included
    char shortName;       // 0: none
    const char* argument; // the value as the help writes it; nullptr for a switch
    unsigned commands;    // Only(the commands it goes with); 0: every command
    // Checks and stores the value. It runs before the command is known, so it must not read
    // opts.command. The lambdas in the table capture nothing, which is what lets them be plain
    // function pointers in a constant table.
    OptionSetter set;
    const char* text;
    // Enforced in ParseCommandLine; CommandSynopsis writes such an option without the square
    // brackets.
    bool required = false; // the command it goes with needs it
};

// Rows with commands 0 go with every command. The order is that of the help, and of the names in
// the completion. CommandHelpText and CompletionCandidates pick some rows by their short or long
// name, so a renamed option has to be followed there.
constexpr OptionInfo OPTIONS[] = {
    {"--port", 'p', "COMn|DEVICE|URL|all", 0,
     [](CCliOptions& opts, const QString& value, const QString&) {
         // Appends, so a repeated --port builds a list in the order given. Doubled ports and "all"
         // beside others are found later, in TakePorts, when the list is complete.
         opts.ports << ParsePort(value);
     },
     QT_TRANSLATE_NOOP("CCli", "要用的串口：COM 名（与设置软件相同的对应：先看\n"
                               "串口目录中的链接，再用默认表）、设备路径、网络\n"
                               "串口的 URL（rfc2217://主机:端口 或\n"
                               "socket://主机:端口，见下文“网络串口”），或\n"
                               "all（所有现有串口）；可给多次，命令在所有串口\n"
                               "上同时执行，按给出的顺序每个串口报告一行。\n"
                               "不给时用 QLN72T_PORT 中的串口；两者都没有时，\n"
                               "find 用所有现有串口")},
    {"--line", 0, "SETTINGS", 0,
     [](CCliOptions& opts, const QString& value, const QString&) {
         try {
             // Called only for the exception it throws on a bad text; the parsed result is dropped
             // and the text itself is stored.
             CLineSettings::Parse(value);
         } catch (const CCommError& e) {
             // Turns the serial layer's error into a CUsageError, so that a bad --line is reported
             // like any other wrong argument.
             Refuse(e.Text());
         }
         opts.line = value;
     },
     QT_TRANSLATE_NOOP("CCli", "线路参数：波特率,校验位,数据位,停止位，默认\n"
                               "9600,n,8,1（find 只用其中的校验位、数据位和\n"
                               "停止位）")},
    {"--timeout", 0, "MS", 0,
     [](CCliOptions& opts, const QString& value, const QString& name) {
         opts.timeoutMs = ParseNumber(value, 1, 600000, name);
     },
     QT_TRANSLATE_NOOP("CCli", "每次等待应答的时间，默认 1000 毫秒")},
    {"--retries", 0, "N", 0,
     [](CCliOptions& opts, const QString& value, const QString& name) {
         opts.retries = ParseNumber(value, 0, 100, name);
     },
     QT_TRANSLATE_NOOP("CCli", "超时后重发请求的次数，默认 0")},
    {"--no-wait", 0, nullptr,
     Only({CliCommand::SetBaud, CliCommand::OutputContent, CliCommand::OutputMode,
           CliCommand::WriteCard}),
     [](CCliOptions& opts, const QString&, const QString&) { opts.noWait = true; },
     QT_TRANSLATE_NOOP("CCli", "set-baud、output-content、output-mode 和\n"
                               "write-card 只发送，不等应答")},
    {"--json", 0, nullptr, 0,
     [](CCliOptions& opts, const QString&, const QString&) { opts.json = true; },
     QT_TRANSLATE_NOOP("CCli", "每个结果输出一行 JSON")},
    {"--address", 0, "A", Only({CliCommand::ReadCard}),
     [](CCliOptions& opts, const QString& value, const QString& name) {
         opts.address = ParseNumber(value, 0, 255, name);
     },
     QT_TRANSLATE_NOOP("CCli", "read-card：读这个地址（0～255）的卡，不先读地址")},
    {"--raw", 0, nullptr, Only({CliCommand::Monitor}),
     [](CCliOptions& opts, const QString&, const QString&) { opts.raw = true; },
     QT_TRANSLATE_NOOP("CCli", "monitor：另显示每个应答的十六进制字节")},
    {"--bauds", 0, "LIST", Only({CliCommand::Find}),
     [](CCliOptions& opts, const QString& value, const QString& name) {
         // The split keeps empty pieces, so "9600,,38400" or a comma at the end is refused by
         // ParseSensorRate instead of being skipped.
         for (const QString& rate : value.split(u',')) {
             const int r = ParseSensorRate(rate.trimmed());
             // Looks at all rates gathered so far. A second --bauds adds to the first, and a rate
             // repeated between the two is refused as well.
             if (opts.bauds.contains(r))
                 Refuse(CCli::tr("%1 中波特率 %2 出现了两次。").arg(name).arg(r));
             opts.bauds << r;
         }
     },
     QT_TRANSLATE_NOOP("CCli", "find：依次试的波特率，如 9600,38400；默认全部\n六种")},
    {"--sequential", 0, nullptr, Only({CliCommand::Find}),
     [](CCliOptions& opts, const QString&, const QString&) { opts.sequential = true; },
     QT_TRANSLATE_NOOP("CCli", "find：逐个探测串口；默认同时探测所有串口")},
    {"--first", 0, "N", Only({CliCommand::Provision}),
     [](CCliOptions& opts, const QString& value, const QString& name) {
         opts.first = ParseNumber(value, 0, 255, name);
     },
     QT_TRANSLATE_NOOP("CCli", "provision：分配的第一个地址（0～255）"), true},
    {"--last", 0, "M", Only({CliCommand::Provision}),
     [](CCliOptions& opts, const QString& value, const QString& name) {
         opts.last = ParseNumber(value, 0, 255, name);
         // Tells a --last 255 that was typed from the same value left as the default.
         opts.lastGiven = true;
     },
     QT_TRANSLATE_NOOP("CCli", "provision：分配的最后一个地址，用完时结束；默认\n255")},
    {"--factory-address", 0, "A", Only({CliCommand::Provision}),
     [](CCliOptions& opts, const QString& value, const QString& name) {
         opts.factoryAddress = ParseNumber(value, 0, 255, name);
     },
     QT_TRANSLATE_NOOP("CCli", "provision：新传感器出厂时的地址，默认 1；不能在\n"
                               "--first 到 --last 之内")},
    {"--renumber", 0, nullptr, Only({CliCommand::Provision}),
     [](CCliOptions& opts, const QString&, const QString&) { opts.renumber = true; },
     QT_TRANSLATE_NOOP("CCli", "provision：也给不在出厂地址上的传感器分配地址；\n"
                               "默认只设置在 --factory-address 上的传感器，其他\n"
                               "的报告为跳过")},
    {"--set-baud", 0, "RATE", Only({CliCommand::Provision}),
     [](CCliOptions& opts, const QString& value, const QString&) {
         opts.baud = ParseSensorRate(value);
     },
     QT_TRANSLATE_NOOP("CCli", "provision：并设置传感器波特率")},
    {"--output-mode", 0, "MODE", Only({CliCommand::Provision}),
     [](CCliOptions& opts, const QString& value, const QString& name) {
         // Names the command outright, since this option belongs to provision and the rows of
         // SETTINGS are filed under output-mode. Passing name makes the refusal speak of the
         // option the user typed.
         opts.outputMode = ParseSetting(CliCommand::OutputMode, value, name,
                                        SettingNames(CliCommand::OutputMode).join(u'|'));
     },
     QT_TRANSLATE_NOOP("CCli", "provision：并设置输出方式（continuous、single\n或 answer）")},
    {"--output-content", 0, "CONTENT", Only({CliCommand::Provision}),
     [](CCliOptions& opts, const QString& value, const QString& name) {
         opts.outputContent = ParseSetting(CliCommand::OutputContent, value, name,
                                           SettingNames(CliCommand::OutputContent).join(u'|'));
     },
     QT_TRANSLATE_NOOP("CCli", "provision：并设置输出内容（data 或 card-number）")},
    {"--log", 0, "FILE.csv", Only({CliCommand::Provision}),
     [](CCliOptions& opts, const QString& value, const QString& name) {
         // Reached with an empty value by "--log=", because an attached value is taken as it is
         // even when nothing follows the sign.
         if (value.isEmpty())
             Refuse(CCli::tr("选项 %1 需要一个文件名。").arg(name));
         opts.log = value;
     },
     QT_TRANSLATE_NOOP("CCli", "provision：每个传感器在这个 CSV 文件末尾记一行；\n"
                               "用同一个文件再次运行时接着分配，已记下的地址\n"
                               "不再分配")},
    {"--quiet", 'q', nullptr, Only({CliCommand::Provision}),
     [](CCliOptions& opts, const QString&, const QString&) { opts.quiet = true; },
     QT_TRANSLATE_NOOP("CCli", "provision：不响铃（默认设好一个传感器响一声，失败\n"
                               "或跳过时隔 200 毫秒响三声）")},
    {"--help", 'h', nullptr, 0,
     [](CCliOptions& opts, const QString&, const QString&) { opts.help = true; },
     QT_TRANSLATE_NOOP("CCli", "显示本帮助")},
    {"--version", 0, nullptr, 0,
     [](CCliOptions& opts, const QString&, const QString&) { opts.version = true; },
     QT_TRANSLATE_NOOP("CCli", "显示版本")},
};

// The option as the help writes it: "--port COMn|DEVICE|all".
QString OptionSyntax(const OptionInfo& option) {
    QString syntax = QLatin1String(option.name);
    if (option.argument != nullptr)
        syntax += u' ' + QLatin1String(option.argument);
    return syntax;
}

// The reverse of Only: lists, in table order, the names of the commands whose bits are set.
QString CommandNames(unsigned commands) {
    QStringList names;
    for (const CommandInfo& c : COMMANDS) {
        if ((commands & Only({c.command})) != 0)
            names << QLatin1String(c.name);
    }
    return names.join(CCli::tr("、"));
}

[[noreturn]] void RefuseUnknownOption(const QString& name) {
    QStringList names;
    for (const OptionInfo& o : OPTIONS)
        names << QLatin1String(o.name);
    // Only long names are candidates. An unknown short option such as "-x" admits a single edit,
    // and the shortest long names have five characters, so it never gets a suggestion.
    const QString nearest = Nearest(name, names);
    if (nearest.isEmpty())
        Refuse(CCli::tr("未知选项“%1”。").arg(ShownName(name)));
    Refuse(CCli::tr("未知选项“%1”；是不是要用“%2”？").arg(ShownName(name), nearest));
}

// The value of an option that takes one and has none attached: the next argument.
QString NextValue(const QStringList& args, int& i, const QString& name) {
    if (i + 1 >= args.size())
        Refuse(CCli::tr("选项 %1 需要一个值。").arg(name));
    // Moves the caller's index onto the value, so the loop in ParseCommandLine steps past it. The
    // next argument is taken whatever it looks like: "--timeout --json" hands "--json" to
    // ParseNumber, which refuses it.
    return args[++i];
}

// --name, --name=value, or --name value.
const OptionInfo& TakeLongOption(CCliOptions& opts, const QStringList& args, int& i) {
    const QString& arg = args[i];
    // The first equals sign divides name and value, so the value may contain more of them:
    // "--log=a=b.csv" gives the file name "a=b.csv".
    const qsizetype equals = arg.indexOf(u'=');
    const QString name = equals < 0 ? arg : arg.left(equals);
    const auto it = std::find_if(std::begin(OPTIONS), std::end(OPTIONS), [&](const OptionInfo& o) {
        return name == QLatin1String(o.name);
    });
    if (it == std::end(OPTIONS))
        RefuseUnknownOption(name);
    // Tests for the sign itself, not for a text after it, so "--json=" is refused like "--json=1".
    if (it->argument == nullptr && equals >= 0)
        Refuse(CCli::tr("选项 %1 不带值。").arg(name));
    // An attached value wins and leaves i alone; only the form without a sign consumes the next
    // argument.
    const QString value = it->argument == nullptr ? QString()
                          : equals >= 0           ? arg.mid(equals + 1)
                                                  : NextValue(args, i, name);
    it->set(opts, value, name);
    // The reference points into the constant OPTIONS table, so the caller may keep its address
    // beyond this call.
    return *it;
}

// -x, several switches in one (-hx), and -xVALUE or -x VALUE.
void TakeShortOptions(CCliOptions& opts, const QStringList& args, int& i,
                      QList<const OptionInfo*>& given) {
    const QString arg = args[i];
    // Starts after the dash and takes one letter at a time. "-qpCOM3" sets the switch q, then p
    // takes the rest, "COM3", as its value.
    for (qsizetype k = 1; k < arg.size(); ++k) {
        const QString name = QStringLiteral("-") + arg[k];
        const auto it =
            std::find_if(std::begin(OPTIONS), std::end(OPTIONS), [&](const OptionInfo& o) {
                return o.shortName != 0 && arg[k] == QLatin1Char(o.shortName);
            });
        if (it == std::end(OPTIONS))
            RefuseUnknownOption(name);
        // Recorded before the value is taken; the later checks need the row whichever form was
        // used.
        given << it;
        if (it->argument == nullptr) {
            it->set(opts, QString(), name);
            continue;
        }
        // With letters left, they are the value; as the last letter the option takes the next
        // argument through NextValue, which moves i. Either way the argument is used up and the
        // loop must end here.
        it->set(opts, k + 1 < arg.size() ? arg.mid(k + 1) : NextValue(args, i, name), name);
        return;
    }
}

const CommandInfo& TakeCommand(CCliOptions& opts, QStringList& positional) {
    if (positional.isEmpty())
        Refuse(CCli::tr("没有给出命令。"));
    // Taken out of the list, so what remains in positional are the command's arguments. The name
    // is stored before the lookup because the refusals, here and later, quote it.
    opts.commandName = positional.takeFirst();
    QStringList names;
    for (const CommandInfo& c : COMMANDS) {
        if (opts.commandName == QLatin1String(c.name)) {
            opts.command = c.command;
            return c;
        }
        names << QLatin1String(c.name);
    }
    const QString nearest = Nearest(opts.commandName, names);
    if (nearest.isEmpty())
        Refuse(CCli::tr("未知命令“%1”。").arg(ShownName(opts.commandName)));
    Refuse(CCli::tr("未知命令“%1”；是不是要用“%2”？").arg(ShownName(opts.commandName), nearest));
}

void CheckOptionsGoWith(const CCliOptions& opts, const QList<const OptionInfo*>& given) {
    for (const OptionInfo* option : given) {
        // Zero stands for every command and has to be let through first, as its bit test would
        // always fail. "read-card --raw" is refused here with monitor named as the place for
        // --raw.
        if (option->commands != 0 && (option->commands & Only({opts.command})) == 0)
            Refuse(CCli::tr("选项 %1 不能用于 %2，只能用于 %3。")
                       .arg(QLatin1String(option->name), opts.commandName,
                            CommandNames(option->commands)));
    }
}

void CheckProvisionRange(const CCliOptions& opts) {
    // Comes before the factory address test, which assumes a range that is not upside down. With
    // factory address 1, --first 0 --last 10 is refused below and --first 10 passes.
    if (opts.last < opts.first)
        Refuse(CCli::tr("--last %1 小于 --first %2。").arg(opts.last).arg(opts.first));
    // Every new sensor would look as if it had been given its address already.
    if (opts.factoryAddress >= opts.first && opts.factoryAddress <= opts.last)
        Refuse(CCli::tr("出厂地址 %1 在分配范围 %2～%3 之内：新传感器会像已分配过的一样。"
                        "请让 --first 和 --last 避开它，或用 --factory-address 给出出厂地址。")
                   .arg(opts.factoryAddress)
                   .arg(opts.first)
                   .arg(opts.last));
}

void CheckPortList(const QStringList& ports) {
    if (ports.contains(QStringLiteral("all")) && ports.size() > 1)
        Refuse(CCli::tr("--port all 已包括所有串口，不能再与其他 --port 同用。"));
    for (int i = 0; i < ports.size(); ++i) {
        // indexOf finds the first place of a text; a later place than that means a repeat. In
        // COM3, COM4, COM3 the third entry finds index 0 and is refused.
        if (ports.indexOf(ports[i]) != i)
            Refuse(CCli::tr("串口 %1 给了两次。").arg(ShownName(ports[i])));
    }
}

// The ports of --port; without any, those of QLN72T_PORT (defaultPorts).
void TakePorts(CCliOptions& opts, const CommandInfo& command, const QString& defaultPorts) {
    // The --port row goes with every command, so CheckOptionsGoWith lets it pass for ports; the
    // refusal has to be made here. The environment variable is ignored for such a command.
    if (command.ports == PortUse::None) {
        if (!opts.ports.isEmpty())
            Refuse(CCli::tr("ports 列出本机所有现有的串口，不用 --port。"));
        return;
    }
    // The variable is a fallback, not an addition: one --port is enough for it not to be read.
    if (opts.ports.isEmpty() && !defaultPorts.isEmpty()) {
        // ParsePort and CheckPortList word their refusals for a typed option. Catching them here
        // puts the variable and its value in front, so the user sees where the bad port came from.
        try {
            for (const QString& port : defaultPorts.split(u','))
                opts.ports << ParsePort(port.trimmed());
            CheckPortList(opts.ports);
        } catch (const CUsageError& e) {
            Refuse(CCli::tr("环境变量 QLN72T_PORT=“%1”：%2").arg(ShownName(defaultPorts), e.text));
        }
    }
    // Asked after the variable had its chance. For find the list may stay empty, which stands for
    // every present port.
    if (opts.ports.isEmpty() && command.ports == PortUse::Given)
        Refuse(CCli::tr("%1 需要用 --port 指定串口（或 --port all），或设置环境变量 "
                        "QLN72T_PORT。")
                   .arg(opts.commandName));
    // This is the check for the ports of --port; those from the variable already passed the same
    // one inside the try.
    CheckPortList(opts.ports);
}

// A help list's entry: the name, its text beside it from the given column on,
// each further line of the text under the first; the text starts on the next
// line when the name reaches into its column.
constexpr qsizetype HELP_TEXT_COLUMN = 30;

QString HelpEntry(const QString& name, const QString& text) {
    const QString indent(HELP_TEXT_COLUMN, u' ');
    QString entry = QStringLiteral("  ") + name;
    // Two blanks must remain between name and text. With the two in front, a name of up to 26
    // characters shares its line (2 + 26 + 2 = 30) and one of 27 sends the text to the next line.
    entry = entry.size() + 2 > HELP_TEXT_COLUMN ? entry + u'\n' + indent
                                                : entry.leftJustified(HELP_TEXT_COLUMN);
    // Each further line of the text gets the same indent, so the line breaks set by hand in the
    // tables stay in one column.
    return entry + text.split(u'\n').join(u'\n' + indent) + u'\n';
}

// A command's synopsis: its name, its arguments and its own options, in lines
// that fit the help's width, each further one indented under the name.
QString CommandSynopsis(const CommandInfo& c) {
    QStringList words = {QLatin1String(c.name)};
    if (c.parse != nullptr)
        words << Syntax(c);
    for (const OptionInfo& o : OPTIONS) {
        // Compares for equality instead of testing a bit, so only options that belong to this
        // command alone appear. --no-wait, shared by four commands, is left to the option lists.
        if (o.commands == Only({c.command}))
            words << (o.required ? OptionSyntax(o) : QStringLiteral("[%1]").arg(OptionSyntax(o)));
    }
    constexpr qsizetype WIDTH = 77; // the two blanks before it included
    QString synopsis;
    qsizetype lineStart = 0;
    // Each word is an option together with its value, so a line break never parts the two.
    for (const QString& word : words) {
        if (synopsis.isEmpty()) {
            synopsis = word;
        } else if (synopsis.size() - lineStart + 1 + word.size() + 2 > WIDTH) {
            synopsis += QStringLiteral("\n    ");
            // Of the four blanks just added, two are counted as text from lineStart on and two by
            // the + 2 in the width test. Further lines are thereby measured like the first, which
            // gets its two blanks from HelpEntry.
            lineStart = synopsis.size() - 2; // the indent under the entry's own two blanks
            synopsis += word;
        } else {
            synopsis += u' ' + word;
        }
    }
    return synopsis;
}

QString CommandList() {
    QString list = CCli::tr("命令:") + u'\n';
    for (const CommandInfo& c : COMMANDS)
        list += HelpEntry(CommandSynopsis(c), CCli::tr(c.text));
    return list;
}

QString OptionList() {
    QString list = CCli::tr("选项:") + u'\n';
    for (const OptionInfo& o : OPTIONS) {
        const QString shortName =
            o.shortName != 0 ? QStringLiteral("-%1, ").arg(QLatin1Char(o.shortName)) : QString();
        list += HelpEntry(shortName + OptionSyntax(o), CCli::tr(o.text));
    }
    return list;
}
} // namespace

QString RequestCommandName(Byte kind) {
    for (const CommandInfo& c : COMMANDS) {
        // Several rows hold request 0 because they send no frame of their own; skipping them keeps
        // a kind of 0 from being named after the first of these.
        if (c.request != 0 && c.request == kind)
            return QLatin1String(c.name);
    }
    // A kind without a command is shown as two lower-case hex digits, padded with a zero: 0x0A
    // gives "0a".
    return QStringLiteral("%1").arg(kind, 2, 16, QChar(u'0'));
}

QString SettingName(CliCommand command, Byte code) {
    // The way back from ParseSetting. The code is looked up among the command's own rows, and one
    // without a name comes back as a decimal number.
    for (const SettingInfo& s : SETTINGS) {
        if (s.command == command && s.code == code)
            return QLatin1String(s.name);
    }
    return QString::number(code);
}

CCliOptions ParseCommandLine(const QStringList& args, const QString& defaultPorts) {
    CCliOptions opts;
    QStringList positional;
    QList<const OptionInfo*> given; // checked against the command once it is known
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Everything after "--" is positional, even with a dash in front; the marker itself is
        // dropped.
        if (arg == u"--") {
            positional += args.mid(i + 1);
            break;
        }
        // A lone "-" is no option and counts as positional. The two option parsers below may move
        // i on past a value they consumed.
        if (!arg.startsWith(u'-') || arg == u"-")
            positional << arg;
        else if (arg.startsWith(u"--"))
            given << &TakeLongOption(opts, args, i);
        else
            TakeShortOptions(opts, args, i, given);
    }
    // Returns before the checks of arguments, required options and ports, so help can be had for
    // an incomplete line. The options' values were checked in the loop already, so a bad one is
    // still refused.
    if (opts.help) {
        // qln72t COMMAND --help: that command's help; the whole help without one.
        if (!positional.isEmpty())
            TakeCommand(opts, positional);
        return opts;
    }
    if (opts.version) {
        // Counts the raw arguments, so anything beside --version is refused, even another valid
        // option.
        if (args.size() > 1)
            Refuse(CCli::tr("--version 不带其他参数。"));
        return opts;
    }
    // Must precede the steps below: the argument parsers, the option check and TakePorts all rely
    // on opts.command or opts.commandName being set.
    const CommandInfo& command = TakeCommand(opts, positional);
    if (command.parse != nullptr)
        command.parse(opts, positional, Syntax(command));
    else
        CheckArgumentCount(opts, positional, 0, QString());
    CheckOptionsGoWith(opts, given);
    for (const OptionInfo& o : OPTIONS) {
        // given holds addresses of rows in OPTIONS, so comparing pointers is enough to see whether
        // this very option was met, in its long or short form.
        if (o.required && (o.commands & Only({opts.command})) != 0 &&
            std::find(given.begin(), given.end(), &o) == given.end())
            Refuse(CCli::tr("%1 需要选项 %2。").arg(opts.commandName, OptionSyntax(o)));
    }
    if (opts.command == CliCommand::Provision)
        CheckProvisionRange(opts);
    // Comes after the checks of the command's own arguments and options, so a mistake there is
    // reported before one in the ports or in the environment variable.
    TakePorts(opts, command, defaultPorts);
    // An empty list means no --bauds was given, and find then tries all rates in table order.
    if (opts.command == CliCommand::Find && opts.bauds.isEmpty())
        opts.bauds = QList<int>(BAUD_CODE_RATES.begin(), BAUD_CODE_RATES.end());
    return opts;
}

// Kept apart from ParseCommandLine, so a caller has to run it on the parsed options itself. It
// refuses find over a URL that is not rfc2217 and stops at the first such port.
void CheckNetworkPorts(const CCliOptions& opts) {
    for (const QString& port : opts.ports) {
        if (!CNetworkAddress::IsNetworkPortName(port))
            continue;
        // A URL that is not right was refused with the port names.
        const std::optional<CNetworkAddress> address = CNetworkAddress::Parse(port);
        if (address && opts.command == CliCommand::Find && !address->rfc2217)
            Refuse(FindOverRawRefusal(port));
    }
}

// Only builds the text; the caller decides how to raise it, as CheckNetworkPorts does through
// Refuse.
QString FindOverRawRefusal(const QString& port) {
    return CCli::tr("find 不能用于 %1：它要在对端线路上逐个试波特率，而 socket:// 是原始 TCP，"
                    "线路参数送不到串口服务器那一端。请用 rfc2217://，或直接用服务器设定的"
                    "波特率读地址（read-address）。")
        .arg(ShownName(port));
}

QString UsageErrorText(const CUsageError& error) {
    return CCli::tr("qln72t：%1").arg(error.text) + u'\n' + CCli::tr("详见 qln72t --help。") +
           u'\n';
}

QString UsageText() {
    return CCli::tr("用法：qln72t ports [--json]\n"
                    "  或：qln72t [--port COMn|设备|URL|all]... [选项]... 命令 [参数]\n");
}

namespace {
// A part of the help under its own heading. The manual page is made from the
// same parts by help2man, which knows some headings (options, environment,
// files, examples) and gives every other part its own section when its heading
// is written as *NAME*: the build asks for that with QLN72T_HELP_FOR=help2man.
struct HelpPart {
    QString text;         // the heading's line, then the part
    const char* section;  // the manual's section for a heading help2man does not know
    bool inManual = true; // false: the manual has a section of its own for it
};

bool ForManual() {
    return qEnvironmentVariable("QLN72T_HELP_FOR") == u"help2man";
}

QString Written(const HelpPart& part) {
    // A part without a section name has a heading help2man knows and is left as it is, as is every
    // part when the help is meant for the terminal.
    if (!ForManual() || part.section == nullptr)
        return part.text;
    // section(u'\n', 1) drops the first line and keeps the rest, so "*EXIT STATUS*" takes the
    // place of the translated heading. Each part must therefore carry its heading alone on its
    // first line.
    return u'*' + QLatin1String(part.section) + QStringLiteral("*\n") + part.text.section(u'\n', 1);
}

QString ExampleEntry(const CommandInfo& c) {
    return HelpEntry(QLatin1String(c.example), CCli::tr(c.exampleText));
}

QString ExampleList() {
    QString list = CCli::tr("例子:") + u'\n';
    // Takes one example from every row of COMMANDS; the two added after the loop show what no
    // single row covers, the environment variable and a network port.
    for (const CommandInfo& c : COMMANDS)
        list += ExampleEntry(c);
    list += HelpEntry(QStringLiteral("QLN72T_PORT=COM3,COM4 qln72t read-address"),
                      CCli::tr("读 COM3 和 COM4 上传感器的地址"));
    list += HelpEntry(QStringLiteral("qln72t --port rfc2217://station7:2001 read-address"),
                      CCli::tr("读串口服务器 station7 端口 2001 上传感器的地址"));
    return list;
}

QString EnvironmentList() {
    return CCli::tr("环境:") + u'\n' +
           HelpEntry(QStringLiteral("QLN72T_PORT"),
                     CCli::tr("不给 --port 时要用的串口：一个，或用逗号分隔的\n"
                              "几个，如 COM3,COM4")) +
           HelpEntry(QStringLiteral("QLN72T_PORT_DIR"),
                     CCli::tr("COMn 链接所在的串口目录，默认\n~/.config/qln72t/ports")) +
           HelpEntry(QStringLiteral("LANGUAGE, LC_ALL, LC_MESSAGES, LANG"),
                     CCli::tr("说明的语言：中文区域（如 zh_CN.UTF-8）说中文，\n"
                              "其他区域说英文；LC_ALL 或 LC_MESSAGES 为 C\n"
                              "或 POSIX 时总说英文"));
}

QString FileList() {
    return CCli::tr("文件:") + u'\n' +
           HelpEntry(QStringLiteral("~/.config/qln72t/ports/COMn"),
                     CCli::tr("COMn 链接：指向设备或网络串口的 URL")) +
           HelpEntry(QStringLiteral("/var/lock/LCK..NAME"),
                     CCli::tr("打开的串口的锁文件，其他串口程序也认它")) +
           HelpEntry(QStringLiteral("FILE.csv"),
                     CCli::tr("provision --log 的记录，每个传感器一行"));
}

QString JsonPart() {
    return CCli::tr("JSON 输出:\n"
                    "  --json 时每个结果、通知和 provision 的每一步各写一行 JSON 对象；每个对象\n"
                    "  都有 \"kind\"（对象的种类）和 \"v\"（格式的版本，现为 1：只会增加字段，\n"
                    "  改名或改变含义时版本加一）。各种对象的字段和 error_kind 的值见\n"
                    "  qln72t(1) 的 JSON OUTPUT 一节。\n");
}

QString BugPart() {
    return CCli::tr("报告问题：%1\n").arg(QStringLiteral(QLN_BUG_ADDRESS));
}

// Builds the parts in the order they are printed. They are made anew at each call, so the texts
// are in the language in force at that moment.
QList<HelpPart> HelpParts() {
    return {
        {CommandList(), "COMMANDS"},
        {OptionList(), nullptr},
        {CCli::tr("等待应答:\n"
                  "  read-address                等地址应答\n"
                  "  write-address               等地址已写应答\n"
                  "  read-card                   等所给地址的卡数据\n"
                  "  set-baud, output-mode, output-content, write-card\n"
                  "                              等一个长度为 4、类型为该请求命令码的短应答。\n"
                  "                              这是模拟传感器 qln72t-sim 的应答；真实传感器对\n"
                  "                              这些请求的应答未见说明，传感器不应答时请用\n"
                  "                              --no-wait\n"
                  "校验错误的应答会报告，并继续等到超时。修改参数后传感器需要重新上电才能\n"
                  "生效。\n"),
         "WAITING FOR REPLIES"},
        {CCli::tr("退出码:\n"
                  "  0    所有串口都成功（find：至少一个传感器应答）\n"
                  "  1    有串口在等待时间内没有应答、应答错误，或打开之后设备断开、串口\n"
                  "       服务器断开连接（find：没有传感器应答）\n"
                  "  2    用法错误\n"
                  "  3    有串口打不开（不存在、被占用、没有权限、参数不被接受，或串口服务器\n"
                  "       在打开时就关闭了连接：rfc2217:// 和 socket:// 都是 3）\n"
                  "  4    结果无法写出（标准输出已满或已关闭，或读取它的程序已退出）\n"
                  "  130  被 Ctrl+C 中断（monitor 除外，它以 0 结束）\n"
                  "有多个串口时取最大的退出码。provision 按 Ctrl+C 正常结束：没有传感器\n"
                  "失败时为 0，有失败时为 1。\n"),
         "EXIT STATUS"},
        {CCli::tr("网络串口:\n"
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
                  "station7，再用 rfc2217://localhost:2001），并让服务器只监听 127.0.0.1。\n"),
         "NETWORK PORTS"},
        {EnvironmentList(), nullptr},
        {FileList(), nullptr},
        {JsonPart(), "JSON OUTPUT", false},
        {ExampleList(), nullptr},
    };
}

const CommandInfo& CommandOf(CliCommand command) {
    // The result of the search is dereferenced at once, so each command that can be passed in
    // needs its row in COMMANDS.
    return *std::find_if(std::begin(COMMANDS), std::end(COMMANDS),
                         [command](const CommandInfo& c) { return c.command == command; });
}
} // namespace

QString HelpText() {
    QString text = UsageText() + u'\n' +
                   CCli::tr("通过串口设置 QLN-72T 系列站点传感器（68协议）：一条命令做一项设置，\n"
                            "每个串口一行结果，退出码可供脚本判断。\n");
    for (const HelpPart& part : HelpParts()) {
        // Leaves a part out only when both hold: the output is for the manual and the manual has
        // its own section for it. That applies to the JSON part; on the terminal every part is
        // printed.
        if (part.inManual || !ForManual())
            text += u'\n' + Written(part);
    }
    return text + u'\n' + BugPart();
}

QString CommandHelpText(CliCommand command) {
    const CommandInfo& c = CommandOf(command);
    // The synopsis under the usage line: the command, its arguments and its own options.
    QString text = (c.ports == PortUse::None
                        ? CCli::tr("用法：qln72t %1").arg(QLatin1String(c.name))
                        : CCli::tr("用法：qln72t [--port COMn|设备|URL|all]... [选项]... %1")
                              .arg(QLatin1String(c.name))) +
                   QStringLiteral("\n  ") + CommandSynopsis(c) + QStringLiteral("\n\n  ") +
                   CCli::tr(c.text).split(u'\n').join(QStringLiteral("\n  ")) + u'\n';
    // One pass over OPTIONS fills two lists, the command's own options and the ones for every
    // command, so each keeps the table order.
    QString own;
    QString common;
    for (const OptionInfo& o : OPTIONS) {
        // Tests a bit, unlike CommandSynopsis, so an option shared by several commands, such as
        // --no-wait, is explained in the help of each of them.
        if (o.commands != 0 && (o.commands & Only({command})) == 0)
            continue;
        // A command without ports would refuse --port in TakePorts, so its help does not offer it.
        // The row is recognised by its short name p.
        if (c.ports == PortUse::None && o.commands == 0 && o.shortName == 'p')
            continue;
        const QString shortName =
            o.shortName != 0 ? QStringLiteral("-%1, ").arg(QLatin1Char(o.shortName)) : QString();
        (o.commands == 0 ? common : own) +=
            HelpEntry(shortName + OptionSyntax(o), CCli::tr(o.text));
    }
    // The heading is written only when something stands under it; read-address, for one, has no
    // options of its own.
    if (!own.isEmpty())
        text += u'\n' + CCli::tr("%1 的选项:").arg(QLatin1String(c.name)) + u'\n' + own;
    text += u'\n' + CCli::tr("通用选项:") + u'\n' + common;
    text += u'\n' + CCli::tr("例子:") + u'\n' + ExampleEntry(c);
    text += u'\n' + CCli::tr("退出码、环境和其他命令见 qln72t --help 和 man qln72t。") + u'\n';
    return text;
}

QString VersionText() {
    // The pieces are joined by the compiler, so the QLN_ macros here have to be string literals.
    return QStringLiteral("qln72t " QLN_VERSION "\nCopyright " QLN_COPYRIGHT
                          "\nLicense: " QLN_LICENSE "\n" QLN_LICENSE_TEXT "\n");
}

QStringList CompletionCandidates(const QStringList& words) {
    // The last word is the one being completed and may be empty, as after a blank; the words
    // before it only give the context. Nothing here throws on a wrong line.
    const QString current = words.isEmpty() ? QString() : words.last();
    const QStringList before = words.mid(0, words.size() - 1);
    // The command among the words before, past the options' values.
    const CommandInfo* command = nullptr;
    const OptionInfo* valueOf = nullptr; // the option whose value the current word is
    for (qsizetype i = 0; i < before.size(); ++i) {
        const QString& word = before[i];
        const OptionInfo* option = nullptr;
        for (const OptionInfo& o : OPTIONS) {
            // Matches only an option standing alone. "--port=COM3" is not recognised, which does
            // no harm: it carries its value along and its dash keeps it from being taken for a
            // command.
            if (word == QLatin1String(o.name) ||
                (o.shortName != 0 && word == QStringLiteral("-%1").arg(QLatin1Char(o.shortName))))
                option = &o;
        }
        if (option != nullptr) {
            // An option with a value as the last word before the cursor makes the current word its
            // value. Anywhere earlier its value is among the words before and is stepped over, so
            // that "--log find" does not make find the command.
            if (option->argument != nullptr && i + 1 == before.size())
                valueOf = option;
            else if (option->argument != nullptr)
                ++i;
            continue;
        }
        // The first word that names a command settles it; words that name none leave it open.
        if (command == nullptr && !word.startsWith(u'-')) {
            for (const CommandInfo& c : COMMANDS) {
                if (word == QLatin1String(c.name))
                    command = &c;
            }
        }
    }
    QStringList candidates;
    const auto rates = [&] {
        for (int rate : BAUD_CODE_RATES)
            candidates << QString::number(rate);
    };
    if (valueOf != nullptr) {
        const QString name = QLatin1String(valueOf->name);
        if (name == u"--port") {
            // Offers just the COM ports present on this machine. The two URL schemes added below
            // are beginnings for the user to finish.
            for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n) {
                if (IsComPortPresent(n))
                    candidates << ComPortName(n);
            }
            candidates << QStringLiteral("all") << QStringLiteral("rfc2217://")
                       << QStringLiteral("socket://");
        } else if (name == u"--line") {
            for (int rate : BAUD_CODE_RATES)
                candidates << QStringLiteral("%1,n,8,1").arg(rate);
        } else if (name == u"--set-baud" || name == u"--bauds") {
            rates();
        } else if (name == u"--output-mode") {
            candidates = SettingNames(CliCommand::OutputMode);
        } else if (name == u"--output-content") {
            candidates = SettingNames(CliCommand::OutputContent);
        }
        // Numbers and file names: nothing to offer, the shell completes files.
    } else if (current.startsWith(u'-')) {
        for (const OptionInfo& o : OPTIONS) {
            // The same rule as in CheckOptionsGoWith, so nothing is offered that the parser would
            // refuse for this command. While no command is known, every option is offered.
            if (command == nullptr || o.commands == 0 ||
                (o.commands & Only({command->command})) != 0)
                candidates << QLatin1String(o.name);
        }
    } else if (command == nullptr) {
        for (const CommandInfo& c : COMMANDS)
            candidates << QLatin1String(c.name);
    } else if (command->parse == TakeSetting) {
        // Covers both setting commands through their shared parser. Other commands' arguments,
        // such as an address or card bytes, have no list to offer, and the result stays empty.
        candidates = SettingNames(command->command);
    } else if (command->command == CliCommand::SetBaud) {
        rates();
    }
    QStringList matching;
    for (const QString& candidate : candidates) {
        // Compares with letter case, and an empty current word lets every candidate through.
        if (candidate.startsWith(current))
            matching << candidate;
    }
    return matching;
}
