#pragma once

#include "platform/window/CDialog.h"

// The About box: the application icon, the version line and the maker's line.
// Fixed content, no fields; OK, Enter, Escape and the close box end it.
class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    bool OnInitDialog() override;
};
