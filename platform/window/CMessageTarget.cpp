/*
 * Finds the window's message target at the time of the call and asks it directly.
 */
#include "platform/window/CMessageTarget.h"

#include "platform/window/WindowHandler.h"

LRESULT SendMessage(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam) {
    CMessageTarget* target = WindowHandler<CMessageTarget>(window);
    return target ? target->OnMessage(message, wParam, lParam) : 0;
}
