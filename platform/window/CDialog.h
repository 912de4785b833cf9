#pragma once

#include "platform/res/DialogTemplate.h"
#include "platform/window/CDialogWindow.h"
#include "platform/window/WindowMessages.h"

#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CDataExchange;
class IWallClock;
class QTimer;

// A dialog built from a template: its window, its controls by id in template
// (tab) order, the commands of its buttons, data exchange, keyboard handling
// with the default-button protocol, timers by id and its system menu.
//
// The window exists from Create (or DoModal) until DestroyWindow; DoModal
// destroys it when its run ends, so a dialog object can be run again.
class CDialog {
public:
    explicit CDialog(const DialogTemplate& dialogTemplate, CDialog* parent = nullptr);
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;
    virtual ~CDialog();

    // Builds the window and its controls, then runs OnInitDialog (a modeless
    // start; the window is not shown).
    bool Create();
    void ShowWindow(bool show = true);
    void DestroyWindow();
    // Runs the dialog modally in a nested event loop; returns the value given
    // to EndDialog (IDOK, IDCANCEL), or -1 if the window could not be built.
    int DoModal();
    void EndDialog(int result);
    // The last value given to EndDialog; -1 while none was.
    int GetResult() const { return m_nResult; }
    bool IsEnded() const { return m_bEnded; }

    QWidget* GetWindow() const;
    const DialogTemplate& GetTemplate() const { return m_template; }
    QSize GetBaseUnits() const { return m_baseUnits; }
    static CDialog* FromWidget(const QWidget* window);

    // Controls by id (IDC_STATIC finds the first static).
    QWidget* GetDlgItem(int id) const;
    const std::vector<QWidget*>& GetControls() const { return m_controls; }
    void SetDlgItemText(int id, const QString& text);
    QString GetDlgItemText(int id) const;
    void CheckDlgButton(int id, int check);
    int IsDlgButtonChecked(int id) const;
    void EnableDlgItem(int id, bool enable);
    void ShowDlgItem(int id, bool show);
    void SetDlgItemIcon(int id, const QIcon& icon);
    // The next control after this one (or before it) that has a tab stop and
    // is visible and enabled, wrapping; nullptr when there is no other.
    QWidget* GetNextDlgTabItem(QWidget* control, bool previous = false) const;
    // Moves the focus to a control as the dialog manager does, default-button
    // protocol included.
    void GotoDlgCtrl(QWidget* control);
    // The push button that is the default now (nullptr: none).
    QWidget* GetDefaultButton() const { return m_pDefault; }

    QString GetWindowText() const;
    void SetIcon(const QIcon& icon, bool bigIcon);

    bool UpdateData(bool saveAndValidate = true);
    // An exchange of some of the fields only; it does not count as the
    // exchange ControlsChangedSinceExchange looks back to.
    bool UpdateData(bool saveAndValidate, const std::function<void(CDataExchange*)>& part);
    // True when a control's value changed (by the operator, or by the program
    // outside an exchange) since the last full exchange, or the last reading
    // refused a control's text.
    bool ControlsChangedSinceExchange() const {
        return m_nControlChanges != m_nExchangedAt || m_bReadRefused;
    }

    // Window timers by id; setting an id again restarts it with the new period.
    // A timer of a second set while a second timer runs ticks just after it,
    // in the same wake-up, so that two once-a-second timers wake the process
    // once a second.
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    bool IsTimerRunning(int id) const;
    // A timer by id that follows the wall clock instead of a period: it ticks
    // at once, then at each change of the second, and at once when the clock
    // is set. One a dialog; KillTimer stops it like any other.
    void SetSecondTimer(int id);
    // The clock second timers follow and read: the system's unless another is
    // given (before SetSecondTimer).
    void SetWallClock(std::unique_ptr<IWallClock> clock);
    qint64 WallClockMSecs();

    // The system menu: minimise and close, then what the window appends.
    void AppendSystemMenuSeparator();
    void AppendSystemMenuItem(UINT id, const QString& text);
    QMenu* GetSystemMenu() const;
    void ShowSystemMenu(const QPoint& screenPoint, bool byKeyboard = false);
    // Runs an entry of the system menu as if it had been chosen.
    bool TriggerSystemMenuItem(UINT id);

    // A handler for the click of a control, run after the control's own
    // controller saw the click; instead of OnCommand's default for that id.
    void MapCommand(int id, std::function<void()> handler);

    // Tells every attached controller that modes are cancelled (a capture or a
    // menu ends, a modal window comes up).
    void SendCancelMode();

    // Handlers a window overrides.
    virtual bool OnInitDialog(); // runs UpdateData(false); true: focus the first tab stop
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();     // UpdateData(true), then EndDialog(IDOK) if it got through
    virtual void OnCancel(); // EndDialog(IDCANCEL)
    // A command (a click of control id, IDOK, IDCANCEL); true when handled.
    virtual bool OnCommand(int id);
    virtual void OnTimer(int id);
    // Minimise and close by default; other ids do nothing.
    virtual void OnSysCommand(UINT id);

    // The dialog layer's own entry points, used by its window.
    void DispatchCommand(int id);
    void DispatchClick(QWidget* control);
    void HandleEnter();
    void HandleFocusChange(QWidget* now);

private:
    // Counts the changes of a control's value made outside an exchange.
    void WatchValue(QWidget* control);
    void BuildWindow();
    void BuildSystemMenu();
    void SetDefaultButton(QWidget* button);
    QWidget* ControlOf(QWidget* widget) const;
    bool IsPushButton(QWidget* control) const;
    IWallClock& WallClock();
    void TickSecondTimer();
    void StartPeriodTimer(int id, int milliseconds);

    DialogTemplate m_template;
    CDialog* m_pParent;
    QPointer<CDialogWindow> m_pWindow;
    QSize m_baseUnits;
    std::vector<QWidget*> m_controls;
    quint64 m_nControlChanges = 0;
    quint64 m_nExchangedAt = 0;
    bool m_bReadRefused = false;
    bool m_bExchanging = false;
    std::vector<int> m_controlIds; // the template id of each of m_controls
    QPointer<QWidget> m_pDefault;
    std::map<int, std::function<void()>> m_commands;
    std::map<int, std::unique_ptr<QTimer>> m_timers;
    std::unique_ptr<IWallClock> m_wallClock;
    int m_nSecondTimer = 0;
    bool m_bSecondTimerRunning = false;
    std::vector<int> m_secondRiders; // timers of a second that tick with it
    QPointer<QMenu> m_systemMenu;
    QPointer<QWidget> m_pTemplateDefault;
    QIcon m_icon;
    int m_nResult = -1;
    bool m_bEnded = false;
    bool m_bModal = false;
};

// The application's main window: owner of dialogs and message boxes that are
// given none.
CDialog* AfxGetMainWnd();
void AfxSetMainWnd(CDialog* mainWindow);
