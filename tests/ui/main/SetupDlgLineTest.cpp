// The main window over the serial line: what the line itself refuses or
// throws away reaches the window as the operator should see it.
#include "SetupWindowFixture.h"
#include "serial/PortLock.h"
#include "tests/support/HostileLocks.h"
#include "tests/support/PortHolders.h"

#include <QTemporaryDir>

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

// Whatever another user leaves under a port's lock name that is no lock file
// blocks neither the once-a-second scan nor the opening: the port stays
// listed, and opening it is refused with what stands there and what to do.
TEST_F(SetupWindow, ALockNameThatHoldsNoLockFileNeitherBlocksNorOpens) {
    const CHangWatch watch(10000, "the window's scan or opening");
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    std::vector<std::unique_ptr<CPtySensor>> ports;
    std::vector<std::unique_ptr<CHostileLockRemover>> removers;
    std::vector<const HostileLock*> kinds;
    for (const HostileLock& kind : HostileLocks()) {
        // Root reads any file, so an unreadable one is the other tests' to try as nobody.
        if (kind.unreadable && geteuid() == 0)
            continue;
        ports.push_back(std::make_unique<CPtySensor>());
        const QByteArray lock = QFile::encodeName(PortLockFilePath(ports.back()->SlavePath()));
        removers.push_back(std::make_unique<CHostileLockRemover>(lock));
        ASSERT_TRUE(kind.plant(lock, QFile::encodeName(scratch.path()))) << kind.what;
        kinds.push_back(&kind);
        LinkPort(static_cast<int>(ports.size()) + 1, ports.back()->SlavePath());
    }
    Start();
    // A port linked after the start shows only once a scan has gone past the others.
    LinkPort(9, m_sensor.SlavePath());
    ASSERT_TRUE(WaitFor([&] { return ComboEntries(IDC_PORT_LIST).contains("COM9"); }));
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i]->what);
        const QString name = QStringLiteral("COM%1").arg(i + 2);
        const int index = Combo(IDC_PORT_LIST)->findText(name);
        ASSERT_GE(index, 0) << "the port is still listed";
        Combo(IDC_PORT_LIST)->setCurrentIndex(index);
        Click(IDC_OPEN_PORT);
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_EQ(
            m_boxes.front(),
            QStringLiteral("串口 %1 打不开：锁文件 %2 不是锁文件（%3）：请删除它（rm %2）后重试。")
                .arg(name, PortLockFilePath(ports[i]->SlavePath()),
                     QString::fromUtf8(kinds[i]->chinese)));
        m_boxes.clear();
        EXPECT_FALSE(m_dlg->IsPortOpen());
        EXPECT_TRUE(ports[i]->Received().isEmpty());
    }
}
// The window's scan leaves out every port a living program holds, in any
// form, and keeps those whose holder has ended; when only held ports are
// left, opening says which program holds each instead of that no port was
// found; and a holder that lets go gives its port back at the next scans.
TEST_F(SetupWindow, HeldPortsLeaveTheListAndTheOpeningNamesTheirHolders) {
    std::vector<std::unique_ptr<CPtySensor>> ports;
    std::vector<std::unique_ptr<CPlantedHolder>> holders;
    std::vector<const PortHolderKind*> kinds;
    for (const PortHolderKind& kind : PortHolderKinds()) {
        if (kind.way == PortHolderKind::Way::Picocom && !HasPicocom()) {
            ADD_FAILURE() << "picocom is not installed (scripts/setup.sh --test installs it)";
            continue;
        }
        ports.push_back(std::make_unique<CPtySensor>());
        holders.push_back(std::make_unique<CPlantedHolder>(kind, ports.back()->SlavePath()));
        ASSERT_TRUE(holders.back()->Ready()) << kind.what;
        kinds.push_back(&kind);
        LinkPort(static_cast<int>(ports.size()), ports.back()->SlavePath());
    }
    Start();
    // A port linked after the start shows only once a scan has gone past the others.
    LinkPort(16, m_sensor.SlavePath());
    ASSERT_TRUE(WaitFor([&] { return ComboEntries(IDC_PORT_LIST).contains("COM16"); }));
    const QStringList listed = ComboEntries(IDC_PORT_LIST);
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(listed.contains(ComPortName(static_cast<int>(i) + 1)), !kinds[i]->living)
            << kinds[i]->what;

    // Only the held ones left: each is named with its device and holder.
    LinkPort(16, {});
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (!kinds[i]->living)
            LinkPort(static_cast<int>(i) + 1, {});
    ASSERT_TRUE(WaitFor([&] { return ComboEntries(IDC_PORT_LIST).isEmpty(); }));
    Click(IDC_OPEN_PORT);
    ASSERT_EQ(m_boxes.size(), 1);
    const QString box = m_boxes.takeFirst();
    EXPECT_FALSE(box.contains(QStringLiteral("没有找到串口")) ||
                 box.contains(QStringLiteral("端口号 0")))
        << box.toStdString();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (!kinds[i]->living)
            continue;
        EXPECT_TRUE(
            box.contains(QStringLiteral("串口 %1（%2） 已被其他程序占用（进程 %3 ")
                             .arg(ComPortName(static_cast<int>(i) + 1), ports[i]->SlavePath(),
                                  QString::number(holders[i]->HeldBy()))))
            << kinds[i]->what << ": " << box.toStdString();
    }
    EXPECT_FALSE(m_dlg->IsPortOpen());

    // The kernel lock's holders let go: their ports come back.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i]->IsKernelLock())
            holders[i].reset();
    }
    ASSERT_TRUE(WaitFor([&] { return ComboEntries(IDC_PORT_LIST).size() >= 2; }))
        << ComboEntries(IDC_PORT_LIST).join(u' ').toStdString();
    for (const auto& port : ports)
        EXPECT_TRUE(port->Received().isEmpty());
}
} // namespace
