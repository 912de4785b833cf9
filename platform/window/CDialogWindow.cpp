#include "platform/window/CDialogWindow.h"

#include "platform/window/CDialog.h"
#include "platform/window/CFocusMark.h"
#include "platform/window/CMultiLineEdit.h"
#include "platform/window/ControlProperties.h"
#include "platform/window/HandlerBoundary.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

namespace {
bool IsEnterKey(const QKeyEvent* event) {
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Where a menu asked for by keyboard opens: under the control's top-left
// corner, a little inside it.
QPoint KeyboardMenuPoint(const QWidget* control) {
    return control->mapToGlobal(QPoint(4, control->height() / 2));
}
} // namespace

CDialogWindow::CDialogWindow(CDialog* owner, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_pOwner(owner) {
    auto* systemMenuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    systemMenuKey->setContext(Qt::WindowShortcut);
    connect(systemMenuKey, &QShortcut::activated, this, [this] {
        if (m_pOwner)
            m_pOwner->ShowSystemMenu(mapToGlobal(QPoint(0, 0)), true);
    });
    // Shift+F10 and the Menu key, the desktop's keys for a context menu. Taken
    // before the control sees them: a list would swallow the Menu key's request.
    for (const QKeySequence& key :
         {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        auto* contextMenuKey = new QShortcut(key, this);
        contextMenuKey->setContext(Qt::WindowShortcut);
        connect(contextMenuKey, &QShortcut::activated, this, [this] {
            if (m_pOwner)
                RequestKeyboardContextMenu();
        });
    }
    m_pFocusMark = new CFocusMark(this);
    m_focusConnection =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            const bool here = now && now->window() == this;
            m_pFocusMark->Follow(here ? now : nullptr);
            if (m_pOwner && here)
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
        auto* edit = qobject_cast<CMultiLineEdit*>(watched);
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

void CDialogWindow::RequestKeyboardContextMenu() {
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == this) {
        // An editable list's field is an edit box too.
        if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit())
            focus = combo->lineEdit();
        // An edit box opens its own edit menu, as the Menu key's request asks it to.
        if (QueryDlgCode(focus) & DLGC_HASSETSEL) {
            const QPoint global = KeyboardMenuPoint(focus);
            QContextMenuEvent request(QContextMenuEvent::Keyboard, focus->mapFromGlobal(global),
                                      global);
            QApplication::sendEvent(focus, &request);
            return;
        }
    }
    ShowKeyboardSystemMenu();
}

void CDialogWindow::ShowKeyboardSystemMenu() {
    QWidget* focus = QApplication::focusWidget();
    m_pOwner->ShowSystemMenu(focus && focus->window() == this ? KeyboardMenuPoint(focus)
                                                              : mapToGlobal(QPoint(0, 0)),
                             true);
}

void CDialogWindow::contextMenuEvent(QContextMenuEvent* event) {
    if (!m_pOwner)
        return;
    // By keyboard (the Menu key, Shift+F10) over a control without a menu of
    // its own: the window's menu, at the focused control.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        ShowKeyboardSystemMenu();
        return;
    }
    // The free area: no control, or a static, which lets the mouse through.
    QWidget* child = childAt(event->pos());
    if (!child || qobject_cast<QLabel*>(child) || qobject_cast<QGroupBox*>(child))
        m_pOwner->ShowSystemMenu(event->globalPos());
}
