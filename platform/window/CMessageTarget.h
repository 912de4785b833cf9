#pragma once

#include "platform/window/WindowMessages.h"

class QWidget;

// A controller or dialog that answers messages sent to its window by number,
// such as the notification a control sends to a window the caller named.
class CMessageTarget {
public:
    virtual ~CMessageTarget() = default;
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// Sends the message to the window's attached controller, or else its dialog,
// when that is a CMessageTarget, and returns its answer; 0 for any other
// window.
LRESULT SendMessage(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam);
