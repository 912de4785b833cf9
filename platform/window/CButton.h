#pragma once

#include "platform/window/CWndController.h"

// The push-button controller class custom buttons derive from: the button
// operations that go through the button's own messages, so a derived class
// sees them in its handlers.
class CButton : public CWndController {
public:
    int GetCheck();           // BM_GETCHECK
    void SetCheck(int check); // BM_SETCHECK
    // BM_SETSTATE: shows the button pushed (true) or released, as a window
    // does while the button's action is still under way.
    void SetState(bool pushed);
    bool GetState() const; // BM_GETSTATE's pushed bit
};
