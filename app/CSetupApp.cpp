#include "app/CSetupApp.h"

#include "app/CAboutDlg.h"
#include "ui/main/CSetupDlg.h"

bool CSetupApp::InitInstance() {
    // The serial control is a plain member of the window here, so there is
    // no control container to enable, and Qt's own style gives the 3-D look.
    CSetupDlg dialog;
    PrepareMainWindow(dialog);
    AfxSetMainWnd(&dialog);
    dialog.DoModal();
    AfxSetMainWnd(nullptr);
    return false;
}

void CSetupApp::PrepareMainWindow(CSetupDlg& dialog) {
    dialog.SetAboutBoxHandler(&CSetupApp::ShowAboutBox);
}

void CSetupApp::ShowAboutBox() {
    CAboutDlg about;
    about.DoModal();
}
