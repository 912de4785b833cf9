// The serial control over a network line whose server falls silent or never
// answers, with the line's waits shortened so that each ends in well under a
// second: the port is given up or found lost, and the text names the server.
#include "serial/CMSComm.h"
#include "serial/CommError.h"
#include "tests/support/SerialServer.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
constexpr int WAIT_MS = 10000;
constexpr CNetworkLine::Periods SHORT{
    .openLimitMs = 300, .answerLimitMs = 300, .probeIdleMs = 100, .silenceLimitMs = 400};

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// A listener on 127.0.0.1 that takes connections and never says a word.
class CSilentServer {
public:
    CSilentServer() {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                m_held.emplace_back(socket);
        });
    }
    QString Url() const {
        return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_server.serverPort());
    }

private:
    QTcpServer m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_held;
};

class NetworkLine : public ::testing::Test {
protected:
    void SetUp() override { m_comm.SetNetworkPeriods(SHORT); }

    CMSComm m_comm;
};

TEST_F(NetworkLine, AServerThatNeverNegotiatesIsGivenUpAtTheOpenLimitBlockingOrNot) {
    CSilentServer server;
    m_comm.SetDevice(server.Url());
    QElapsedTimer clock;
    clock.start();
    try {
        m_comm.SetPortOpen(true);
        ADD_FAILURE() << "a server that never negotiated was taken as open";
    } catch (const CCommError& e) {
        EXPECT_TRUE(e.Text().contains(S("RFC 2217"))) << e.what();
    }
    EXPECT_FALSE(m_comm.GetPortOpen());
    EXPECT_LT(clock.elapsed(), WAIT_MS);

    QString ended = S("(none)");
    QObject::connect(&m_comm, &CMSComm::PortOpenEnded, [&](const QString& text) { ended = text; });
    m_comm.StartPortOpen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended != S("(none)"); }, WAIT_MS));
    EXPECT_TRUE(ended.contains(S("RFC 2217"))) << ended.toStdString();
    EXPECT_FALSE(m_comm.GetPortOpen());
}

// ser2net leaves a stop size it cannot set unanswered: the open ends at the
// open limit, naming what went unconfirmed.
TEST_F(NetworkLine, ASettingTheServerLeavesUnansweredFailsTheOpenAtTheOpenLimit) {
    if (!CSerialServer::Available())
        GTEST_SKIP() << "ser2net is not installed (scripts/setup.sh --test installs it)";
    const CSerialServer server(QStringLiteral(QLN_SIM_PATH), {});
    ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString();
    m_comm.SetDevice(server.RfcUrl());
    m_comm.SetSettings(QStringLiteral("9600,n,5,1.5"));
    try {
        m_comm.SetPortOpen(true);
        ADD_FAILURE() << "opened with a setting the server never confirmed";
    } catch (const CCommError& e) {
        EXPECT_TRUE(e.Text().contains(S("1.5"))) << e.what();
        EXPECT_TRUE(e.Text().contains(QStringLiteral("127.0.0.1:%1").arg(server.RfcPort())))
            << e.what();
    }
    EXPECT_FALSE(m_comm.GetPortOpen());
}

// A real ser2net stopped while the port is open: nothing is heard any more,
// neither the idle probe's answer nor that of a settings change.
class StoppedServer : public NetworkLine {
protected:
    void SetUp() override {
        NetworkLine::SetUp();
        if (!CSerialServer::Available())
            GTEST_SKIP() << "ser2net is not installed (scripts/setup.sh --test installs it)";
        m_server = std::make_unique<CSerialServer>(QStringLiteral(QLN_SIM_PATH), QStringList{});
        ASSERT_TRUE(m_server->Error().isEmpty()) << m_server->Error().toStdString();
        m_comm.SetDevice(m_server->RfcUrl());
        m_comm.SetPortOpen(true);
        ASSERT_TRUE(m_comm.GetPortOpen());
        m_server->SignalServer(SIGSTOP);
    }
    void TearDown() override {
        if (m_server)
            m_server->SignalServer(SIGCONT);
    }
    QString Server() const { return QStringLiteral("127.0.0.1:%1").arg(m_server->RfcPort()); }

    std::unique_ptr<CSerialServer> m_server;
};

TEST_F(StoppedServer, IsFoundLostOnceSilentForTheSilenceLimit) {
    bool lost = false;
    QObject::connect(&m_comm, &CMSComm::LinkLost, [&] { lost = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost; }, WAIT_MS));
    EXPECT_TRUE(m_comm.IsLinkLost());
    EXPECT_FALSE(m_comm.LinkLostAsBusy());
    EXPECT_TRUE(m_comm.LinkLostText().contains(Server())) << m_comm.LinkLostText().toStdString();
}

TEST_F(StoppedServer, LeavesASettingsChangeUnconfirmedAtTheAnswerLimit) {
    try {
        m_comm.SetSettings(QStringLiteral("4800,n,8,1"));
        ADD_FAILURE() << "a settings change no server answered was taken";
    } catch (const CCommError& e) {
        EXPECT_TRUE(e.Text().contains(Server())) << e.what();
        EXPECT_TRUE(e.Text().contains(S("4800"))) << e.what();
    }
    EXPECT_EQ(m_comm.GetSettings(), QStringLiteral("9600,n,8,1"));
}
} // namespace
