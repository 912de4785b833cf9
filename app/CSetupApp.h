#pragma once

class CSetupDlg;

// The application shell: builds the main settings window, makes it the main
// window and runs it modally; the process ends when that run ends.
class CSetupApp {
public:
    // Runs the whole program; always false: there is no message loop after it.
    bool InitInstance();

    // Gives the main window what the shell owns: the About box.
    static void PrepareMainWindow(CSetupDlg& dialog);
    static void ShowAboutBox();
};
