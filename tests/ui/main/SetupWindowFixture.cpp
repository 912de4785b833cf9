/*
 * Runs the setup window against a temporary directory of symbolic links that stand for its COM
 * ports, and checks what it sends, shows and asks. SetUp points the port directory there and takes
 * over the message boxes before Start builds a window. Tests then act through the control helpers,
 * and the Expect helpers compare results with two running records: the boxes since the last
 * clearing and the count of sensor bytes already accounted for.
 */
#include "tests/ui/main/SetupWindowFixture.h"

#include "platform/window/MessageBoxService.h"
#include "serial/ComNames.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {
// A target that never exists: a COM name linked here counts as absent.
const char* const ABSENT = "/nonexistent/qln72t-test-port";
} // namespace

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

void SetupWindow::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    qputenv("QLN72T_PORT_DIR", QFile::encodeName(m_dir.path()));
    for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n)
        LinkPort(n, {});
    // The request is recorded before m_onBox runs, so the callback finds it in the lists. The
    // answer is read after it, so a callback may still set m_nQuestionAnswer for the question at
    // hand.
    SetMessageBoxAnswerer([this](const MessageBoxRequest& request) {
        m_boxes.append(request.text);
        m_captions.append(request.caption);
        m_lastBox = request;
        if (m_onBox)
            m_onBox(request);
        return request.buttons == MessageButtons::YesNo ? m_nQuestionAnswer : IDOK;
    });
}

void SetupWindow::TearDown() {
    // The window goes first, while the answerer that captures this fixture and the port directory
    // are still in place.
    m_dlg.reset();
    SetMessageBoxAnswerer({});
    qunsetenv("QLN72T_PORT_DIR");
}

void SetupWindow::LinkPort(int n, const QString& target) {
    const QString path = m_dir.filePath(ComPortName(n));
    // Creating a link fails where the name exists, so the old link is removed first; only the link
    // goes, not its target.
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(target.isEmpty() ? QString::fromUtf8(ABSENT) : target, path));
}

void SetupWindow::Start() {
    // The about handler and the clock are handed over between construction and Create, so the
    // window has them from its creation on.
    m_dlg = std::make_unique<CSetupDlg>(nullptr, FAST_PORT_SCAN_MS);
    if (m_about)
        m_dlg->SetAboutBoxHandler(m_about);
    if (m_wallClock)
        m_dlg->SetWallClock(std::move(m_wallClock));
    ASSERT_TRUE(m_dlg->Create());
    m_dlg->ShowWindow();
}

void SetupWindow::StartOpen() {
    LinkPort(SENSOR_COM, m_sensor.SlavePath());
    Start();
    Click(IDC_OPEN_PORT);
    ASSERT_TRUE(m_dlg->IsPortOpen());
    // Opening must raise no box; a test after this starts with an empty record.
    ASSERT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'|').toStdString();
}

void SetupWindow::Click(int id) {
    auto* button = qobject_cast<QAbstractButton*>(m_dlg->GetDlgItem(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

void SetupWindow::Type(int id, const QString& text) {
    m_dlg->SetDlgItemText(id, text);
}

void SetupWindow::TypeInto(int id, const QString& text) {
    QLineEdit* edit = Combo(id)->lineEdit();
    ASSERT_NE(edit, nullptr) << id;
    // With the old text selected, the first key typed replaces it. Unlike Type, this sends real
    // key events to the edit field.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

QString SetupWindow::Text(int id) const {
    return m_dlg->GetDlgItemText(id);
}

QComboBox* SetupWindow::Combo(int id) const {
    return qobject_cast<QComboBox*>(m_dlg->GetDlgItem(id));
}

bool SetupWindow::Checked(int id) const {
    return m_dlg->IsDlgButtonChecked(id) == BST_CHECKED;
}

QStringList SetupWindow::ComboEntries(int id) const {
    QStringList entries;
    for (int i = 0; i < Combo(id)->count(); ++i)
        entries.append(Combo(id)->itemText(i));
    return entries;
}

bool SetupWindow::WaitFor(const std::function<bool()>& condition, int ms) {
    return QTest::qWaitFor(condition, ms);
}

void SetupWindow::ExpectWire(const QByteArray& bytes) {
    // With 4 bytes accounted for and 4 expected, this waits for 8 in all. The comparison then
    // takes everything from offset 4, so surplus bytes that have arrived fail it too.
    const qsizetype end = m_nWireSeen + bytes.size();
    EXPECT_TRUE(WaitFor([&] { return m_sensor.Received().size() >= end; }))
        << "sensor got " << m_sensor.Received().mid(m_nWireSeen).toHex(' ').toStdString();
    EXPECT_EQ(m_sensor.Received().mid(m_nWireSeen).toHex(' ').toStdString(),
              bytes.toHex(' ').toStdString());
    // Moves to what really arrived, not to end, so one mismatch does not shift the next check.
    m_nWireSeen = m_sensor.Received().size();
}

void SetupWindow::ExpectNothingSent() {
    // With the port closed no probe can be sent, so the byte count alone is compared.
    if (!m_dlg->IsPortOpen()) {
        EXPECT_EQ(m_sensor.Received().size(), m_nWireSeen);
        return;
    }
    // The probe itself must not raise a box; boxes recorded earlier stay for the test to check.
    const qsizetype boxes = m_boxes.size();
    Click(IDC_READ_ADDRESS);
    ExpectWire(Bytes({0x68, 0x03, 0x07, 0x0A}));
    EXPECT_EQ(m_boxes.size(), boxes);
}

void SetupWindow::ExpectBox(const char* text) {
    ASSERT_EQ(m_boxes.size(), 1) << m_boxes.join(u'|').toStdString();
    EXPECT_EQ(m_boxes.front().toStdString(), text);
    m_boxes.clear();
}

void SetupWindow::ExpectNoBox() {
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'|').toStdString();
    // Cleared even after a failure, so the same box is not reported again by the next check.
    m_boxes.clear();
}

void SetupWindow::WaitReceive(const QString& text) {
    EXPECT_TRUE(WaitFor([&] { return Text(IDC_RECEIVE) == text; }))
        << "receive box: " << Text(IDC_RECEIVE).toStdString();
}
