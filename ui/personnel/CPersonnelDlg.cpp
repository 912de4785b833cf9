#include "ui/personnel/CPersonnelDlg.h"

#include "platform/draw/Color.h"
#include "platform/res/ResourceModule.h"
#include "platform/text/CGbkCodec.h"
#include "platform/window/CDataExchange.h"
#include "platform/window/MessageBoxService.h"
#include "res/ResourceIds.h"
#include "serial/SystemErrors.h"
#include "ui/personnel/CFileSave.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <unistd.h>

namespace {
constexpr COLORREF kListBack = RGB(247, 247, 255);
constexpr COLORREF kListText = RGB(0, 0, 255);
constexpr COLORREF kButtonBack = RGB(208, 208, 208);
constexpr std::int16_t kButtonHoverLighten = 30;

struct ColumnLayout {
    const char* heading;
    int width;
};
// The position here is the column index in the list, and the cells of kSampleRows follow the same
// order.
constexpr std::array<ColumnLayout, 4> kColumns = {{
    {"卡号", 120},
    {"姓名", 90},
    {"权限", 180},
    {"最近使用时间", 200},
}};

constexpr std::array<std::array<const char*, 4>, 4> kSampleRows = {{
    {"15870295", "阿吴", "1,2,3,4,5", "2011,4,20 23:22:11"},
    {"02112126", "阿郑", "5,6,7", "2011,4,21 13:02:18"},
    {"18112125", "周文涛", "5,9", "2011,4,21 21:22:00"},
    {"20888103", "Tobrin", "1,2,9", "2010,4,20 02:24:41"},
}};

// An id without a template yields an empty one instead of a null dereference. It is static because
// the function returns a reference, which must outlive the call.
const DialogTemplate& PersonnelTemplate() {
    static const DialogTemplate empty;
    const DialogTemplate* found = FindDialogTemplate(IDD_PERSONNEL);
    return found ? *found : empty;
}

void ShowNotice(const QString& text, QWidget* owner) {
    ShowMessageBox(text, QStringLiteral("提示"), MessageIcon::Information, owner);
}

// Writes all bytes straight to the file, so that a full disk shows up at the
// line that did not fit rather than later at close. False with errno set.
bool WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    std::size_t left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        // An interrupted call wrote nothing, so data and left still stand and the same bytes are
        // tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A return of zero sets no errno, so EIO is filled in to give the caller a cause to
            // report.
            if (written == 0)
                errno = EIO;
            return false;
        }
        // A write may take only part of the bytes: of 100 with 60 taken, the next round starts at
        // offset 60 with 40 left.
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Where the old content of the file waits, told so that it can be put back.
QString CopyNote(const QByteArray& copy) {
    return copy.isEmpty() ? QString()
                          : QStringLiteral("原来的内容留在“%1”，下次保存成功后删除。")
                                .arg(QFileInfo(QFile::decodeName(copy)).absoluteFilePath());
}

// The file-error report of an interrupted save, naming the file, the cause
// and where the old content is kept.
[[noreturn]] void ThrowFileError(int error, const QByteArray& copy) {
    const QString text = QStringLiteral("写入文件“%1”时出错，保存未完成：%2。")
                             .arg(CPersonnelDlg::s_strFileName, SystemErrorText(error)) +
                         CopyNote(copy);
    throw std::runtime_error(text.toStdString());
}
} // namespace

const QString CPersonnelDlg::s_strFileName = QStringLiteral("人员信息.txt");

CPersonnelDlg::CPersonnelDlg() : CDialog(PersonnelTemplate()) {
    MapCommand(IDC_PERSONNEL_ADD, [this] { OnButtonAdd(); });
    MapCommand(IDC_PERSONNEL_MODIFY, [this] { OnButtonModify(); });
    MapCommand(IDC_PERSONNEL_DELETE, [this] { OnButtonDelete(); });
    MapCommand(IDC_PERSONNEL_FIND, [this] { OnButtonFind(); });
    MapCommand(IDC_PERSONNEL_SAVE, [this] { OnButtonSave(); });
    MapCommand(IDC_PERSONNEL_CLOSE, [this] { OnButtonClose(); });
}

void CPersonnelDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PERSONNEL_LIST, m_listPersonnel);
}

bool CPersonnelDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    m_listPersonnel.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_listPersonnel.SetBkColor(kListBack);
    m_listPersonnel.SetTextColor(kListText);
    m_listPersonnel.SetTextBkColor(kListBack);

    for (int column = 0; column < static_cast<int>(kColumns.size()); ++column) {
        const ColumnLayout& layout = kColumns[static_cast<std::size_t>(column)];
        m_listPersonnel.InsertColumn(column, QString::fromUtf8(layout.heading), LVCFMT_LEFT,
                                     layout.width);
    }
    for (int row = 0; row < static_cast<int>(kSampleRows.size()); ++row) {
        const auto& texts = kSampleRows[static_cast<std::size_t>(row)];
        m_listPersonnel.InsertItem(row, QString::fromUtf8(texts[0]));
        for (int column = 1; column < static_cast<int>(texts.size()); ++column)
            m_listPersonnel.SetItemText(row, column,
                                        QString::fromUtf8(texts[static_cast<std::size_t>(column)]));
    }

    const struct {
        CIconButton& button;
        int id;
        int icon;
    } buttons[] = {
        {m_btnAdd, IDC_PERSONNEL_ADD, IDI_PERSONNEL_ADD},
        {m_btnClose, IDC_PERSONNEL_CLOSE, IDI_PERSONNEL_CLOSE},
        {m_btnModify, IDC_PERSONNEL_MODIFY, IDI_PERSONNEL_MODIFY},
        {m_btnDelete, IDC_PERSONNEL_DELETE, IDI_PERSONNEL_DELETE},
        {m_btnSave, IDC_PERSONNEL_SAVE, IDI_PERSONNEL_SAVE},
        {m_btnFind, IDC_PERSONNEL_FIND, IDI_PERSONNEL_FIND},
    };
    for (const auto& entry : buttons) {
        entry.button.SubclassDlgItem(entry.id, this);
        entry.button.SetIcon(entry.icon, 0);
        entry.button.SetColor(CIconButton::ColorBackOut, kButtonBack, true);
        entry.button.SetColor(CIconButton::ColorBackFocus, kButtonBack, true);
        entry.button.OffsetColor(CIconButton::ColorBackIn, kButtonHoverLighten, true);
    }

    // A save that was killed while it wrote in place left the old content.
    const QByteArray copy = CFileSave::FindCopy(QFile::encodeName(s_strFileName));
    if (!copy.isEmpty())
        ShowNotice(QStringLiteral("上次保存“%1”没有完成：").arg(s_strFileName) + CopyNote(copy),
                   GetWindow());

    // The platform puts the focus on the first tab stop, the list.
    return true;
}

void CPersonnelDlg::OnButtonAdd() {}

void CPersonnelDlg::OnButtonModify() {}

void CPersonnelDlg::OnButtonFind() {}

// The window stays open: it closes only through Escape, Enter or its close box.
void CPersonnelDlg::OnButtonClose() {}

void CPersonnelDlg::OnButtonDelete() {
    // Starting from -1 makes the search begin at row 0; with several rows selected, only the first
    // is deleted.
    m_nDeleteIndex = m_listPersonnel.GetNextItem(-1, LVNI_SELECTED);
    if (m_nDeleteIndex < 0) {
        ShowNotice(QStringLiteral("请选择一项在删除!"), GetWindow());
        return;
    }
    m_listPersonnel.DeleteItem(m_nDeleteIndex);
    // The row above takes over the selection: after deleting row 3, row 2 is selected. Deleting
    // row 0 selects nothing here.
    if (m_nDeleteIndex > 0)
        m_listPersonnel.SetItemState(m_nDeleteIndex - 1, LVIS_SELECTED | LVIS_FOCUSED,
                                     LVIS_SELECTED | LVIS_FOCUSED);
}

void CPersonnelDlg::OnButtonSave() {
    CGbkCodec gbk;
    CFileSave save;
    if (!save.Open(QFile::encodeName(s_strFileName))) {
        ShowNotice(QStringLiteral("保存失败!"), GetWindow());
        return;
    }
    const int fd = save.Descriptor();
    bool written =
        WriteAll(fd, gbk.Encode(QStringLiteral("\r\n卡号\t\t姓名\t\t权限\t\t最近使用时间\r\n")));
    // The count is read again after every row.
    for (int row = 0; written && row < m_listPersonnel.GetItemCount(); ++row) {
        const QString line = m_listPersonnel.GetItemText(row, 0) + QStringLiteral("\t") +
                             m_listPersonnel.GetItemText(row, 1) + QStringLiteral("\t     ") +
                             m_listPersonnel.GetItemText(row, 2) + QStringLiteral("\t       ") +
                             m_listPersonnel.GetItemText(row, 3) + QStringLiteral("\r\n");
        written = WriteAll(fd, gbk.Encode(line));
    }
    if (!written) {
        const int writeError = errno;
        save.Abandon();
        ThrowFileError(writeError, save.CopyPath());
    }
    if (!save.Commit())
        ThrowFileError(errno, save.CopyPath());
    ShowNotice(QStringLiteral("保存成功!"), GetWindow());
}
