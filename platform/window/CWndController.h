#pragma once

#include "platform/draw/Brush.h"
#include "platform/draw/Fonts.h"
#include "platform/window/WindowMessages.h"

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

class CDialog;
class CControlEventFilter;
class QPainter;

// The draw-item request an owner-drawn control receives: the state bits, the
// back buffer to paint (the size of the control; the widget copies it to the
// screen in one drawImage when DrawItem returns), the item rectangle and the
// control's id, and the font the drawing context starts with: the control's
// own.
struct CDrawItemRequest {
    UINT CtlType = ODT_BUTTON;
    int CtlID = 0;
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0; // ODS_SELECTED, ODS_DISABLED, ODS_FOCUS
    QWidget* hwndItem = nullptr;
    QImage& image;
    QRect rcItem; // 0, 0, client width, client height
    QFont font = TemplateFont(QStringLiteral("宋体"), 9);
};

// A controller object that takes over an existing control of a dialog
// (subclassing) and from then on receives the control's events under their
// classic names. Every handler's base implementation is the control's default
// handling, so an override that calls it first or last gets the same order as
// the classic message handlers.
class CWndController {
public:
    CWndController();
    CWndController(const CWndController&) = delete;
    CWndController& operator=(const CWndController&) = delete;
    virtual ~CWndController();

    // Attachment. PreSubclassWindow runs once the control is known and before
    // any event arrives; it may read and change the style.
    bool SubclassDlgItem(int id, CDialog* parent);
    bool SubclassWindow(QWidget* control);
    QWidget* UnsubclassWindow();
    bool IsAttached() const { return !m_pWidget.isNull(); }
    QWidget* GetWidget() const { return m_pWidget; }
    CDialog* GetParentDialog() const { return m_pParent; }
    int GetDlgCtrlID() const;

    // Style bits: the template's, with the type bits as changed since.
    DWORD GetStyle() const;
    void SetStyle(DWORD style);
    void ModifyStyle(DWORD remove, DWORD add);

    QString GetWindowText() const;
    void SetWindowText(const QString& text);
    QRect GetClientRect() const; // (0, 0, width, height); use width()/height()
    // Device pixels per logical pixel of the screen the control is on (of
    // the densest screen before it is attached).
    double GetDevicePixelRatio() const;
    QRect GetWindowRect() const; // screen coordinates
    QPoint ClientToScreen(const QPoint& point) const;
    static QWidget* WindowFromPoint(const QPoint& screenPoint);
    static QWidget* GetActiveWindow();

    // Repaint requests: the control is painted again from the event loop, or
    // at once by UpdateWindow.
    void Invalidate(bool erase = true);
    void UpdateWindow();

    void SetFocus();
    bool HasFocus() const;
    void EnableWindow(bool enable);
    void ShowWindow(bool show);

    // Asks for one OnMouseLeave when the pointer leaves the control (at once
    // if it is not over the control now).
    void TrackMouseLeave();
    // Makes the cursor the control's current one (the answer to set-cursor).
    void SetCursor(const QCursor& cursor);

    // The handlers; the dialog layer calls them.
    virtual void PreSubclassWindow() {}
    virtual void DrawItem(CDrawItemRequest& request);
    // The colour request of an owner-drawn control, reflected back to it before
    // each DrawItem: the back buffer is erased with the brush answered. The
    // default handling answers the control's window colour; the null brush
    // leaves the buffer as the last DrawItem left it.
    virtual Brush OnCtlColor();
    // Paint of a control that is not owner-drawn: return true when the
    // controller painted it, false to let the control paint itself.
    virtual bool OnPaint(QPainter& painter);
    virtual void OnMouseMove(UINT flags, const QPoint& point);
    virtual void OnMouseLeave() {}
    virtual void OnKillFocus(QWidget* newFocus);
    virtual void OnCancelMode() {}
    virtual void OnActivate(UINT state, QWidget* other, bool minimized);
    virtual void OnEnable(bool enable);
    virtual bool OnSetCursor(QWidget* wnd, UINT hitTest, UINT message);
    virtual UINT OnGetDlgCode();
    virtual LRESULT OnSetStyle(DWORD style, bool redraw); // BM_SETSTYLE
    virtual LRESULT OnSetCheck(int check);                // BM_SETCHECK
    virtual int OnGetCheck();                             // BM_GETCHECK
    // The click notification reflected back to the control; the parent's
    // handler for the same click always runs after it.
    virtual void OnClicked() {}
    virtual void OnSysColorChange() {}

private:
    QPointer<QWidget> m_pWidget;
    CDialog* m_pParent = nullptr;
    std::unique_ptr<CControlEventFilter> m_filter;
    bool m_bTrackingLeave = false;
    bool m_bCursorSet = false;

    friend class CControlEventFilter;
};
