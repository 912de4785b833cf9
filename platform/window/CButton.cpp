#include "platform/window/CButton.h"

int CButton::GetCheck() {
    return OnGetCheck();
}

void CButton::SetCheck(int check) {
    OnSetCheck(check);
}

UINT CButton::GetButtonStyle() const {
    return GetStyle() & 0xFFu;
}

void CButton::SetButtonStyle(DWORD style, bool redraw) {
    OnSetStyle(style, redraw);
}
