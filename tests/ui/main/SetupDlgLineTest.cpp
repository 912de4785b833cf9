// The main window over the serial line: what the line itself refuses or
// throws away reaches the window as the operator should see it.
#include "SetupWindowFixture.h"

#include <array>
#include <termios.h>
#include <unistd.h>

namespace {
TEST_F(SetupWindow, OneAndAHalfStopBitsOpenOnlyAfterFiveDataBits) {
    LinkPort(SENSOR_COM, m_sensor.SlavePath());
    Start();
    TypeInto(IDC_STOP_BITS, QStringLiteral("1.5"));
    Click(IDC_OPEN_PORT);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes.front().contains(QStringLiteral("停止位")) &&
                m_boxes.front().contains(QStringLiteral("1.5")))
        << m_boxes.front().toStdString();
    m_boxes.clear();
    EXPECT_FALSE(m_dlg->IsPortOpen());
    EXPECT_FALSE(m_dlg->Comm().GetPortOpen());

    // After a 5-bit word the two-stop-bit flag is what sends 1.5.
    TypeInto(IDC_DATA_BITS, QStringLiteral("5"));
    Click(IDC_OPEN_PORT);
    ExpectNoBox();
    ASSERT_TRUE(m_dlg->IsPortOpen());
    termios tio{};
    ASSERT_EQ(tcgetattr(m_sensor.SlaveFd(), &tio), 0);
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
}

TEST_F(SetupWindow, WhatTheSensorSentWhileClosedIsNotTakenForAReply) {
    StartOpen();
    Click(IDC_OPEN_PORT);
    ASSERT_FALSE(m_dlg->IsPortOpen());
    m_sensor.Send(Bytes({0x68, 0x04, 0x07, 0x05, 0x10}));
    Click(IDC_OPEN_PORT);
    ASSERT_TRUE(m_dlg->IsPortOpen());
    Click(IDC_READ_ADDRESS);
    WaitReceive(QStringLiteral("68 04 07 01 0C "));
    EXPECT_EQ(Text(IDC_CUR_ADDRESS), QStringLiteral("1"));
    ExpectNoBox();
}
// Thousands of "读地址" clicks to a sensor that stopped reading fill the line:
// the click that does not fit is refused with its own box, the port stays
// open, and every accepted request leaves once the sensor reads again.
TEST_F(SetupWindow, ALineThatStopsTakingDataRefusesARequestAndStaysOpen) {
    StartOpen();
    m_sensor.StopServing();
    int accepted = 0;
    while (m_boxes.isEmpty() && accepted < 100000) {
        Click(IDC_READ_ADDRESS);
        if (m_boxes.isEmpty())
            ++accepted;
    }
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes.front().contains(QStringLiteral("暂时不接收")))
        << m_boxes.front().toStdString();
    m_boxes.clear();
    EXPECT_TRUE(m_dlg->IsPortOpen());
    EXPECT_TRUE(m_dlg->Comm().GetPortOpen());

    QByteArray wire;
    const auto drain = [&] { wire.append(m_sensor.ReadWaiting()); };
    ASSERT_TRUE(WaitFor([&] {
        drain();
        return m_dlg->Comm().OutBufferCount() == 0 && wire.size() >= accepted * 4;
    }));
    Click(IDC_READ_ADDRESS);
    ExpectNoBox();
    ASSERT_TRUE(WaitFor([&] {
        drain();
        return wire.size() >= (accepted + 1) * 4;
    }));
    EXPECT_TRUE(wire == Bytes({0x68, 0x03, 0x07, 0x0A}).repeated(accepted + 1))
        << wire.size() << " bytes for " << accepted + 1 << " requests";
    EXPECT_TRUE(m_dlg->IsPortOpen());
}
} // namespace
