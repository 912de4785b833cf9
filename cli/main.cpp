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

namespace {
void InstallTranslation(QCoreApplication& app, QTranslator& translator) {
    // The tool's own texts are Chinese; every other locale reads English.
    // The language for messages: LANGUAGE, LC_ALL, LC_MESSAGES, then LANG.
    const QStringList languages = QLocale::system().uiLanguages();
    if (!languages.isEmpty() && languages.first().startsWith(QStringLiteral("zh")))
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
} // namespace

int main(int argc, char** argv) {
    KeepStandardDescriptors();
    CLocaleNoticeFilter localeNotice;
    QCoreApplication app(argc, argv);
    localeNotice.End();
    QCoreApplication::setApplicationName(QStringLiteral("qln72t"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QLN_VERSION));
    QTranslator translator;
    InstallTranslation(app, translator);

    QTextStream out(&ResultOutput());
    QTextStream err(stderr);
    CCliOptions options;
    try {
        options = ParseCommandLine(app.arguments().mid(1), qEnvironmentVariable("QLN72T_PORT"));
        CheckNetworkPorts(options);
    } catch (const CUsageError& e) {
        err << UsageErrorText(e);
        return EXIT_USAGE;
    }
    if (options.help) {
        out << HelpText();
        return CheckResultsWritten(out, EXIT_ALL_DONE);
    }
    if (options.version) {
        out << "qln72t " << QCoreApplication::applicationVersion() << Qt::endl;
        return CheckResultsWritten(out, EXIT_ALL_DONE);
    }

    // Ctrl+C or SIGTERM interrupts the run; a second Ctrl+C ends the process at once.
    CStopSignals stopSignals({SIGINT, SIGTERM}, CStopSignals::Again::EndsTheProcess);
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
