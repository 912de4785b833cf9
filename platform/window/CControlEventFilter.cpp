/*
 * Turns the Qt events of one control into calls on its controller's handlers, and answers Qt
 * whether the control may still see the event. Painting takes one of two ways: an owner-drawn
 * button or static is drawn by DrawItem into a kept back buffer and copied out, while other
 * controls are offered to OnPaint. Between events the filter keeps only that buffer and the key of
 * the last palette it told of.
 */
#include "platform/window/CControlEventFilter.h"

#include "platform/draw/DeviceScale.h"
#include "platform/window/CWndController.h"
#include "platform/window/ControlProperties.h"
#include "platform/window/HandlerBoundary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {
// Reads buttons(), the buttons held during the event, because a move has no button of its own.
// Dragging with the left button and Shift held gives MK_LBUTTON | MK_SHIFT.
UINT MouseKeyFlags(const QMouseEvent* event) {
    UINT flags = 0;
    if (event->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (event->buttons() & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}
} // namespace

// The palette in force at attachment is no change: only a later one is.
CControlEventFilter::CControlEventFilter(CWndController* controller)
    : m_pController(controller), m_nPaletteKey(QApplication::palette().cacheKey()) {}

bool CControlEventFilter::IsOwnerDrawn(const QWidget* control) {
    // The type is a number in the masked bits, not a flag, so it is compared whole. The same bits
    // mean different things for a button and a static, so the widget class is settled first.
    const DWORD style = ControlStyle(control);
    if (qobject_cast<const QAbstractButton*>(control))
        return (style & BS_TYPEMASK) == BS_OWNERDRAW;
    if (qobject_cast<const QLabel*>(control))
        return (style & SS_TYPEMASK) == SS_OWNERDRAW;
    return false;
}

bool CControlEventFilter::eventFilter(QObject* watched, QEvent* event) {
    QWidget* control = m_pController->GetWidget();
    // This also covers a controller without a widget, since watched is never null; below here the
    // control can be used unchecked.
    if (watched != control)
        return false;
    CWndController* c = m_pController;
    // Only the paint and double-click branches set this; after the others the control still
    // handles the event itself.
    bool handled = false;
    RunHandler([&] {
        switch (event->type()) {
        case QEvent::Paint:
            handled = IsOwnerDrawn(control) ? PaintOwnerDrawn(control) : PaintByController(control);
            break;
        case QEvent::Enter:
            c->OnSetCursor(control, HTCLIENT, WM_MOUSEMOVE);
            break;
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            c->OnSetCursor(control, HTCLIENT, WM_MOUSEMOVE);
            c->OnMouseMove(MouseKeyFlags(mouse), mouse->position().toPoint());
            break;
        }
        case QEvent::Leave:
            if (c->m_bTrackingLeave) {
                // Cleared before the call, so that a handler which asks for tracking again keeps
                // its new request.
                c->m_bTrackingLeave = false;
                c->OnMouseLeave();
            }
            break;
        case QEvent::MouseButtonDblClick:
            handled = RewriteDoubleClick(control, static_cast<QMouseEvent*>(event));
            break;
        case QEvent::FocusOut:
            // The argument is null when no widget of the application has the focus.
            c->OnKillFocus(QApplication::focusWidget());
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            c->OnActivate(event->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE,
                          QApplication::activeWindow(), control->window()->isMinimized());
            break;
        case QEvent::EnabledChange:
            c->OnEnable(control->isEnabled());
            break;
        case QEvent::ApplicationPaletteChange:
        case QEvent::PaletteChange:
            // The system colours are the application palette: a palette the
            // control got of its own is no system change, and one change that
            // arrives as both events is told once.
            if (!control->testAttribute(Qt::WA_SetPalette) &&
                QApplication::palette().cacheKey() != m_nPaletteKey) {
                m_nPaletteKey = QApplication::palette().cacheKey();
                c->OnSysColorChange();
            }
            break;
        default:
            break;
        }
    });
    return handled;
}

bool CControlEventFilter::PaintOwnerDrawn(QWidget* control) {
    // The back buffer has the screen's own pixels (the control's device pixel
    // ratio), and the drawing code still works in the control's logical ones.
    const double ratio = control->devicePixelRatioF();
    // Moving to a screen with another ratio renews the buffer even at the same size: a control of
    // 80 x 24 needs 120 x 36 pixels at a ratio of 1.5.
    if (LogicalSize(m_backBuffer) != control->size() || m_backBuffer.devicePixelRatio() != ratio) {
        m_backBuffer = NewDeviceImage(control->width(), control->height(), ratio,
                                      QImage::Format_ARGB32_Premultiplied);
        m_backBuffer.fill(control->palette().color(QPalette::Window));
    }
    // A null brush leaves the last picture in the buffer, and DrawItem then draws over it.
    if (const Brush erase = m_pController->OnCtlColor(); !erase.IsNull())
        m_backBuffer.fill(ToQColor(erase.color));
    UINT state = 0;
    // A button looks pressed when the user holds it down or when CButton::SetState marked it
    // pushed.
    if (const auto* button = qobject_cast<const QAbstractButton*>(control);
        button && (button->isDown() || IsPushedState(button)))
        state |= ODS_SELECTED;
    if (!control->isEnabled())
        state |= ODS_DISABLED;
    if (control->hasFocus())
        state |= ODS_FOCUS;
    CDrawItemRequest request{qobject_cast<QAbstractButton*>(control) ? ODT_BUTTON : ODT_STATIC,
                             ControlId(control),
                             ODA_DRAWENTIRE,
                             state,
                             control,
                             m_backBuffer,
                             QRect(QPoint(0, 0), control->size()),
                             control->font()};
    m_pController->DrawItem(request);
    QPainter painter(control);
    // The target is given in logical units, so the image's pixels land one to one on the screen's.
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(control->size())), m_backBuffer);
    return true;
}

bool CControlEventFilter::PaintByController(QWidget* control) {
    // The painter is gone before a refused paint goes on to the control, which then opens its own.
    QPainter painter(control);
    return m_pController->OnPaint(painter);
}

bool CControlEventFilter::RewriteDoubleClick(QWidget* control, QMouseEvent* event) {
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (!button || event->button() != Qt::LeftButton)
        return false;
    // A fast second click presses the button again, so it gives a second
    // click notification. Where the platform already sent the second press,
    // the double click is simply dropped.
    if (!button->isDown()) {
        // The press comes back through this filter and passes on to the button. Press, release,
        // double click, release thus acts as two presses and two releases, which makes two clicks.
        QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->scenePosition(),
                          event->globalPosition(), event->button(), event->buttons(),
                          event->modifiers());
        QCoreApplication::sendEvent(control, &press);
    }
    // By default Qt treats a double click as another press, so letting it through would press
    // twice.
    return true;
}
