// The window over a COM name mapped to a port behind a real ser2net.
#include "platform/window/ControlProperties.h"
#include "res/ResourceIds.h"
#include "serial/CommError.h"
#include "tests/support/SerialServer.h"
#include "tests/ui/main/SetupWindowFixture.h"

#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <csignal>

namespace {
// The tests pick this port by its list text, COM5, so the number and that text must change
// together.
constexpr int NET_COM = 5;

QString S(const char* text) {
    return QString::fromUtf8(text);
}
} // namespace

TEST_F(SetupWindow, AComNameMappedToASerialServerReadsAddressAndCardAndFindsTheLineLost) {
    if (!CSerialServer::Available())
        GTEST_SKIP() << "ser2net is not installed (scripts/setup.sh --test installs it)";
    // These values are hard ones for RFC 2217, which runs over telnet: there FF is the command
    // byte and is doubled when it is data, and 0D has rules of its own. Address 255 and card
    // FF0DFFFF come back right only if that is undone on the way.
    CSerialServer server(QStringLiteral(QLN_SIM_PATH),
                         {QStringLiteral("--address"), QStringLiteral("255"),
                          QStringLiteral("--card"), QStringLiteral("FF0DFFFF")});
    ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString();
    LinkPort(NET_COM, server.RfcUrl());
    Start();
    // Present while the link is there, without any connection made.
    ASSERT_TRUE(ComboEntries(IDC_PORT_LIST).contains(QStringLiteral("COM5")));
    EXPECT_FALSE(CSerialServer::HasConnection(server.RfcPort()));
    Combo(IDC_PORT_LIST)->setCurrentIndex(Combo(IDC_PORT_LIST)->findText("COM5"));
    Click(IDC_OPEN_PORT);
    // Told once the connection is made, not at the press.
    EXPECT_EQ(m_dlg->Announcer().SaidCount(), 0);
    ASSERT_TRUE(WaitFor([&] { return m_dlg->IsPortOpen(); }));
    ExpectNoBox();
    EXPECT_EQ(m_dlg->Announcer().LastSaid(), S("串口已打开"));
    EXPECT_FALSE(m_dlg->IsPortOpening());
    EXPECT_EQ(Text(IDC_OPEN_PORT), S("关闭串口"));
    EXPECT_EQ(m_dlg->Comm().DevicePath(), server.RfcUrl());

    Click(IDC_READ_ADDRESS);
    WaitReceive("68 04 07 FF 0A ");
    EXPECT_EQ(Text(IDC_CUR_ADDRESS), "255");
    Click(IDC_READ_CARD);
    // The receive area keeps the first reply and adds the second. In the card frame the card's
    // four bytes, FF 0D FF FF, follow the kind byte, here also FF; the fields below show them in
    // lower case.
    WaitReceive("68 04 07 FF 0A 68 07 FF FF 0D FF FF 10 ");
    EXPECT_EQ(QStringList({Text(IDC_CARD1), Text(IDC_CARD2), Text(IDC_CARD3), Text(IDC_CARD4)}),
              QStringList({"ff", "0d", "ff", "ff"}));

    // The server goes away: the window's lost-device path, naming the server.
    server.SignalServer(SIGKILL);
    // SIGKILL gives the server no chance to say goodbye; the system closes its connections, and
    // the window finds the loss while this wait runs the event loop.
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.isEmpty(); }, 10000));
    EXPECT_TRUE(m_boxes.front().contains(QStringLiteral("127.0.0.1:%1").arg(server.RfcPort())))
        << m_boxes.front().toStdString();
    EXPECT_FALSE(m_dlg->IsPortOpen());
    // Without this the wait below would be met at once by the box of the lost line.
    m_boxes.clear();

    // Nothing listening now: refused, and the window goes back to closed.
    Click(IDC_OPEN_PORT);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.isEmpty(); }));
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes.front().contains(QStringLiteral("127.0.0.1:%1").arg(server.RfcPort())));
    EXPECT_FALSE(m_dlg->IsPortOpen());
    EXPECT_FALSE(m_dlg->IsPortOpening());
    EXPECT_EQ(Text(IDC_OPEN_PORT), S("打开串口"));
    // A failed open has to give back what connecting took: these five lists are disabled and the
    // port scan is stopped while an open is under way.
    for (const int id : {IDC_PORT_LIST, IDC_BAUD, IDC_DATA_BITS, IDC_STOP_BITS, IDC_PARITY})
        EXPECT_TRUE(m_dlg->GetDlgItem(id)->isEnabled()) << id;
    EXPECT_TRUE(m_dlg->IsTimerRunning(TIMER_PORT_SCAN));
}

TEST_F(SetupWindow, ARawTcpPortSaysOnceThatTheLineSettingsStayTheServers) {
    if (!CSerialServer::Available())
        GTEST_SKIP() << "ser2net is not installed (scripts/setup.sh --test installs it)";
    CSerialServer server(QStringLiteral(QLN_SIM_PATH),
                         {QStringLiteral("--address"), QStringLiteral("3")});
    ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString();
    LinkPort(NET_COM, server.RawUrl());
    Start();
    Combo(IDC_PORT_LIST)->setCurrentIndex(Combo(IDC_PORT_LIST)->findText("COM5"));
    Click(IDC_OPEN_PORT);
    ASSERT_TRUE(WaitFor([&] { return m_dlg->IsPortOpen(); }));
    // The box must already be there when the port counts as open. A raw TCP connection has no
    // means to carry baud rate or parity, and the ExpectNoBox at the end shows that the first
    // request does not bring the box again.
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes.front().contains(server.RawUrl())) << m_boxes.front().toStdString();
    m_boxes.clear();
    Click(IDC_READ_ADDRESS);
    WaitReceive("68 04 07 03 0E ");
    ExpectNoBox();
}

namespace {
// A server that takes the connection and never says a word, as a serial
// server in front of a hung line does.
struct CSilentServer {
    QTcpServer server;
    // No port number is given, so the system picks a free one, which RfcUrl reads back.
    // StartOnSilentServer checks that listening worked.
    CSilentServer() { server.listen(QHostAddress::LocalHost); }
    QString RfcUrl() const {
        return QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.serverPort());
    }
};

// Takes the label's own picture rather than a grab of the widget, so two lamp states compare by
// the icon alone. The lamp must be a QLabel, as the cast result is used at once.
QImage LampImage(const CSetupDlg& dlg) {
    return qobject_cast<QLabel*>(dlg.GetDlgItem(IDC_PORT_LAMP))->pixmap().toImage();
}
} // namespace

// The window with COM5 mapped to a server that never answers, COM5 chosen.
class SilentServerWindow : public SetupWindow {
protected:
    void StartOnSilentServer() {
        ASSERT_TRUE(m_silent.server.isListening());
        LinkPort(NET_COM, m_silent.RfcUrl());
        Start();
        Combo(IDC_PORT_LIST)->setCurrentIndex(Combo(IDC_PORT_LIST)->findText("COM5"));
    }

    CSilentServer m_silent;
};

TEST_F(SilentServerWindow, ANetworkOpenLeavesTheWindowRunningAndASecondPressGivesItUp) {
    StartOnSilentServer();
    CSilentServer& silent = m_silent;
    const QImage closedLamp = LampImage(*m_dlg);
    QWidget* button = m_dlg->GetDlgItem(IDC_OPEN_PORT);
    const QImage releasedButton = button->grab().toImage();

    Click(IDC_OPEN_PORT);
    // Checked with no wait: the press returns while the connection is still being made, and the
    // press itself sets this state.
    ASSERT_TRUE(m_dlg->IsPortOpening());
    EXPECT_FALSE(m_dlg->IsPortOpen());
    EXPECT_EQ(Text(IDC_OPEN_PORT), S("打开串口"));
    EXPECT_NE(button->grab().toImage(), releasedButton) << "shown pressed";
    for (const int id : {IDC_PORT_LIST, IDC_BAUD, IDC_DATA_BITS, IDC_STOP_BITS, IDC_PARITY})
        EXPECT_FALSE(m_dlg->GetDlgItem(id)->isEnabled()) << id;
    EXPECT_FALSE(m_dlg->IsTimerRunning(TIMER_PORT_SCAN));
    EXPECT_EQ(m_dlg->GetDlgItem(IDC_PORT_LAMP)->accessibleName(), S("串口正在打开"));
    // The TCP connection succeeds; it is the server's answer that never comes, so the port stays
    // in the opening state.
    ASSERT_TRUE(WaitFor([&] { return silent.server.hasPendingConnections(); }));

    // The event loop goes on: a timer fires, a click is handled, the lamp
    // takes both its icons in turn.
    bool fired = false;
    // Runs inside the WaitFor below, while the local it sets still lives. The click on a port not
    // yet open gives the box that ends that wait.
    QTimer::singleShot(1, [&] {
        fired = true;
        QTest::mouseClick(m_dlg->GetDlgItem(IDC_READ_ADDRESS), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.isEmpty(); }));
    EXPECT_TRUE(fired);
    ExpectBox("请先打开串口！");
    QList<QImage> lamps;
    ASSERT_TRUE(WaitFor([&] {
        // Only a picture that differs from the last is added, so three entries mean two changes.
        // The first equal to the third then shows two icons taking turns.
        if (lamps.isEmpty() || lamps.back() != LampImage(*m_dlg))
            lamps.append(LampImage(*m_dlg));
        return lamps.size() >= 3;
    }));
    EXPECT_NE(lamps[0], lamps[1]);
    EXPECT_EQ(lamps[0], lamps[2]);
    EXPECT_TRUE(m_dlg->IsPortOpening());
    // A connection under way is work too: Escape asks, and 否 keeps it going.
    QTest::keyClick(m_dlg->GetWindow(), Qt::Key_Escape);
    ExpectBox("确定要退出吗？");
    EXPECT_FALSE(m_dlg->IsEnded());
    EXPECT_TRUE(m_dlg->IsPortOpening());

    // The second press: back to the window before the click, the connection gone.
    Click(IDC_OPEN_PORT);
    // Checked with no wait: giving up is finished when the press returns.
    EXPECT_FALSE(m_dlg->IsPortOpening());
    EXPECT_FALSE(m_dlg->IsPortOpen());
    EXPECT_FALSE(m_dlg->Comm().GetPortOpen());
    EXPECT_EQ(Text(IDC_OPEN_PORT), S("打开串口"));
    for (const int id : {IDC_PORT_LIST, IDC_BAUD, IDC_DATA_BITS, IDC_STOP_BITS, IDC_PARITY})
        EXPECT_TRUE(m_dlg->GetDlgItem(id)->isEnabled()) << id;
    EXPECT_TRUE(m_dlg->IsTimerRunning(TIMER_PORT_SCAN));
    EXPECT_FALSE(m_dlg->IsTimerRunning(TIMER_LAMP_BLINK));
    EXPECT_EQ(LampImage(*m_dlg), closedLamp);
    EXPECT_EQ(m_dlg->GetDlgItem(IDC_PORT_LAMP)->accessibleName(), S("串口已关闭"));
    // As it was drawn with the focus where it was then.
    m_dlg->GotoDlgCtrl(m_dlg->GetDlgItem(IDC_PORT_LIST));
    EXPECT_EQ(button->grab().toImage(), releasedButton);
    QTcpSocket* taken = silent.server.nextPendingConnection();
    ASSERT_NE(taken, nullptr);
    // The server's socket sees the far end close only once the event loop has run. It belongs to
    // the server, which deletes it.
    EXPECT_TRUE(WaitFor([&] { return taken->state() == QAbstractSocket::UnconnectedState; }));
    ExpectNoBox();
    // Nothing of the given-up open comes back later.
    QTest::qWait(50);
    EXPECT_FALSE(m_dlg->IsPortOpen());
    ExpectNoBox();
}

TEST_F(SilentServerWindow,
       ANetworkOpenThatRunsOutOfTimeEndsAsTheBlockingOpenDoesAndTheWindowIsClosed) {
    StartOnSilentServer();
    CNetworkLine::Periods shortened;
    // Only the open limit is changed. The same periods go to both ports, so both give up after 200
    // ms for the same reason.
    shortened.openLimitMs = 200;
    // The text the blocking open gives for the same server.
    CMSComm blocking;
    blocking.SetNetworkPeriods(shortened);
    blocking.SetCommPort(NET_COM);
    // Stays empty if the open does not throw; the ASSERT after the catch then ends the test before
    // an empty text is compared.
    QString expected;
    try {
        blocking.SetPortOpen(true);
    } catch (const CCommError& error) {
        expected = QString::fromUtf8(error.what());
    }
    ASSERT_FALSE(expected.isEmpty());

    m_dlg->SetNetworkPeriods(shortened);
    Click(IDC_OPEN_PORT);
    ASSERT_TRUE(m_dlg->IsPortOpening());
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.isEmpty(); }));
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.front(), expected);
    EXPECT_FALSE(m_dlg->IsPortOpening());
    EXPECT_FALSE(m_dlg->IsPortOpen());
    EXPECT_EQ(Text(IDC_OPEN_PORT), S("打开串口"));
    // The button is shown pressed while connecting and has to come up by itself here, without a
    // second press.
    EXPECT_FALSE(IsPushedState(m_dlg->GetDlgItem(IDC_OPEN_PORT)));
    for (const int id : {IDC_PORT_LIST, IDC_BAUD, IDC_DATA_BITS, IDC_STOP_BITS, IDC_PARITY})
        EXPECT_TRUE(m_dlg->GetDlgItem(id)->isEnabled()) << id;
    EXPECT_TRUE(m_dlg->IsTimerRunning(TIMER_PORT_SCAN));
    EXPECT_FALSE(m_dlg->IsTimerRunning(TIMER_LAMP_BLINK));
    EXPECT_EQ(m_dlg->GetDlgItem(IDC_PORT_LAMP)->accessibleName(), S("串口已关闭"));
}

TEST_F(SilentServerWindow, TheCloseBoxWhileANetworkPortConnectsEndsAtOnceAndDropsTheConnection) {
    StartOnSilentServer();
    CSilentServer& silent = m_silent;
    Click(IDC_OPEN_PORT);
    ASSERT_TRUE(m_dlg->IsPortOpening());
    ASSERT_TRUE(WaitFor([&] { return silent.server.hasPendingConnections(); }));
    m_dlg->GetWindow()->close();
    // Escape asks while a connection is under way; the close box does not, so the dialog has ended
    // as soon as close returns.
    EXPECT_TRUE(m_dlg->IsEnded());
    // Destroys the dialog with the open unfinished; the wait below shows that the connection went
    // with it.
    m_dlg.reset();
    QTcpSocket* taken = silent.server.nextPendingConnection();
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(WaitFor([&] { return taken->state() == QAbstractSocket::UnconnectedState; }));
    ExpectNoBox();
}
