// qln72t: sets up QLN-72T sensors from the command line, one setting per
// command, on one or many serial ports at once.
#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "cli/CliRun.h"
#include "cli/ProvisionRun.h"
#include "process/StopSignals.h"
#include "process/Utf8Locale.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>
#include <csignal>
#include <sys/resource.h>

namespace {
// The locale that decides the language of messages, as the C library picks
// it: LC_ALL, else LC_MESSAGES, else LANG.
QString MessagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

void InstallTranslation(QCoreApplication& app, QTranslator& translator) {
    // The tool's own texts are Chinese; every other locale reads English.
    // The language for messages: LANGUAGE, LC_ALL, LC_MESSAGES, then LANG;
    // but as in GNU programs, the C or POSIX locale means untranslated
    // English whatever LANGUAGE says.
    const QString locale = MessagesLocale();
    const bool plain = locale == QLatin1String("C") || locale == QLatin1String("POSIX") ||
                       locale.startsWith(QLatin1String("C."));
    const QStringList languages = QLocale::system().uiLanguages();
    if (!plain && !languages.isEmpty() && languages.first().startsWith(QStringLiteral("zh")))
        return;
    if (translator.load(QStringLiteral(":/i18n/qln72t_en.qm")))
        app.installTranslator(&translator);
}
// Runs a command's run (CCliRun, CProvisionRun) to its exit code: Ctrl+C
// interrupts it, its Done ends the event loop.
template <typename CommandRun>
int Execute(QCoreApplication& app, CStopSignals& stopSignals, CommandRun& run) {
    QObject::connect(&stopSignals, &CStopSignals::Stopped, &run, &CommandRun::Interrupt);
    QObject::connect(&run, &CommandRun::Done, &app, &QCoreApplication::exit);
    int code = -1;
    try {
        code = run.Start();
    } catch (const CUsageError& e) {
        QTextStream(stderr) << UsageErrorText(e);
        return EXIT_USAGE;
    }
    return code >= 0 ? code : app.exec();
}
// Each port holds a descriptor or two: many ports at once may use all the
// descriptors the hard limit allows, not only the soft limit's usual 1024.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}
} // namespace

int main(int argc, char** argv) {
    KeepStandardDescriptors();
    RaiseDescriptorLimit();
    CLocaleNoticeFilter localeNotice;
    QCoreApplication app(argc, argv);
    localeNotice.End();
    QCoreApplication::setApplicationName(QStringLiteral("qln72t"));
    QTranslator translator;
    InstallTranslation(app, translator);

    QTextStream out(&ResultOutput());
    QTextStream err(stderr);
    // The shell's completion (completion/qln72t.bash): one candidate a line.
    if (app.arguments().value(1) == u"__complete") {
        for (const QString& candidate : CompletionCandidates(app.arguments().mid(2)))
            out << candidate << '\n';
        return CheckResultsWritten(out, EXIT_ALL_DONE);
    }
    CCliOptions options;
    try {
        options = ParseCommandLine(app.arguments().mid(1), qEnvironmentVariable("QLN72T_PORT"));
        CheckNetworkPorts(options);
    } catch (const CUsageError& e) {
        err << UsageErrorText(e);
        return EXIT_USAGE;
    }
    if (options.help) {
        out << (options.commandName.isEmpty() ? HelpText() : CommandHelpText(options.command));
        return CheckResultsWritten(out, EXIT_ALL_DONE);
    }
    if (options.version) {
        out << VersionText();
        return CheckResultsWritten(out, EXIT_ALL_DONE);
    }

    // Ctrl+C, SIGTERM or a hang-up (the terminal or the ssh session closed)
    // interrupts the run; a second Ctrl+C ends the process at once.
    CStopSignals stopSignals({SIGINT, SIGTERM, SIGHUP}, CStopSignals::Again::EndsTheProcess);
    if (!stopSignals.IsListening())
        return EXIT_NOT_OPENED;
    std::signal(SIGPIPE, SIG_IGN);

    if (options.command == CliCommand::Provision) {
        CProvisionRun run(options);
        return Execute(app, stopSignals, run);
    }
    CCliRun run(options);
    return Execute(app, stopSignals, run);
}
