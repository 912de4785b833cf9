#pragma once

#include "platform/window/IWallClock.h"
#include "platform/window/MessageBoxService.h"
#include "tests/support/PtySensor.h"
#include "ui/main/CSetupDlg.h"

#include <QByteArray>
#include <QComboBox>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

inline constexpr int SENSOR_COM = 3;
// The window's port-scan period here: a link made or removed shows within a
// few scans instead of a second each.
inline constexpr int FAST_PORT_SCAN_MS = 50;

// The real main window on the offscreen platform, with a port directory of its
// own in which every COM name points nowhere until a test links it, so that
// no port of the machine shows up. Message boxes are recorded and answered.
class SetupWindow : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Points COMn at a device; an empty target makes the name absent again.
    void LinkPort(int n, const QString& target);
    void Start();
    // Links the sensor as COM3, starts the window and opens the port.
    void StartOpen();

    void Click(int id);
    void Type(int id, const QString& text);
    // Types into an editable combo box as the operator does, over its text.
    void TypeInto(int id, const QString& text);
    QString Text(int id) const;
    QComboBox* Combo(int id) const;
    bool Checked(int id) const;
    QStringList ComboEntries(int id) const;

    static bool WaitFor(const std::function<bool()>& condition, int ms = 5000);
    // The next bytes at the sensor's side are exactly these.
    void ExpectWire(const QByteArray& bytes);
    // Proves that nothing went out since the last ExpectWire: a read-address
    // request sent now is the very next thing the sensor sees.
    void ExpectNothingSent();
    // The last message box, and that it was the only one since the last call.
    void ExpectBox(const char* text);
    void ExpectNoBox();
    // Waits until the receive box shows this text.
    void WaitReceive(const QString& text);

    QTemporaryDir m_dir;
    CPtySensor m_sensor;
    std::unique_ptr<CSetupDlg> m_dlg;
    QStringList m_boxes;
    QStringList m_captions;
    std::function<void(const MessageBoxRequest&)> m_onBox;
    // What a question box (是/否) is answered; the last box asked.
    int m_nQuestionAnswer = IDNO;
    MessageBoxRequest m_lastBox;
    qsizetype m_nWireSeen = 0;
    std::function<void()> m_about;
    // The wall clock the window's clock follows; the system's when not set.
    std::unique_ptr<IWallClock> m_wallClock;
};

QByteArray Bytes(std::initializer_list<int> values);
