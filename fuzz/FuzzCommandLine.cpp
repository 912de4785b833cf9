// The command line: the arguments (and the QLN72T_PORT default) are split at
// each NUL, which no argument can hold; the first field is the default. Any
// line is either refused with a reason, the same each time, or gives options
// that hold together: a command with the ports, values and options it takes.
#include "FuzzCheck.h"
#include "cli/CliOptions.h"
#include "serial/ComNames.h"
#include "serial/CommError.h"
#include "serial/LineSettings.h"
#include "serial/NetworkAddress.h"

#include <algorithm>

namespace {
bool IsSensorRate(int rate) {
    return std::find(BAUD_CODE_RATES.begin(), BAUD_CODE_RATES.end(), rate) != BAUD_CODE_RATES.end();
}

bool Among(CliCommand command, std::initializer_list<CliCommand> commands) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

void CheckPorts(const CCliOptions& opts) {
    if (opts.command == CliCommand::Ports)
        FUZZ_CHECK(opts.ports.isEmpty());
    else if (opts.command != CliCommand::Find)
        FUZZ_CHECK(!opts.ports.isEmpty());
    FUZZ_CHECK(!opts.ports.contains(QStringLiteral("all")) || opts.ports.size() == 1);
    for (int i = 0; i < opts.ports.size(); ++i) {
        const QString& port = opts.ports[i];
        FUZZ_CHECK(!port.isEmpty());
        FUZZ_CHECK(opts.ports.indexOf(port) == i);
        // Whatever begins with COM, in any case, is the one spelling of a COM
        // number there is; nothing else that looks like one gets through.
        if (port.startsWith(QStringLiteral("com"), Qt::CaseInsensitive)) {
            bool named = false;
            for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n)
                named = named || port == ComPortName(n);
            FUZZ_CHECK(named);
        }
        FUZZ_CHECK(port == u"all" || !ClassifyPortName(port).IsRefused());
        // A port meant as a URL is a right one, and no port has a blank at an end.
        FUZZ_CHECK(!CNetworkAddress::IsNetworkPortName(port) ||
                   CNetworkAddress::Parse(port).has_value());
        FUZZ_CHECK(!port.front().isSpace() && !port.back().isSpace());
    }
}

void CheckOptions(const CCliOptions& opts) {
    if (opts.help || opts.version)
        return;
    FUZZ_CHECK(!opts.commandName.isEmpty() && !opts.commandName.startsWith(u'-'));
    CheckPorts(opts);
    FUZZ_CHECK(opts.timeoutMs >= 1 && opts.timeoutMs <= 600000);
    FUZZ_CHECK(opts.retries >= 0 && opts.retries <= 100);
    FUZZ_CHECK(opts.newAddress >= 0 && opts.newAddress <= 255);
    FUZZ_CHECK(opts.address >= -1 && opts.address <= 255);
    FUZZ_CHECK(opts.address == -1 || opts.command == CliCommand::ReadCard);
    FUZZ_CHECK(!opts.raw || opts.command == CliCommand::Monitor);
    FUZZ_CHECK(!opts.sequential || opts.command == CliCommand::Find);
    FUZZ_CHECK(!opts.noWait ||
               Among(opts.command, {CliCommand::SetBaud, CliCommand::OutputContent,
                                    CliCommand::OutputMode, CliCommand::WriteCard}));
    FUZZ_CHECK(opts.command != CliCommand::SetBaud || IsSensorRate(opts.baud));
    FUZZ_CHECK(opts.bauds.isEmpty() == (opts.command != CliCommand::Find));
    for (int i = 0; i < opts.bauds.size(); ++i)
        FUZZ_CHECK(IsSensorRate(opts.bauds[i]) && opts.bauds.indexOf(opts.bauds[i]) == i);
    try {
        CLineSettings::Parse(opts.line);
    } catch (const CCommError&) {
        FUZZ_CHECK(false); // the line settings were taken although the serial layer refuses them
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QList<QByteArray> fields =
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
    const QString defaultPorts = QString::fromUtf8(fields.takeFirst());
    QStringList args;
    for (const QByteArray& field : fields)
        args << QString::fromUtf8(field);
    QString refusal;
    try {
        const CCliOptions opts = ParseCommandLine(args, defaultPorts);
        CheckOptions(opts);
        const CCliOptions again = ParseCommandLine(args, defaultPorts);
        FUZZ_CHECK(again.command == opts.command && again.ports == opts.ports &&
                   again.line == opts.line && again.help == opts.help);
        return 0;
    } catch (const CUsageError& e) {
        refusal = e.text;
    }
    FUZZ_CHECK(!refusal.isEmpty());
    FUZZ_CHECK(!UsageErrorText(CUsageError{refusal}).isEmpty());
    try {
        ParseCommandLine(args, defaultPorts);
        FUZZ_CHECK(false); // refused once, taken the second time
    } catch (const CUsageError& e) {
        FUZZ_CHECK(e.text == refusal);
    }
    return 0;
}
