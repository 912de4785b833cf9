#pragma once

#include "platform/res/WindowStyles.h"

#include <QPointer>
#include <QWidget>

class QEvent;

// The button's tooltip control: a pop-up window owned by the button that
// shows a tip only for tools registered with it. The buttons of this program
// register none, so it exists, stays deactivated and never shows.
class CToolTipCtrl {
public:
    CToolTipCtrl() = default;
    ~CToolTipCtrl();
    CToolTipCtrl(const CToolTipCtrl&) = delete;
    CToolTipCtrl& operator=(const CToolTipCtrl&) = delete;

    // Creates the pop-up window owned by `owner`; false if there is no owner
    // or the window exists already.
    bool Create(QWidget* owner, DWORD style);
    void DestroyWindow();
    QWidget* GetSafeHwnd() const { return m_pWindow; }

    void Activate(bool active);
    bool IsActive() const { return m_bActive; }
    void SetMaxTipWidth(int width);
    int GetMaxTipWidth() const { return m_nMaxTipWidth; }
    DWORD GetStyle() const { return m_dwStyle; }
    // Hands an event of the owner to the tooltip; with no window or no tool
    // registered nothing happens.
    void RelayEvent(const QEvent* event);

private:
    QPointer<QWidget> m_pWindow;
    DWORD m_dwStyle = 0;
    bool m_bActive = true;
    bool m_bCreating = false; // the new window's events may ask for it again
    int m_nMaxTipWidth = -1;
};
