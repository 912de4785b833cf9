#include "DialogTestSupport.h"
#include "platform/window/HandlerBoundary.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(MessageBox, CaptionsAndIcons) {
    CRecordedBoxes boxes;
    AfxMessageBox(QStringLiteral("请先打开串口！"));
    ShowMessageBox(QStringLiteral("保存成功!"), QStringLiteral("提示"), MessageIcon::Information);
    ReportError(std::runtime_error("端口不存在"));
    RunHandler([] { throw std::runtime_error("handler failed"); });
    ASSERT_EQ(boxes.Boxes().size(), 4u);
    // No caption: the executable's file name without its extension.
    EXPECT_EQ(ApplicationName(), QStringLiteral("platform_window_tests"));
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("platform_window_tests"));
    EXPECT_EQ(boxes.Boxes()[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(boxes.Boxes()[1].caption, QStringLiteral("提示"));
    EXPECT_EQ(boxes.Boxes()[1].icon, MessageIcon::Information);
    EXPECT_EQ(boxes.Boxes()[2].text, QStringLiteral("端口不存在"));
    EXPECT_EQ(boxes.Boxes()[2].caption, ApplicationName());
    EXPECT_EQ(boxes.Boxes()[3].text, QStringLiteral("handler failed"));
}

namespace {
class CTickingDialog : public CDialog {
public:
    CTickingDialog() : CDialog(TestTemplate()) {}
    void OnTimer(int id) override {
        m_ticks.push_back(id);
        if (id == 7 && m_bCloseBoxAfterTicks && m_ticks.size() >= 3) {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                m_boxText = box->text();
                m_boxCaption = box->windowTitle();
                m_boxIcon = box->icon();
                box->accept();
            }
        }
        if (id == 9)
            throw std::runtime_error("tick failed");
    }
    void OnSysCommand(UINT id) override {
        m_sysCommands.push_back(id);
        CDialog::OnSysCommand(id);
    }
    bool m_bCloseBoxAfterTicks = false;
    std::vector<int> m_ticks;
    std::vector<UINT> m_sysCommands;
    QString m_boxText, m_boxCaption;
    QMessageBox::Icon m_boxIcon = QMessageBox::NoIcon;
};
} // namespace

TEST(Timers, TickByIdAndStopWhenKilled) {
    CTickingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.SetTimer(1, 10);
    dialog.SetTimer(3, 20);
    ASSERT_TRUE(
        WaitFor([&] { return std::count(dialog.m_ticks.begin(), dialog.m_ticks.end(), 3) >= 2; }));
    EXPECT_GE(std::count(dialog.m_ticks.begin(), dialog.m_ticks.end(), 1), 2);
    dialog.KillTimer(3);
    EXPECT_FALSE(dialog.IsTimerRunning(3));
    EXPECT_TRUE(dialog.IsTimerRunning(1));
    const auto threes = std::count(dialog.m_ticks.begin(), dialog.m_ticks.end(), 3);
    ASSERT_TRUE(WaitFor([&] { return dialog.m_ticks.size() > 20; }));
    EXPECT_EQ(std::count(dialog.m_ticks.begin(), dialog.m_ticks.end(), 3), threes);
}

TEST(Timers, KeepTickingWhileAProductionMessageBoxIsOpen) {
    const MessageBoxAnswerer previous = SetMessageBoxAnswerer({});
    CTickingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.m_bCloseBoxAfterTicks = true;
    dialog.SetTimer(7, 10);
    // Returns only when a tick, run by the box's own nested loop, closes it.
    EXPECT_EQ(AfxMessageBox(QStringLiteral("校验错误")), IDOK);
    SetMessageBoxAnswerer(previous);
    EXPECT_GE(dialog.m_ticks.size(), 3u);
    EXPECT_EQ(dialog.m_boxText, QStringLiteral("校验错误"));
    EXPECT_EQ(dialog.m_boxCaption, ApplicationName());
    EXPECT_EQ(dialog.m_boxIcon, QMessageBox::Warning);
}

TEST(Timers, AnErrorInATickIsReportedAndTheTimerGoesOn) {
    CRecordedBoxes boxes;
    CTickingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.SetTimer(9, 5);
    ASSERT_TRUE(WaitFor([&] { return boxes.Boxes().size() >= 2; }));
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("tick failed"));
}

TEST(SystemMenu, AppendedEntryReachesOnSysCommand) {
    CTickingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.AppendSystemMenuSeparator();
    dialog.AppendSystemMenuItem(16, QStringLiteral("关于 Tavolen(&A)..."));
    const QList<QAction*> actions = dialog.GetSystemMenu()->actions();
    ASSERT_EQ(actions.size(), 5); // minimise, separator, close, separator, about
    EXPECT_EQ(actions[4]->text(), QStringLiteral("关于 Tavolen(&A)..."));
    EXPECT_TRUE(dialog.TriggerSystemMenuItem(16));
    EXPECT_EQ(dialog.m_sysCommands, std::vector<UINT>{16});
    EXPECT_FALSE(dialog.TriggerSystemMenuItem(99));
    // The low four bits are the caller's to ignore.
    EXPECT_EQ(dialog.m_sysCommands.back() & 0xFFF0u, 16u);
    EXPECT_FALSE(dialog.IsEnded());
    EXPECT_TRUE(dialog.TriggerSystemMenuItem(SC_CLOSE));
    EXPECT_EQ(dialog.GetResult(), IDCANCEL);
}

TEST(SystemMenu, OpensOnAltSpaceAndOnTheFreeArea) {
    CTickingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(ShowActive(dialog));
    QMenu* menu = dialog.GetSystemMenu();
    dialog.GotoDlgCtrl(dialog.GetDlgItem(ID_BUTTON_1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    menu->hide();
    ASSERT_TRUE(WaitFor([&] { return !menu->isVisible(); }));

    // Right click on the dialog's free area (no control there).
    const QPoint free(2, 2);
    QContextMenuEvent onFreeArea(QContextMenuEvent::Mouse, free,
                                 dialog.GetWindow()->mapToGlobal(free));
    QApplication::sendEvent(dialog.GetWindow(), &onFreeArea);
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    menu->hide();
    // Minimise runs by default.
    EXPECT_TRUE(dialog.TriggerSystemMenuItem(SC_MINIMIZE));
    EXPECT_EQ(dialog.m_sysCommands.back(), SC_MINIMIZE);
}
