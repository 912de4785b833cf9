/*
 * Shows icons through the parent dialog, addressed by control id; without a parent dialog the icon
 * is dropped.
 */
#include "platform/window/CStatic.h"

#include "platform/window/AccessibleNames.h"
#include "platform/window/CDialog.h"

void CStatic::SetIcon(const QIcon& icon) {
    if (GetParentDialog())
        GetParentDialog()->SetDlgItemIcon(GetDlgCtrlID(), icon);
}

void CStatic::SetIcon(const QIcon& icon, const QString& meaning) {
    SetIcon(icon);
    RenameAccessible(GetWidget(), meaning);
}
