/*
 * Passes check-state calls on to the handlers OnGetCheck and OnSetCheck.
 */
#include "platform/window/CButton.h"

int CButton::GetCheck() {
    return OnGetCheck();
}

void CButton::SetCheck(int check) {
    OnSetCheck(check);
}
