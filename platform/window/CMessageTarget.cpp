#include "platform/window/CMessageTarget.h"

#include "platform/window/CDialog.h"
#include "platform/window/CWndController.h"
#include "platform/window/ControlProperties.h"

LRESULT SendMessage(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr)
        return 0;
    if (auto* target = dynamic_cast<CMessageTarget*>(AttachedController(window)))
        return target->OnMessage(message, wParam, lParam);
    if (auto* target = dynamic_cast<CMessageTarget*>(CDialog::FromWidget(window)))
        return target->OnMessage(message, wParam, lParam);
    return 0;
}
