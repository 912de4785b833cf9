#include "app/CAboutDlg.h"

#include "platform/res/ResourceModule.h"
#include "platform/window/AccessibleNames.h"
#include "res/ResourceIds.h"

#include <QGuiApplication>
#include <QLabel>

namespace {
const DialogTemplate& AboutTemplate() {
    static const DialogTemplate empty;
    const DialogTemplate* found = FindDialogTemplate(IDD_ABOUTBOX);
    return found ? *found : empty;
}
} // namespace

// No parent: the dialog layer makes the main window its owner.
CAboutDlg::CAboutDlg() : CDialog(AboutTemplate()) {}

bool CAboutDlg::OnInitDialog() {
    const bool result = CDialog::OnInitDialog();
    // The picture is the application's icon and has no label: a screen reader
    // reads it as the application's name.
    for (QWidget* control : GetControls()) {
        auto* picture = qobject_cast<QLabel*>(control);
        if (picture && !picture->pixmap().isNull() && picture->accessibleName().isEmpty())
            RenameAccessible(picture, QGuiApplication::applicationDisplayName());
    }
    return result;
}
