#include "app/CAboutDlg.h"

#include "platform/res/ResourceModule.h"
#include "res/ResourceIds.h"

namespace {
const DialogTemplate& AboutTemplate() {
    static const DialogTemplate empty;
    const DialogTemplate* found = FindDialogTemplate(IDD_ABOUTBOX);
    return found ? *found : empty;
}
} // namespace

// No parent: the dialog layer makes the main window its owner.
CAboutDlg::CAboutDlg() : CDialog(AboutTemplate()) {}
