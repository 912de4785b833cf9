// The personnel window alone, for the accessibility bus test: the main window
// offers the operator no way to it.
#include "res/ProgramResources.h"
#include "ui/personnel/CPersonnelDlg.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    RegisterProgramResources();
    CPersonnelDlg personnel;
    personnel.DoModal();
    return 0;
}
