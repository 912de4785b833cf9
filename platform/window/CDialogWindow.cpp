#include "platform/window/CDialogWindow.h"

#include "platform/window/CDialog.h"
#include "platform/window/ControlProperties.h"
#include "platform/window/HandlerBoundary.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShortcut>

namespace {
bool IsEnterKey(const QKeyEvent* event) {
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
} // namespace

CDialogWindow::CDialogWindow(CDialog* owner, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_pOwner(owner) {
    auto* systemMenuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    systemMenuKey->setContext(Qt::WindowShortcut);
    connect(systemMenuKey, &QShortcut::activated, this, [this] {
        if (m_pOwner)
            m_pOwner->ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
    });
    m_focusConnection =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (m_pOwner && now && now->window() == this)
                m_pOwner->HandleFocusChange(now);
        });
}

CDialogWindow::~CDialogWindow() {
    // Focus moves while the widgets go; this object is no dialog window by then.
    disconnect(m_focusConnection);
    m_pOwner = nullptr;
}

void CDialogWindow::accept() {
    if (m_pOwner)
        m_pOwner->DispatchCommand(IDOK);
}

void CDialogWindow::reject() {
    if (m_pOwner)
        m_pOwner->DispatchCommand(IDCANCEL);
}

bool CDialogWindow::eventFilter(QObject* watched, QEvent* event) {
    // A multi-line edit without ES_WANTRETURN leaves Enter to the dialog.
    if (m_pOwner && event->type() == QEvent::KeyPress &&
        IsEnterKey(static_cast<QKeyEvent*>(event))) {
        auto* edit = qobject_cast<QPlainTextEdit*>(watched);
        if (edit && !(ControlStyle(edit) & ES_WANTRETURN)) {
            m_pOwner->HandleEnter();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool CDialogWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowBlocked && m_pOwner)
        m_pOwner->SendCancelMode();
    return QDialog::event(event);
}

void CDialogWindow::keyPressEvent(QKeyEvent* event) {
    if (!m_pOwner) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (IsEnterKey(event)) {
        m_pOwner->HandleEnter();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_pOwner->DispatchCommand(IDCANCEL);
        return;
    }
    // Not QDialog's own handling: Enter and Escape are the dialog's above.
    QWidget::keyPressEvent(event);
}

void CDialogWindow::closeEvent(QCloseEvent* event) {
    if (m_bEnding || !m_pOwner) {
        event->accept();
        return;
    }
    // The close box is the system menu's close command.
    event->ignore();
    CDialog* owner = m_pOwner;
    RunHandler([owner] { owner->OnSysCommand(SC_CLOSE); });
}

void CDialogWindow::contextMenuEvent(QContextMenuEvent* event) {
    if (!m_pOwner)
        return;
    // The free area: no control, or a static, which lets the mouse through.
    QWidget* child = childAt(event->pos());
    if (!child || qobject_cast<QLabel*>(child) || qobject_cast<QGroupBox*>(child))
        m_pOwner->ShowSystemMenu(event->globalPos());
}
