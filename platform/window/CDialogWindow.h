#pragma once

#include <QDialog>

class CDialog;
class CFocusMark;

// The Qt window of a CDialog. It hands the keyboard, the close box, the
// context menu and focus changes to its dialog, which plays the classic
// dialog manager's part.
class CDialogWindow : public QDialog {
    Q_OBJECT
public:
    CDialogWindow(CDialog* owner, QWidget* parent, Qt::WindowFlags flags);
    ~CDialogWindow() override;

    CDialog* Owner() const { return m_pOwner; }
    // Cuts the link to the dialog object before the window is destroyed, so
    // that events raised while it goes reach no half-destroyed dialog.
    void Detach() { m_pOwner = nullptr; }
    // Lets the next close through: the dialog itself is ending the window.
    void SetEnding(bool ending) { m_bEnding = ending; }

    void accept() override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Shift+F10 or the Menu key: an edit box's own menu, else the window's
    // menu at the focused control.
    void RequestKeyboardContextMenu();
    // The window's menu asked for by keyboard: at the focused control, or at
    // the window's corner when the focus is outside it.
    void ShowKeyboardSystemMenu();

    CDialog* m_pOwner;
    bool m_bEnding = false;
    CFocusMark* m_pFocusMark;
    QMetaObject::Connection m_focusConnection;
};
