#include "app/CAboutDlg.h"

#include "platform/res/ResourceModule.h"
#include "platform/window/AccessibleNames.h"
#include "res/ResourceIds.h"

#include <QGuiApplication>
#include <QLabel>
#include <QStringList>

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
    // reads it as the application's name. Screen readers read a dialog's
    // loose texts only when they look like sentences, which the short version
    // line does not; the box's one button, where the focus is, carries them.
    QStringList texts;
    for (QWidget* control : GetControls()) {
        auto* label = qobject_cast<QLabel*>(control);
        if (!label)
            continue;
        if (!label->pixmap().isNull() && label->accessibleName().isEmpty())
            RenameAccessible(label, QGuiApplication::applicationDisplayName());
        else if (!label->text().trimmed().isEmpty())
            texts.append(label->text().trimmed());
    }
    if (QWidget* ok = GetDlgItem(IDOK); ok && ok->accessibleDescription().isEmpty())
        ok->setAccessibleDescription(texts.join(u' '));
    return result;
}
