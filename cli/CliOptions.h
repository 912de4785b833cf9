#pragma once

#include "protocol/Frame.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

// The tool's texts are the project's own Chinese; other locales get them
// through the English translation. Everything the tool says goes through tr().
class CCli {
    Q_DECLARE_TR_FUNCTIONS(CCli)
};

enum class CliCommand {
    Ports,
    ReadAddress,
    WriteAddress,
    ReadCard,
    WriteCard,
    SetBaud,
    OutputContent,
    OutputMode,
    Monitor,
    Find,
    Provision,
};

// Exit codes; with several ports the highest wins.
inline constexpr int EXIT_ALL_DONE = 0;
inline constexpr int EXIT_NO_REPLY = 1;
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_NOT_OPENED = 3;
inline constexpr int EXIT_NOT_WRITTEN = 4; // a result could not be written
inline constexpr int EXIT_INTERRUPTED = 130;

inline constexpr int DEFAULT_TIMEOUT_MS = 1000;
// The address every new sensor comes with.
inline constexpr int DEFAULT_FACTORY_ADDRESS = 1;

struct CCliOptions {
    CliCommand command = CliCommand::Ports;
    QString commandName;
    QStringList ports; // as given, in order; "all" stands alone
    QString line = QStringLiteral("9600,n,8,1");
    int timeoutMs = DEFAULT_TIMEOUT_MS;
    int retries = 0;
    bool json = false;
    bool noWait = false;
    bool raw = false;        // monitor
    bool sequential = false; // find
    bool help = false;       // with commandName set: that command's help
    bool version = false;
    int address = -1;           // read-card --address; -1 reads the address first
    int newAddress = 0;         // write-address
    int baud = 0;               // set-baud
    std::array<Byte, 4> card{}; // write-card
    Byte settingCode = 0;       // output-content, output-mode
    QList<int> bauds;           // find
    // provision: the addresses to give, what new sensors come with, the
    // settings to make (0: leave alone), the log, and no bell.
    int first = -1;
    int last = 255;
    bool lastGiven = false; // --last was given: progress counts towards it
    int factoryAddress = DEFAULT_FACTORY_ADDRESS;
    Byte outputMode = 0;
    Byte outputContent = 0;
    QString log;
    bool quiet = false;
    bool renumber = false; // also sensors that are not at the factory address

    bool AllPorts() const { return ports == QStringList{QStringLiteral("all")}; }
};

// Bad usage: the text says what was wrong.
struct CUsageError {
    QString text;
};

// args: the arguments after the program name; defaultPorts: the ports a
// command uses when no --port names one, comma-separated (QLN72T_PORT).
// Throws CUsageError.
//
// Each command is a row of COMMANDS in CliOptions.cpp (its name, where its
// ports come from, the parser of its arguments, its help line), each option a
// row of OPTIONS (its names, its value, the commands it goes with, its setter,
// its help text); the help's lists are written from both. A new command: its
// CliCommand value, its row in COMMANDS, and for each option of its own a
// field here and a row in OPTIONS that goes with Only({the command}); the
// help then shows the option in the command's synopsis and in the list, and
// refuses it with any other command.
CCliOptions ParseCommandLine(const QStringList& args, const QString& defaultPorts = QString());

// What a usage error prints on standard error: the reason, then where to read more.
QString UsageErrorText(const CUsageError& error);

// Run after ParseCommandLine: refuses, as usage, a --port URL that is not
// rfc2217://HOST:PORT or socket://HOST:PORT, and find over socket://.
void CheckNetworkPorts(const CCliOptions& opts);
// Why find cannot run over a socket:// port.
QString FindOverRawRefusal(const QString& port);

// The usage lines, the whole --help text, one command's (qln72t COMMAND
// --help), and --version's: the version, the copyright holder and the licence.
QString UsageText();
QString HelpText();
QString CommandHelpText(CliCommand command);
QString VersionText();

// What the shell may complete the last of words with (the words after the
// program's name, the last one being completed, maybe empty): commands,
// options, the present COM names and the URL forms, setting names and rates.
// The shell's completion asks through qln72t __complete WORD...
QStringList CompletionCandidates(const QStringList& words);

// The command that sends frames of this command code, as the command line
// spells it ("read-card" for 01); the code in two hex digits when none does.
QString RequestCommandName(Byte kind);

// "data" or "card-number" and the like, as the options spell them.
QString SettingName(CliCommand command, Byte code);
