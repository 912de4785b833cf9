#include "platform/window/CStatic.h"

#include "platform/window/CDialog.h"

#include <QWidget>

void CStatic::SetIcon(const QIcon& icon) {
    if (GetParentDialog())
        GetParentDialog()->SetDlgItemIcon(GetDlgCtrlID(), icon);
}

void CStatic::SetIcon(const QIcon& icon, const QString& meaning) {
    SetIcon(icon);
    if (QWidget* control = GetWidget())
        control->setAccessibleName(meaning);
}
