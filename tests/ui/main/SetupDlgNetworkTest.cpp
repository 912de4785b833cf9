// The window over a COM name mapped to a port behind a real ser2net.
#include "res/ResourceIds.h"
#include "tests/support/SerialServer.h"
#include "tests/ui/main/SetupWindowFixture.h"

#include <QElapsedTimer>
#include <csignal>

namespace {
// The literals "COM5" in the tests below spell this same number, so both must change together.
constexpr int NET_COM = 5;

QString S(const char* text) {
    return QString::fromUtf8(text);
}
} // namespace

// Takes one ser2net process through its whole life: reading over the link, its sudden death, then
// an opening attempt against the dead port.
TEST_F(SetupWindow, AComNameMappedToASerialServerReadsAddressAndCardAndFindsTheLineLost) {
    if (!CSerialServer::Available())
        GTEST_SKIP() << "ser2net is not installed (scripts/setup.sh --test installs it)";
    // Both values push the checksum, the low byte of the sum after 68, beyond one byte: the
    // address reply sums 04+07+FF = 10A and so ends in 0A.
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
    ExpectNoBox();
    ASSERT_TRUE(m_dlg->IsPortOpen());
    EXPECT_EQ(m_dlg->Comm().DevicePath(), server.RfcUrl());

    Click(IDC_READ_ADDRESS);
    WaitReceive("68 04 07 FF 0A ");
    EXPECT_EQ(Text(IDC_CUR_ADDRESS), "255");
    Click(IDC_READ_CARD);
    // The box accumulates, so the address reply is expected again in front of the card reply,
    // which sums 07+FF+FF+0D+FF+FF = 410 and ends in 10.
    WaitReceive("68 04 07 FF 0A 68 07 FF FF 0D FF FF 10 ");
    // The card fields hold lower-case hex, unlike the upper-case echo.
    EXPECT_EQ(QStringList({Text(IDC_CARD1), Text(IDC_CARD2), Text(IDC_CARD3), Text(IDC_CARD4)}),
              QStringList({"ff", "0d", "ff", "ff"}));

    // The server goes away: the window's lost-device path, naming the server.
    server.SignalServer(SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.isEmpty(); }, 10000));
    EXPECT_TRUE(m_boxes.front().contains(QStringLiteral("127.0.0.1:%1").arg(server.RfcPort())))
        << m_boxes.front().toStdString();
    EXPECT_FALSE(m_dlg->IsPortOpen());
    // Emptied so that the count of one further down belongs to the refused opening alone.
    m_boxes.clear();

    // Nothing listening now: refused within the bound, the window stays closed.
    QElapsedTimer clock;
    clock.start();
    Click(IDC_OPEN_PORT);
    // No wait follows the click: the attempt, its refusal and the box must all be over when Click
    // returns.
    EXPECT_LT(clock.elapsed(), 3500);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes.front().contains(QStringLiteral("127.0.0.1:%1").arg(server.RfcPort())));
    EXPECT_FALSE(m_dlg->IsPortOpen());
    EXPECT_EQ(Text(IDC_OPEN_PORT), S("打开串口"));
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
    ASSERT_TRUE(m_dlg->IsPortOpen());
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes.front().contains(server.RawUrl())) << m_boxes.front().toStdString();
    // With the notice removed, the closing ExpectNoBox shows that a command and its reply do not
    // raise it again.
    m_boxes.clear();
    Click(IDC_READ_ADDRESS);
    WaitReceive("68 04 07 03 0E ");
    ExpectNoBox();
}
