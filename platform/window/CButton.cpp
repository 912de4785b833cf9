/*
 * Passes check calls to the controller's own handlers and pushed-state calls to helpers working on
 * the attached widget.
 */
#include "platform/window/CButton.h"

#include "platform/window/ControlProperties.h"

int CButton::GetCheck() {
    return OnGetCheck();
}

void CButton::SetCheck(int check) {
    OnSetCheck(check);
}

void CButton::SetState(bool pushed) {
    SetPushedState(GetWidget(), pushed);
}

bool CButton::GetState() const {
    return IsPushedState(GetWidget());
}
