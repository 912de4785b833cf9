#pragma once

#include "platform/window/CDialog.h"
#include "platform/window/CWndController.h"
#include "platform/window/ControlProperties.h"

class QWidget;

// The object that handles a window's messages of kind T: the controller
// attached to the window if it is one, else the window's dialog if that is
// one; null otherwise.
template <class T> T* WindowHandler(QWidget* window) {
    if (window == nullptr)
        return nullptr;
    if (auto* handler = dynamic_cast<T*>(AttachedController(window)))
        return handler;
    return dynamic_cast<T*>(CDialog::FromWidget(window));
}
