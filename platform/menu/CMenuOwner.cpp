/*
 * Answers the requests a tracked menu makes of its owner window and posts the command chosen from
 * it. A draw request names its menu, so the default handler goes straight to the CMenu object. A
 * measure request does not, so the menu is searched for from the tracked root.
 */
#include "platform/menu/CMenuOwner.h"

#include "platform/menu/CMenu.h"
#include "platform/menu/NativeMenu.h"
#include "platform/menu/NativeMenuTable.h"
#include "platform/window/CDialog.h"
#include "platform/window/WindowHandler.h"

#include <QPointer>
#include <QTimer>

LRESULT CMenuOwner::OnMenuChar(UINT, UINT, CMenu*) {
    return MNC_IGNORE;
}

void CMenuOwner::OnMeasureItem(int, LPMEASUREITEMSTRUCT measureItem) {
    if (measureItem == nullptr || measureItem->CtlType != ODT_MENU)
        return;
    HMENU holder =
        FindMenuHoldingItem(GetTrackedPopupMenu(), measureItem->itemID, measureItem->itemData);
    if (CMenu* menu = CMenu::FromHandle(holder))
        menu->MeasureItem(measureItem);
}

void CMenuOwner::OnDrawItem(int, LPDRAWITEMSTRUCT drawItem) {
    if (drawItem == nullptr || drawItem->CtlType != ODT_MENU)
        return;
    if (CMenu* menu = CMenu::FromHandle(drawItem->hwndItem))
        menu->DrawItem(drawItem);
}

CMenuOwner* CMenuOwner::Of(QWidget* window) {
    static CMenuOwner defaultHandling;
    CMenuOwner* owner = WindowHandler<CMenuOwner>(window);
    return owner ? owner : &defaultHandling;
}

bool PostCommandMessage(QWidget* window, UINT id) {
    if (window == nullptr || CDialog::FromWidget(window) == nullptr)
        return false;
    const int command = static_cast<int>(id & 0xFFFFu);
    // The window is the timer's context, so its destruction cancels the call. The dialog is looked
    // up again because it may be gone by then.
    QTimer::singleShot(0, window, [target = QPointer<QWidget>(window), command] {
        if (CDialog* dialog = CDialog::FromWidget(target))
            dialog->DispatchCommand(command);
    });
    return true;
}
