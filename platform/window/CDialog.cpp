/*
 * Builds a window from a dialog template, runs it modally or not, and brings clicks, Enter, timers
 * and system menu entries to overridable handlers. Create builds the controls and then calls
 * OnInitDialog, which loads the fields; a click goes through DispatchClick to OnCommand, and from
 * there to a mapped handler, OnOK or OnCancel. EndDialog only records the result and closes the
 * window; DoModal then destroys it. m_controls and m_controlIds run side by side in template
 * order, and a null m_pWindow means there is no window.
 */
#include "platform/window/CDialog.h"

#include "platform/draw/Fonts.h"
#include "platform/window/AccessibleNames.h"
#include "platform/window/CDataExchange.h"
#include "platform/window/CDialogWindow.h"
#include "platform/window/CMultiLineEdit.h"
#include "platform/window/CWndController.h"
#include "platform/window/ControlAccessibility.h"
#include "platform/window/ControlFactory.h"
#include "platform/window/ControlProperties.h"
#include "platform/window/DialogUnits.h"
#include "platform/window/DisabledText.h"
#include "platform/window/HandlerBoundary.h"
#include "platform/window/IWallClock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {
// Returns a reference to the pointer, so that the getter and the setter below share one variable.
CDialog*& MainWindow() {
    static CDialog* mainWindow = nullptr;
    return mainWindow;
}

Qt::WindowFlags WindowFlagsOf(const DialogTemplate& dialogTemplate) {
    // WS_EX_APPWINDOW: a window of its own in the task bar, not a transient.
    Qt::WindowFlags flags = (dialogTemplate.exStyle & WS_EX_APPWINDOW) ? Qt::Window : Qt::Dialog;
    // CustomizeWindowHint turns off Qt's default title bar buttons, so only those named by the
    // style appear. WS_SYSMENU with WS_MINIMIZEBOX gives a close and a minimise button but no
    // maximise button.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (dialogTemplate.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (dialogTemplate.style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (dialogTemplate.style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}
} // namespace

CDialog* AfxGetMainWnd() {
    return MainWindow();
}

void AfxSetMainWnd(CDialog* mainWindow) {
    MainWindow() = mainWindow;
}

CDialog::CDialog(const DialogTemplate& dialogTemplate, CDialog* parent)
    : m_template(dialogTemplate), m_pParent(parent) {}

CDialog::~CDialog() {
    DestroyWindow();
    // BuildWindow takes an owner from the main window, so the pointer must not outlive the dialog.
    if (AfxGetMainWnd() == this)
        AfxSetMainWnd(nullptr);
}

CDialog* CDialog::FromWidget(const QWidget* window) {
    const auto* dialogWindow = qobject_cast<const CDialogWindow*>(window);
    return dialogWindow ? dialogWindow->Owner() : nullptr;
}

QWidget* CDialog::GetWindow() const {
    return m_pWindow;
}

bool CDialog::Create() {
    // A second call keeps the existing window and does not run OnInitDialog again.
    if (m_pWindow)
        return true;
    // Reset for each new window, so that a dialog object used twice does not start with its last
    // result. The result stays -1 until EndDialog sets another.
    m_nResult = -1;
    m_bEnded = false;
    BuildWindow();
    bool focusFirst = true;
    RunHandler([&] { focusFirst = OnInitDialog(); });
    // OnInitDialog may already have ended the dialog or destroyed the window. When it returns
    // false, the focus stays where it put it.
    if (focusFirst && !m_bEnded && m_pWindow) {
        const auto first = std::find_if(m_controls.begin(), m_controls.end(), [](QWidget* c) {
            return HasTabStop(c) && !c->isHidden() && c->isEnabled();
        });
        if (first != m_controls.end())
            GotoDlgCtrl(*first);
    }
    // A dialog ended during OnInitDialog still counts as created while its window exists; DoModal
    // tells the two apart by m_bEnded.
    return m_pWindow != nullptr;
}

void CDialog::BuildWindow() {
    InstallControlAccessibility();
    QWidget* owner = m_pParent ? m_pParent->GetWindow() : nullptr;
    // Without a parent the main window becomes the owner, except when this dialog is the main
    // window itself.
    if (!owner && AfxGetMainWnd() && AfxGetMainWnd() != this)
        owner = AfxGetMainWnd()->GetWindow();
    m_pWindow = new CDialogWindow(this, owner, WindowFlagsOf(m_template));
    const QFont font = TemplateFont(m_template.fontName, m_template.pointSize);
    m_pWindow->setFont(font);
    KeepDisabledTextLegible(m_pWindow);
    // Template sizes are in dialog units, which depend on the font. The window and its controls
    // are scaled by the same base units, so the font has to be settled first.
    m_baseUnits = TemplateBaseUnits(m_template.fontName, font);
    m_pWindow->setFixedSize(MapDialogSize(QSize(m_template.cx, m_template.cy), m_baseUnits));
    m_pWindow->setSizeGripEnabled(false);
    m_pWindow->setWindowTitle(m_template.caption);
    if (!m_icon.isNull())
        m_pWindow->setWindowIcon(m_icon);

    m_controls.clear();
    m_controlIds.clear();
    m_pTemplateDefault = nullptr;
    QWidget* previousTabStop = nullptr;
    for (const DialogItem& item : m_template.items) {
        QWidget* control = CreateDialogControl(item, m_pWindow, m_baseUnits);
        m_controls.push_back(control);
        m_controlIds.push_back(item.id);
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            // The window is the context object, so the connection ends with it.
            QObject::connect(button, &QAbstractButton::clicked, m_pWindow,
                             [this, button] { DispatchClick(button); });
            // The first button with the default style wins; a later one does not replace it.
            if (item.itemClass == DialogItemClass::Button &&
                (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && !m_pTemplateDefault)
                m_pTemplateDefault = control;
        }
        WatchValue(control);
        // Tab order is chained pair by pair in template order, skipping what takes no focus: edit,
        // label, combo, button gives the pairs edit-combo and combo-button.
        if (control->focusPolicy() != Qt::NoFocus) {
            if (previousTabStop)
                QWidget::setTabOrder(previousTabStop, control);
            previousTabStop = control;
        }
    }
    ApplyAccessibleNames(m_template, m_controls);
    // Group boxes only frame what lies inside them; they stay below it.
    for (QWidget* control : m_controls)
        if (qobject_cast<QGroupBox*>(control))
            control->lower();
    // A template that marks no default button falls back to its OK button, if that is a push
    // button. With neither, the default stays null and HandleEnter sends IDOK itself.
    if (!m_pTemplateDefault) {
        QWidget* ok = GetDlgItem(IDOK);
        if (ok && IsPushButton(ok))
            m_pTemplateDefault = ok;
    }
    m_pDefault = m_pTemplateDefault;
    BuildSystemMenu();
}

void CDialog::BuildSystemMenu() {
    // Each entry carries its command id as the action's data, which is how both the triggered
    // signal and TriggerSystemMenuItem find it.
    m_systemMenu = new QMenu(m_pWindow);
    QAction* minimise = m_systemMenu->addAction(QStringLiteral("最小化(&N)"));
    minimise->setData(SC_MINIMIZE);
    minimise->setEnabled(m_template.style & WS_MINIMIZEBOX);
    m_systemMenu->addSeparator();
    QAction* close = m_systemMenu->addAction(QStringLiteral("关闭(&C)"));
    close->setData(SC_CLOSE);
    // The key as the action's shortcut, not as text after a tab: a screen
    // reader reads it as the entry's shortcut instead of as part of its name.
    // Only the open menu takes it; the window manager closes the window.
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    close->setShortcutContext(Qt::WidgetShortcut);
    close->setShortcutVisibleInContextMenu(true);
    QObject::connect(m_systemMenu, &QMenu::triggered, m_pWindow, [this](QAction* action) {
        const UINT id = action->data().toUInt();
        RunHandler([this, id] { OnSysCommand(id); });
    });
}

void CDialog::ShowWindow(bool show) {
    if (m_pWindow)
        m_pWindow->setVisible(show);
}

void CDialog::DestroyWindow() {
    // Stopped but kept, because the dialog may be destroyed from a timer's own tick.
    for (auto& [id, timer] : m_timers)
        timer->stop();
    // Emptied before KillTimer, which would otherwise start a period timer again for each rider.
    m_secondRiders.clear();
    KillTimer(m_nSecondTimer);
    if (!m_pWindow)
        return;
    CDialogWindow* window = m_pWindow;
    window->Detach();
    window->SetEnding(true);
    // Everything that points into the window is cleared before the delete, so that code run by the
    // delete finds no window and no half-destroyed controls.
    m_pWindow = nullptr;
    m_controls.clear();
    m_controlIds.clear();
    m_pDefault = nullptr;
    m_pTemplateDefault = nullptr;
    delete window;
}

int CDialog::DoModal() {
    if (!m_pWindow && !Create())
        return -1;
    // If OnInitDialog ended the dialog there is nothing to run, and its result is returned without
    // entering the event loop.
    if (!m_bEnded) {
        m_bModal = true;
        m_pWindow->exec();
        m_bModal = false;
    }
    // Read before the window goes, and returned once the dialog is ready for another Create.
    const int result = m_nResult;
    DestroyWindow();
    return result;
}

void CDialog::EndDialog(int result) {
    // Recorded before the window is looked at, so that ending also counts during OnInitDialog or
    // without a window.
    m_nResult = result;
    m_bEnded = true;
    if (!m_pWindow)
        return;
    m_pWindow->SetEnding(true);
    m_pWindow->done(result);
    // Checked again because done() emits signals, and a handler of one may destroy the window.
    if (m_pWindow)
        m_pWindow->SetEnding(false);
}

QWidget* CDialog::GetDlgItem(int id) const {
    // The ids as the template gave them: the data exchange asks for every
    // bound control on every event, too often to read widget properties.
    const auto found = std::find(m_controlIds.begin(), m_controlIds.end(), id);
    // The position in the id list is the position in m_controls. Of controls sharing an id, the
    // first in the template is found.
    return found != m_controlIds.end()
               ? m_controls[static_cast<std::size_t>(found - m_controlIds.begin())]
               : nullptr;
}

void CDialog::SetDlgItemText(int id, const QString& text) {
    ::SetWindowText(GetDlgItem(id), text);
}

QString CDialog::GetDlgItemText(int id) const {
    return ::GetWindowText(GetDlgItem(id));
}

void CDialog::CheckDlgButton(int id, int check) {
    if (QWidget* control = GetDlgItem(id))
        SendCheck(control, check);
}

int CDialog::IsDlgButtonChecked(int id) const {
    QWidget* control = GetDlgItem(id);
    // An id without a control reads as unchecked.
    return control ? QueryCheck(control) : BST_UNCHECKED;
}

void CDialog::EnableDlgItem(int id, bool enable) {
    if (QWidget* control = GetDlgItem(id))
        control->setEnabled(enable);
}

void CDialog::ShowDlgItem(int id, bool show) {
    if (QWidget* control = GetDlgItem(id))
        control->setVisible(show);
}

void CDialog::SetDlgItemIcon(int id, const QIcon& icon) {
    ShowStaticIcon(GetDlgItem(id), icon);
}

QWidget* CDialog::GetNextDlgTabItem(QWidget* control, bool previous) const {
    const auto at = std::find(m_controls.begin(), m_controls.end(), control);
    if (at == m_controls.end() || m_controls.size() < 2)
        return nullptr;
    const auto count = static_cast<std::ptrdiff_t>(m_controls.size());
    const std::ptrdiff_t start = at - m_controls.begin();
    // Stops one short of a full round, so the control itself is never returned; null means no
    // other control can take the focus.
    for (std::ptrdiff_t step = 1; step < count; ++step) {
        // The remainder of a negative number is negative in C++, so the count is added before
        // taking it again. Going back from index 0 of 5 gives -1, then 4.
        const std::ptrdiff_t index =
            ((previous ? start - step : start + step) % count + count) % count;
        QWidget* candidate = m_controls[static_cast<std::size_t>(index)];
        if (HasTabStop(candidate) && !candidate->isHidden() && candidate->isEnabled())
            return candidate;
    }
    return nullptr;
}

void CDialog::GotoDlgCtrl(QWidget* control) {
    if (!control)
        return;
    control->setFocus(Qt::TabFocusReason);
    // Called directly because Qt reports no focus change while the window is not active, as during
    // Create. If a report follows, SetDefaultButton finds the same button and does nothing.
    HandleFocusChange(control);
}

QString CDialog::GetWindowText() const {
    return m_pWindow ? m_pWindow->windowTitle() : m_template.caption;
}

void CDialog::SetIcon(const QIcon& icon, bool) {
    // Qt keeps one icon set for the caption and the task bar; its sizes serve both.
    m_icon = icon;
    if (m_pWindow)
        m_pWindow->setWindowIcon(icon);
}

bool CDialog::UpdateData(bool saveAndValidate) {
    const bool done =
        UpdateData(saveAndValidate, [this](CDataExchange* pDX) { DoDataExchange(pDX); });
    // While the two counters are equal, no counted change has happened since this full exchange.
    // The overload that runs only a part leaves both this mark and m_bReadRefused alone.
    m_nExchangedAt = m_nControlChanges;
    // Loading says nothing about the operator's input, so it leaves the last refusal standing.
    if (saveAndValidate)
        m_bReadRefused = !done;
    return done;
}

bool CDialog::UpdateData(bool saveAndValidate, const std::function<void(CDataExchange*)>& part) {
    // Exchanges may nest: a part that calls UpdateData finds m_bExchanging already set, and only
    // the outermost run clears it. Otherwise what the outer run writes afterwards would count as
    // the operator's changes.
    CDataExchange exchange(this, saveAndValidate);
    // What the exchange itself writes is no change of the operator's.
    const bool outer = !m_bExchanging;
    m_bExchanging = true;
    try {
        part(&exchange);
    } catch (const CDataExchangeFailure&) {
        if (outer)
            m_bExchanging = false;
        return false;
    }
    if (outer)
        m_bExchanging = false;
    return true;
}

void CDialog::WatchValue(QWidget* control) {
    // The counter is a mark to compare, not a number of edits; one choice in a combo may raise it
    // twice. Plain push buttons never toggle, so DispatchClick counts their clicks.
    const auto changed = [this] {
        if (!m_bExchanging)
            ++m_nControlChanges;
    };
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        QObject::connect(edit, &QLineEdit::textChanged, edit, changed);
    else if (auto* text = qobject_cast<CMultiLineEdit*>(control))
        QObject::connect(text, &CMultiLineEdit::TextChanged, text, changed);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        QObject::connect(button, &QAbstractButton::toggled, button, changed);
    else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, changed);
        QObject::connect(combo, &QComboBox::editTextChanged, combo, changed);
    }
}

void CDialog::SetTimer(int id, int milliseconds) {
    // Removed first, so that an id is in the list at most once and a changed period takes it off
    // the shared ticks.
    std::erase(m_secondRiders, id);
    // A one-second timer rides the second timer's ticks instead of drifting beside them. While
    // second timer 1 runs, SetTimer(2, 1000) makes 2 a rider, and SetTimer(2, 500) gives it a
    // timer of its own again.
    if (milliseconds == 1000 && m_bSecondTimerRunning && id != m_nSecondTimer) {
        if (const auto found = m_timers.find(id); found != m_timers.end())
            found->second->stop();
        m_secondRiders.push_back(id);
        return;
    }
    StartPeriodTimer(id, milliseconds);
}

void CDialog::StartPeriodTimer(int id, int milliseconds) {
    // Each id keeps one QTimer; setting it again restarts that timer without connecting it twice.
    std::unique_ptr<QTimer>& timer = m_timers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(),
                         [this, id] { RunHandler([this, id] { OnTimer(id); }); });
    }
    // A negative period becomes 0, which ticks whenever the event loop has nothing else to do.
    timer->start(std::max(milliseconds, 0));
}

void CDialog::KillTimer(int id) {
    std::erase(m_secondRiders, id);
    if (m_bSecondTimerRunning && id == m_nSecondTimer) {
        m_bSecondTimerRunning = false;
        m_wallClock->Disarm();
        // The timers that rode its ticks go on with their own period.
        for (const int rider : std::exchange(m_secondRiders, {}))
            StartPeriodTimer(rider, 1000);
    }
    // Stopped, not deleted: a timer may be killed from its own tick.
    const auto found = m_timers.find(id);
    if (found != m_timers.end())
        found->second->stop();
}

bool CDialog::IsTimerRunning(int id) const {
    // A running timer may live in three places: as the second timer, among its riders, or as a
    // period timer.
    if (m_bSecondTimerRunning && id == m_nSecondTimer)
        return true;
    if (std::find(m_secondRiders.begin(), m_secondRiders.end(), id) != m_secondRiders.end())
        return true;
    const auto found = m_timers.find(id);
    return found != m_timers.end() && found->second->isActive();
}

void CDialog::SetSecondTimer(int id) {
    // Riders of the former second timer get period timers of their own here and do not move to the
    // new one.
    KillTimer(m_nSecondTimer);
    m_nSecondTimer = id;
    m_bSecondTimerRunning = true;
    WallClock().SetWakeHandler([this] { TickSecondTimer(); });
    // The first tick comes at once, within this call, and arms the clock for the next full second.
    TickSecondTimer();
}

void CDialog::SetWallClock(std::unique_ptr<IWallClock> clock) {
    m_wallClock = std::move(clock);
}

qint64 CDialog::WallClockMSecs() {
    return WallClock().CurrentMSecsSinceEpoch();
}

IWallClock& CDialog::WallClock() {
    // The system clock is made at the first use, so a clock meant to replace it has to be set
    // before the second timer starts.
    if (!m_wallClock)
        m_wallClock = MakeSystemWallClock();
    return *m_wallClock;
}

void CDialog::TickSecondTimer() {
    if (!m_bSecondTimerRunning)
        return;
    // Armed before the handler runs, so that one that throws or opens a
    // message box keeps the ticks coming. A clock set between reading the time
    // and arming would leave the wrong second armed: the time is read again
    // after arming, and a jump out of the second arms again.
    qint64 now = m_wallClock->CurrentMSecsSinceEpoch();
    for (;;) {
        // At 12,345,678 ms the second is 12,345, so the wake is set for 12,346,000. Reading
        // 12,345,680 afterwards ends the loop; reading 5,000,000, after the clock was set back,
        // arms again for 5,001,000.
        const qint64 next = (WallClockSecond(now) + 1) * 1000;
        m_wallClock->WakeAt(next);
        const qint64 after = m_wallClock->CurrentMSecsSinceEpoch();
        if (after >= now && after < next)
            break;
        now = after;
    }
    // Copied because the handler may start another second timer. Riders tick after it in the order
    // they were added, and one that an earlier handler removed is skipped.
    const int id = m_nSecondTimer;
    RunHandler([this, id] { OnTimer(id); });
    // A copy: a tick may set or kill timers.
    for (const int rider : std::vector<int>(m_secondRiders))
        if (std::find(m_secondRiders.begin(), m_secondRiders.end(), rider) != m_secondRiders.end())
            RunHandler([this, rider] { OnTimer(rider); });
}

void CDialog::AppendSystemMenuSeparator() {
    if (m_systemMenu)
        m_systemMenu->addSeparator();
}

void CDialog::AppendSystemMenuItem(UINT id, const QString& text) {
    if (!m_systemMenu)
        return;
    QAction* action = m_systemMenu->addAction(text);
    // OnSysCommand does nothing for ids it does not know, so a derived class has to override it to
    // act on an added entry.
    action->setData(id);
}

QMenu* CDialog::GetSystemMenu() const {
    return m_systemMenu;
}

void CDialog::ShowSystemMenu(const QPoint& screenPoint, bool byKeyboard) {
    if (!m_systemMenu)
        return;
    // popup() returns at once, so the first entry can be made active while the menu is open.
    m_systemMenu->popup(screenPoint);
    // Asked for by keyboard, the menu opens on its first entry, which a
    // screen reader then reads.
    if (!byKeyboard)
        return;
    for (QAction* action : m_systemMenu->actions()) {
        if (!action->isSeparator() && action->isEnabled() && action->isVisible()) {
            m_systemMenu->setActiveAction(action);
            break;
        }
    }
}

bool CDialog::TriggerSystemMenuItem(UINT id) {
    if (!m_systemMenu)
        return false;
    const QList<QAction*> actions = m_systemMenu->actions();
    // A separator has no data and would read as id 0, so separators are left out.
    const auto found = std::find_if(actions.begin(), actions.end(), [id](QAction* action) {
        return !action->isSeparator() && action->data().toUInt() == id;
    });
    // A disabled entry counts as not triggered: SC_MINIMIZE gives false when the template has no
    // WS_MINIMIZEBOX.
    if (found == actions.end() || !(*found)->isEnabled())
        return false;
    (*found)->trigger();
    return true;
}

void CDialog::MapCommand(int id, std::function<void()> handler) {
    // A second handler for the same id replaces the first.
    m_commands[id] = std::move(handler);
}

void CDialog::SendCancelMode() {
    for (QWidget* control : m_controls)
        if (CWndController* controller = AttachedController(control))
            RunHandler([controller] { controller->OnCancelMode(); });
}

bool CDialog::OnInitDialog() {
    // Returning true afterwards lets Create put the focus on the first usable tab stop.
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    // A refused value keeps the dialog open; CDataExchange::Fail has already put the focus into
    // the box concerned.
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

bool CDialog::OnCommand(int id) {
    const auto found = m_commands.find(id);
    if (found != m_commands.end()) {
        // A copy, since the handler may map its own id anew and so replace the function while it
        // runs. A handler mapped to IDOK or IDCANCEL takes the place of OnOK or OnCancel.
        const std::function<void()> handler = found->second;
        handler();
        return true;
    }
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

void CDialog::OnTimer(int) {}

void CDialog::OnSysCommand(UINT id) {
    // The system uses the low four bits of a system command itself, so they are masked off: 0xF063
    // becomes 0xF060, SC_CLOSE.
    switch (id & 0xFFF0u) {
    case SC_MINIMIZE:
        if (m_pWindow)
            m_pWindow->showMinimized();
        break;
    case SC_CLOSE:
        // Closing takes the same way as the Cancel button, including a handler mapped to IDCANCEL.
        OnCommand(IDCANCEL);
        break;
    default:
        break;
    }
}

void CDialog::DispatchCommand(int id) {
    // A command may change fields and leave showing them to a later
    // exchange: the next exchange is a full one.
    ++m_nControlChanges;
    RunHandler([this, id] { OnCommand(id); });
}

void CDialog::DispatchClick(QWidget* control) {
    // Read before any handler runs, so the command keeps its id whatever OnClicked does to the
    // control.
    const int id = ControlId(control);
    ++m_nControlChanges;
    RunHandler([this, control, id] {
        // The control's own controller sees its click first.
        if (CWndController* controller = AttachedController(control))
            controller->OnClicked();
        OnCommand(id);
    });
}

void CDialog::HandleEnter() {
    // A focused push button is the one clicked; from any other control Enter goes to the
    // template's default button.
    QWidget* control = ControlOf(QApplication::focusWidget());
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (!button || !IsPushButton(button))
        button = qobject_cast<QAbstractButton*>(m_pTemplateDefault.data());
    if (button) {
        // A disabled button uses Enter up: nothing is clicked, and IDOK is not sent in its place.
        if (button->isEnabled())
            button->click();
        return;
    }
    DispatchCommand(IDOK);
}

void CDialog::HandleFocusChange(QWidget* now) {
    QWidget* control = ControlOf(now);
    // Focus that leaves the dialog's controls keeps the current default button.
    if (!control)
        return;
    // Tabbing from an edit to Cancel makes Cancel the default; tabbing on to a check box gives the
    // mark back to the template's button.
    SetDefaultButton(IsPushButton(control) ? control : m_pTemplateDefault.data());
}

void CDialog::SetDefaultButton(QWidget* button) {
    if (button == m_pDefault)
        return;
    QWidget* old = m_pDefault;
    // Stored before the style messages, so that a handler of theirs asking for the same button
    // changes nothing. The old button loses its mark first, so two never show it together.
    m_pDefault = button;
    RunHandler([old, button] {
        if (old)
            SendSetStyle(old, BS_PUSHBUTTON, true);
        if (button)
            SendSetStyle(button, BS_DEFPUSHBUTTON, true);
    });
}

QWidget* CDialog::ControlOf(QWidget* widget) const {
    // Climbs to the direct child of the window, so that the line edit inside a combo box counts as
    // the combo. A widget of another window ends in null, and a child the template did not create
    // is refused by the search.
    while (widget && widget->parentWidget() != m_pWindow)
        widget = widget->parentWidget();
    return widget && std::find(m_controls.begin(), m_controls.end(), widget) != m_controls.end()
               ? widget
               : nullptr;
}

bool CDialog::IsPushButton(QWidget* control) const {
    // Asks the control itself instead of its class, and takes either answer, since a push button
    // changes between the two as the default moves.
    return control && (QueryDlgCode(control) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
}
