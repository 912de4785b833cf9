#include "app/CSetupApp.h"
#include "app/StopSignals.h"
#include "res/ProgramResources.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    RegisterProgramResources();
    // The window ends the run itself; a closed last window must not end Qt's
    // loop under a nested modal run.
    QApplication::setQuitOnLastWindowClosed(false);
    CStopSignals stopSignals;
    CSetupApp app;
    app.InitInstance();
    // Stopped by a signal, the program says so the way shells expect.
    return stopSignals.StopSignal() != 0 ? 128 + stopSignals.StopSignal() : 0;
}
