/*
 * Gives the personnel window's tests a private working directory, state folder and message box
 * record, and puts the process-wide settings back afterwards. SetUp redirects all of these before
 * it creates the window, because the window can raise a box while being created and saves under
 * the working directory. Tests act by Select and Click, then compare the list through RowsOf and
 * SelectedRows, the saved file through FileBytes and the boxes through m_boxes.
 */
#pragma once

#include "platform/window/CListCtrl.h"
#include "platform/window/MessageBoxService.h"
#include "ui/personnel/CPersonnelDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

using Row = std::vector<QString>;

// Lets failing comparisons show texts rather than their bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// The four rows every opening starts with.
inline std::vector<Row> SampleRows() {
    return {
        {"15870295", "阿吴", "1,2,3,4,5", "2011,4,20 23:22:11"},
        {"02112126", "阿郑", "5,6,7", "2011,4,21 13:02:18"},
        {"18112125", "周文涛", "5,9", "2011,4,21 21:22:00"},
        {"20888103", "Tobrin", "1,2,9", "2010,4,20 02:24:41"},
    };
}

// Reads the four columns of each row from top to bottom, so a comparison with SampleRows checks
// order as well as text. An empty list gives an empty vector.
inline std::vector<Row> RowsOf(const CListCtrl& list) {
    std::vector<Row> rows;
    for (int row = 0; row < list.GetItemCount(); ++row)
        rows.push_back({list.GetItemText(row, 0), list.GetItemText(row, 1),
                        list.GetItemText(row, 2), list.GetItemText(row, 3)});
    return rows;
}

inline std::vector<int> SelectedRows(const CListCtrl& list) {
    std::vector<int> rows;
    // The search from -1 includes row 0, and each later one starts after the row just found until
    // a negative index ends it. With rows 0 and 2 selected the result is {0, 2}.
    for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = list.GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

// Each test runs in a fresh temporary working directory, with every message
// box recorded and answered at once, and a personnel window built modelessly.
class PersonnelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_strPreviousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
        // Copies that in-place saves keep go here, never to the user's own folder.
        m_bStateWasSet = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        // An unset variable and one set to nothing both read as empty bytes here; the flag above
        // tells TearDown which to restore.
        m_previousState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(StateFolder()));
        // Every box gets the answer 1 whatever its buttons, so no test waits for an operator. The
        // answerer replaced here is kept for TearDown.
        m_previousAnswerer = SetMessageBoxAnswerer([this](const MessageBoxRequest& request) {
            m_boxes.push_back(request);
            return 1;
        });
        ASSERT_TRUE(m_dlg.Create());
        // The list control exists only once the window is created, so attaching follows Create.
        m_list.Attach(m_dlg.GetDlgItem(IDC_PERSONNEL_LIST));
        ASSERT_TRUE(m_list.IsAttached());
    }

    void TearDown() override {
        // The window is destroyed while its boxes are still recorded here; after that the answerer
        // holding this fixture is replaced.
        m_dlg.DestroyWindow();
        SetMessageBoxAnswerer(m_previousAnswerer);
        // The process leaves the temporary directory before m_dir removes it on destruction.
        QDir::setCurrent(m_strPreviousDir);
        if (m_bStateWasSet)
            qputenv("XDG_STATE_HOME", m_previousState);
        else
            qunsetenv("XDG_STATE_HOME");
    }

    // Only names the folder; tests that need it to exist create it themselves.
    QString StateFolder() const { return m_dir.filePath(QStringLiteral("state")); }

    void Click(int id) {
        auto* button = qobject_cast<QAbstractButton*>(m_dlg.GetDlgItem(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }

    void Select(int row) {
        ASSERT_TRUE(
            m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    }

    QString FilePath() const { return m_dir.filePath(CPersonnelDlg::s_strFileName); }

    QByteArray FileBytes() const {
        QFile file(FilePath());
        // The marker keeps a file that cannot be opened apart from an empty one, which gives no
        // bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The texts of the boxes shown so far.
    std::vector<QString> BoxTexts() const {
        std::vector<QString> texts;
        for (const MessageBoxRequest& box : m_boxes)
            texts.push_back(box.text);
        return texts;
    }

    // A box of the personnel window's own: caption "提示", information icon.
    void ExpectNotice(const MessageBoxRequest& box, const QString& text) const {
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.caption, QStringLiteral("提示"));
        EXPECT_EQ(box.icon, MessageIcon::Information);
    }

    // Declared first and so destroyed last: the directory outlives the window and the list.
    QTemporaryDir m_dir;
    QString m_strPreviousDir;
    QByteArray m_previousState;
    bool m_bStateWasSet = false;
    MessageBoxAnswerer m_previousAnswerer;
    std::vector<MessageBoxRequest> m_boxes;
    CPersonnelDlg m_dlg;
    CListCtrl m_list;
};
