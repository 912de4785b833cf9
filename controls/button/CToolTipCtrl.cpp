#include "controls/button/CToolTipCtrl.h"

CToolTipCtrl::~CToolTipCtrl() {
    DestroyWindow();
}

bool CToolTipCtrl::Create(QWidget* owner, DWORD style) {
    if (owner == nullptr || m_pWindow || m_bCreating)
        return false;
    m_bCreating = true;
    // A tool-tip window of the owner: never part of the owner's layout and
    // destroyed with it if the owner goes first.
    m_pWindow = new QWidget(owner, Qt::ToolTip);
    m_pWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    m_pWindow->hide();
    m_dwStyle = style;
    m_bActive = true;
    m_bCreating = false;
    return true;
}

void CToolTipCtrl::DestroyWindow() {
    delete m_pWindow.data();
    m_pWindow = nullptr;
}

void CToolTipCtrl::Activate(bool active) {
    if (m_pWindow)
        m_bActive = active;
}

void CToolTipCtrl::SetMaxTipWidth(int width) {
    if (m_pWindow)
        m_nMaxTipWidth = width;
}

void CToolTipCtrl::RelayEvent(const QEvent*) {
    // Tips show only for registered tools; as none is, there is nothing to
    // start or stop.
}
