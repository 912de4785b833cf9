#include "app/CSetupApp.h"
#include "res/ProgramResources.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    RegisterProgramResources();
    // The window ends the run itself; a closed last window must not end Qt's
    // loop under a nested modal run.
    QApplication::setQuitOnLastWindowClosed(false);
    CSetupApp app;
    app.InitInstance();
    return 0;
}
