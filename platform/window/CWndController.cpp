/*
 * Ties a controller object to one widget, whose events then arrive at the virtual handlers by way
 * of an event filter. Attaching registers the controller, runs PreSubclassWindow and installs the
 * filter; UnsubclassWindow, also run by the destructor, undoes this. The widget is held by a
 * guarded pointer that turns null when it is destroyed, and many methods then do nothing or answer
 * a default. Base handlers either do nothing or pass the request to the default functions.
 */
#include "platform/window/CWndController.h"

#include "platform/window/CControlEventFilter.h"
#include "platform/window/CDialog.h"
#include "platform/window/ControlProperties.h"

#include <QApplication>
#include <QTimer>

CWndController::CWndController() = default;

CWndController::~CWndController() {
    UnsubclassWindow();
}

bool CWndController::SubclassDlgItem(int id, CDialog* parent) {
    if (!parent)
        return false;
    QWidget* control = parent->GetDlgItem(id);
    if (!control)
        return false;
    // Set beforehand, so that SubclassWindow keeps this dialog instead of looking one up from the
    // control's window.
    m_pParent = parent;
    return SubclassWindow(control);
}

bool CWndController::SubclassWindow(QWidget* control) {
    // One controller per widget and one widget per controller; a second attachment is refused.
    if (!control || IsAttached() || AttachedController(control))
        return false;
    m_pWidget = control;
    if (!m_pParent)
        m_pParent = CDialog::FromWidget(control->window());
    SetAttachedController(control, this);
    PreSubclassWindow();
    m_filter = std::make_unique<CControlEventFilter>(this);
    control->installEventFilter(m_filter.get());
    // Without tracking, Qt reports mouse moves only while a button is held down.
    control->setMouseTracking(true);
    control->update();
    return true;
}

// Returns the widget released, or null if there was none or it has been destroyed.
QWidget* CWndController::UnsubclassWindow() {
    QWidget* control = m_pWidget;
    if (control) {
        control->removeEventFilter(m_filter.get());
        SetAttachedController(control, nullptr);
        if (m_bCursorSet)
            control->unsetCursor();
        control->update();
    }
    // Also cancels a leave call still pending from TrackMouseLeave, since its timer has the filter
    // as context.
    m_filter.reset();
    m_pWidget = nullptr;
    m_pParent = nullptr;
    return control;
}

int CWndController::GetDlgCtrlID() const {
    return ControlId(m_pWidget);
}

DWORD CWndController::GetStyle() const {
    return ControlStyle(m_pWidget);
}

void CWndController::SetStyle(DWORD style) {
    if (!m_pWidget)
        return;
    SetControlStyle(m_pWidget, style);
    m_pWidget->update();
}

void CWndController::ModifyStyle(DWORD remove, DWORD add) {
    // Bits are removed before others are added, so a bit in both ends up set: 0x5 with 0x4 removed
    // and 0x6 added gives 0x7.
    SetStyle((GetStyle() & ~remove) | add);
}

QString CWndController::GetWindowText() const {
    // The leading :: reaches the free function, which the member of the same name hides.
    return ::GetWindowText(m_pWidget);
}

void CWndController::SetWindowText(const QString& text) {
    ::SetWindowText(m_pWidget, text);
}

QRect CWndController::GetClientRect() const {
    return m_pWidget ? QRect(0, 0, m_pWidget->width(), m_pWidget->height()) : QRect();
}

double CWndController::GetDevicePixelRatio() const {
    return m_pWidget ? m_pWidget->devicePixelRatioF() : qApp->devicePixelRatio();
}

QRect CWndController::GetWindowRect() const {
    return m_pWidget ? QRect(m_pWidget->mapToGlobal(QPoint(0, 0)), m_pWidget->size()) : QRect();
}

QPoint CWndController::ClientToScreen(const QPoint& point) const {
    return m_pWidget ? m_pWidget->mapToGlobal(point) : point;
}

// Null when the point is over no widget of this application.
QWidget* CWndController::WindowFromPoint(const QPoint& screenPoint) {
    return QApplication::widgetAt(screenPoint);
}

QWidget* CWndController::GetActiveWindow() {
    return QApplication::activeWindow();
}

// The erase flag has no effect; Qt merges several requests made before the event loop runs into
// one paint.
void CWndController::Invalidate(bool) {
    if (m_pWidget)
        m_pWidget->update();
}

// Paints before returning, so calling it from within a paint handler would recurse.
void CWndController::UpdateWindow() {
    if (m_pWidget)
        m_pWidget->repaint();
}

void CWndController::SetFocus() {
    if (m_pWidget)
        m_pWidget->setFocus(Qt::OtherFocusReason);
}

bool CWndController::HasFocus() const {
    return m_pWidget && m_pWidget->hasFocus();
}

void CWndController::EnableWindow(bool enable) {
    if (m_pWidget)
        m_pWidget->setEnabled(enable);
}

void CWndController::ShowWindow(bool show) {
    if (m_pWidget)
        m_pWidget->setVisible(show);
}

void CWndController::TrackMouseLeave() {
    if (!m_pWidget)
        return;
    m_bTrackingLeave = true;
    if (!m_pWidget->underMouse()) {
        // Delivered from the event loop, as a posted leave notification is.
        QTimer::singleShot(0, m_filter.get(), [this] {
            // An earlier leave may have used up the request by now. The flag is cleared before the
            // call, so that OnMouseLeave can ask for the next one.
            if (m_bTrackingLeave) {
                m_bTrackingLeave = false;
                OnMouseLeave();
            }
        });
    }
}

void CWndController::SetCursor(const QCursor& cursor) {
    if (!m_pWidget)
        return;
    m_pWidget->setCursor(cursor);
    m_bCursorSet = true;
}

void CWndController::DrawItem(CDrawItemRequest&) {}

Brush CWndController::OnCtlColor() {
    return m_pWidget ? Brush::Solid(FromQColor(m_pWidget->palette().color(QPalette::Window)))
                     : GetStockBrush(NULL_BRUSH);
}

bool CWndController::OnPaint(QPainter&) {
    return false;
}

void CWndController::OnMouseMove(UINT, const QPoint&) {}

void CWndController::OnKillFocus(QWidget*) {}

void CWndController::OnActivate(UINT, QWidget*, bool) {}

void CWndController::OnEnable(bool) {}

// Takes back the cursor from SetCursor, so an override that calls this base must set its own
// cursor afterwards. False means the request was not answered here.
bool CWndController::OnSetCursor(QWidget*, UINT, UINT) {
    if (m_pWidget && m_bCursorSet) {
        m_pWidget->unsetCursor();
        m_bCursorSet = false;
    }
    return false;
}

UINT CWndController::OnGetDlgCode() {
    return DefaultDlgCode(m_pWidget);
}

LRESULT CWndController::OnSetStyle(DWORD style, bool redraw) {
    DefaultSetStyle(m_pWidget, style, redraw);
    return 0;
}

LRESULT CWndController::OnSetCheck(int check) {
    DefaultSetCheck(m_pWidget, check);
    return 0;
}

int CWndController::OnGetCheck() {
    return DefaultGetCheck(m_pWidget);
}
