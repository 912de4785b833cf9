// Where the keyboard focus is can be seen on every control of both windows
// that takes it, by the pixels; the personnel window's icon buttons keep the
// look their colours give them, in which the focus shows nothing.

#include "tests/ui/main/SetupWindowFixture.h"

#include "controls/button/CIconButton.h"
#include "platform/window/ControlFactory.h"
#include "platform/window/ControlProperties.h"
#include "ui/personnel/CPersonnelDlg.h"

#include <QImage>
#include <QTest>

namespace {
bool ShowActive(CDialog& dialog) {
    dialog.ShowWindow(true);
    dialog.GetWindow()->activateWindow();
    return QTest::qWaitForWindowActive(dialog.GetWindow());
}

QImage Shot(QWidget* control) {
    return control->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Walks the window with Tab, as the operator does, from the control that has
// the focus round to it again: each control drawn with the focus on it and
// after Tab took it on, and whether the two pictures differ.
std::vector<std::pair<QWidget*, bool>> FocusShows(CDialog& dialog) {
    std::vector<std::pair<QWidget*, bool>> shows;
    QWidget* first = QApplication::focusWidget();
    QWidget* control = first;
    do {
        if (!control)
            break;
        const QImage focused = Shot(control);
        QTest::keyClick(control, Qt::Key_Tab);
        shows.emplace_back(control, Shot(control) != focused);
        control = QApplication::focusWidget();
    } while (control != first && shows.size() < dialog.GetControls().size());
    EXPECT_EQ(control, first) << "Tab did not come round";
    return shows;
}
} // namespace

TEST_F(SetupWindow, TheFocusShowsOnEveryControlThatTakesIt) {
    LinkPort(SENSOR_COM, m_sensor.SlavePath());
    Start();
    ASSERT_TRUE(ShowActive(*m_dlg));
    // At start it is on the port list, and shows there.
    EXPECT_EQ(QApplication::focusWidget(), m_dlg->GetDlgItem(IDC_PORT_LIST));
    const auto shows = FocusShows(*m_dlg);
    EXPECT_GE(shows.size(), 20u);
    for (const auto& [control, shown] : shows)
        EXPECT_TRUE(shown) << ControlId(control);
}

TEST(PersonnelFocus, TheListShowsTheFocusAndTheIconButtonsKeepTheirLook) {
    CPersonnelDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(ShowActive(dlg));
    for (const auto& [control, shown] : FocusShows(dlg)) {
        const bool iconButton = dynamic_cast<CIconButton*>(AttachedController(control)) != nullptr;
        EXPECT_EQ(shown, !iconButton) << ControlId(control);
    }
    dlg.DestroyWindow();
}
