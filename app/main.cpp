#include "app/CSetupApp.h"
#include "app/ProcessEnvironment.h"
#include "process/StopSignals.h"
#include "process/Utf8Locale.h"
#include "res/ProgramResources.h"

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {
// --help and --version answer on the terminal and end before any window or
// display connection exists; every other argument is left to Qt and otherwise
// ignored.
bool AnswersOnTheTerminal(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("qln72t-setup %s\n", QLN72T_VERSION);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: qln72t-setup [--help] [--version]\n"
                        "Sets up QLN-72T station sensors over a serial line: opens the setup "
                        "window.\n"
                        "\n"
                        "  --help     print this help and exit\n"
                        "  --version  print the version and exit\n");
            return true;
        }
    }
    return false;
}

// Qt cannot start a window without a display and, lacking one, aborts with a
// text about reinstalling, which does not help; say what does instead. A
// platform chosen by the caller (QT_QPA_PLATFORM or -platform, such as
// offscreen or vnc) may need no display at all and is left to Qt.
bool HasNoDisplay(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    if (AnswersOnTheTerminal(argc, argv))
        return 0;
    if (HasNoDisplay(argc, argv)) {
        std::fprintf(stderr, "qln72t-setup: no display found: start it in a desktop session "
                             "(or under xvfb-run)\n");
        return 1;
    }
    ProvideRuntimeFolder();
    CLocaleNoticeFilter localeNotice;
    QApplication application(argc, argv);
    localeNotice.End();
    UseUtf8CharacterType();
    RegisterProgramResources();
    // The window ends the run itself; a closed last window must not end Qt's
    // loop under a nested modal run.
    QApplication::setQuitOnLastWindowClosed(false);
    // SIGTERM, SIGINT and SIGHUP end the program the way closing its window
    // does: every running modal loop ends (a loop started after this returns
    // at once), the windows are destroyed and with them the serial control,
    // which closes the port and releases its lock file.
    CStopSignals stopSignals({SIGTERM, SIGINT, SIGHUP}, CStopSignals::Again::Handled);
    QObject::connect(&stopSignals, &CStopSignals::Stopped, &application,
                     [] { QCoreApplication::exit(0); });
    CSetupApp app;
    app.InitInstance();
    // Stopped by a signal, the program says so the way shells expect.
    return stopSignals.StopSignal() != 0 ? 128 + stopSignals.StopSignal() : 0;
}
