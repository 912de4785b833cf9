#include "PersonnelFixture.h"

#include "controls/button/CIconButton.h"
#include "platform/draw/Color.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/IconHandle.h"
#include "platform/res/ResourceModule.h"
#include "platform/window/ControlProperties.h"
#include "res/ProgramResources.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableWidget>
#include <QTimer>

namespace {
QColor Rgb(int r, int g, int b) {
    return QColor(r, g, b);
}

// Shows the window and waits until it is the active one, so that focus checks hold.
bool ShowActive(CDialog& dialog) {
    dialog.ShowWindow(true);
    dialog.GetWindow()->activateWindow();
    return QTest::qWaitForWindowActive(dialog.GetWindow());
}
} // namespace

TEST_F(PersonnelTest, SetUpBuildsTemplate133WithStyledListColumnsAndSampleRows) {
    EXPECT_EQ(m_dlg.GetTemplate().id, IDD_PERSONNEL);
    EXPECT_EQ(m_dlg.GetWindowText(), QStringLiteral("人员管理"));

    EXPECT_EQ(m_list.GetExtendedStyle(), LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    QTableWidget* table = m_list.GetWidget();
    EXPECT_TRUE(table->showGrid());
    EXPECT_EQ(table->palette().color(QPalette::Base), Rgb(247, 247, 255));
    EXPECT_EQ(table->palette().color(QPalette::Text), Rgb(0, 0, 255));

    const QString headings[] = {"卡号", "姓名", "权限", "最近使用时间"};
    const int widths[] = {120, 90, 180, 200};
    ASSERT_EQ(table->columnCount(), 4);
    for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(column);
        const QTableWidgetItem* header = table->horizontalHeaderItem(column);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->text(), headings[column]);
        EXPECT_EQ(table->columnWidth(column), widths[column]);
        EXPECT_TRUE(Qt::Alignment(header->textAlignment()) & Qt::AlignLeft);
    }

    EXPECT_EQ(RowsOf(m_list), SampleRows());
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        for (int column = 0; column < 4; ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            EXPECT_EQ(item->background().color(), Rgb(247, 247, 255));
            EXPECT_TRUE(Qt::Alignment(item->textAlignment()) & Qt::AlignLeft);
        }
    EXPECT_TRUE(SelectedRows(m_list).empty());
    EXPECT_TRUE(m_boxes.empty());
}

// "System" 10 lays the template out in the system font's base units, 8 x 16,
// while its glyphs stay the Song-style face at 10 points.
TEST_F(PersonnelTest, WindowIsLaidOutInTheSystemFontsBaseUnits) {
    EXPECT_EQ(m_dlg.GetBaseUnits(), QSize(8, 16));
    EXPECT_EQ(m_dlg.GetWindow()->size(), QSize(656, 394));
    EXPECT_EQ(m_list.GetWidget()->geometry(), QRect(36, 112, 586, 268));
    EXPECT_EQ(m_dlg.GetDlgItem(IDC_PERSONNEL_SAVE)->geometry(), QRect(446, 28, 76, 44));
    EXPECT_EQ(m_dlg.GetWindow()->font().pointSize(), 10);
}

TEST_F(PersonnelTest, EveryButtonBecomesAnIconButtonWithItsIconAndGreyBackgrounds) {
    // Checked on the open window: showing it must not undo the settings.
    ASSERT_TRUE(ShowActive(m_dlg));
    // What the hover background becomes: the default face lightened by 30.
    CIconButton reference;
    reference.OffsetColor(CIconButton::ColorBackIn, 30, false);
    const struct {
        int id;
        int icon;
    } buttons[] = {{IDC_PERSONNEL_ADD, 137},    {IDC_PERSONNEL_MODIFY, 141},
                   {IDC_PERSONNEL_DELETE, 140}, {IDC_PERSONNEL_FIND, 136},
                   {IDC_PERSONNEL_SAVE, 139},   {IDC_PERSONNEL_CLOSE, 135}};
    for (const auto& expected : buttons) {
        SCOPED_TRACE(expected.id);
        auto* button =
            dynamic_cast<CIconButton*>(AttachedController(m_dlg.GetDlgItem(expected.id)));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetColor(CIconButton::ColorBackOut), RGB(208, 208, 208));
        EXPECT_EQ(button->GetColor(CIconButton::ColorBackFocus), RGB(208, 208, 208));
        EXPECT_EQ(button->GetColor(CIconButton::ColorBackIn),
                  reference.GetColor(CIconButton::ColorBackIn));
        for (BYTE slot :
             {CIconButton::ColorForeIn, CIconButton::ColorForeOut, CIconButton::ColorForeFocus})
            EXPECT_EQ(button->GetColor(slot), reference.GetColor(slot));

        const CIconButton::IconEntry& in = button->GetIconEntry(0);
        EXPECT_EQ(in.width, 32);
        EXPECT_EQ(in.height, 32);
        HICON resource = LoadIconResource(expected.icon);
        EXPECT_EQ(IconToImage(in.hIcon), IconToImage(resource));
        DestroyIcon(resource);
        EXPECT_EQ(button->GetIconEntry(1).hIcon, nullptr);
    }
}

namespace {
// The ink box of the dark pixels of an image from column left on, as a size.
QSize InkSize(const QImage& image, int left) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = left; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 96)
                ink |= QRect(x, y, 1, 1);
    return ink.size();
}

QSize TextInkSize(const QString& text, const QFont& font) {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    return InkSize(image, 0);
}
} // namespace

// The captions are drawn in the window's own font ("System" 10), not in the
// main window's 宋体 9.
TEST_F(PersonnelTest, CaptionsAreDrawnInTheWindowsFont) {
    ASSERT_TRUE(ShowActive(m_dlg));
    const QFont font = m_dlg.GetWindow()->font();
    const QSize expected = TextInkSize(QStringLiteral("删除"), font);
    ASSERT_NE(expected,
              TextInkSize(QStringLiteral("删除"), TemplateFont(QStringLiteral("宋体"), 9)));
    QWidget* button = m_dlg.GetDlgItem(IDC_PERSONNEL_DELETE);
    // Right of the 32-pixel icon and its margin of 3.
    const QSize drawn = InkSize(button->grab().toImage(), 3 + 32);
    EXPECT_EQ(drawn, expected);
}

TEST_F(PersonnelTest, FocusStartsOnTheList) {
    ASSERT_TRUE(ShowActive(m_dlg));
    EXPECT_EQ(QApplication::focusWidget(), m_list.GetWidget());
    // No button is the default one, so Enter on the list is the dialog's OK.
    EXPECT_EQ(m_dlg.GetDefaultButton(), nullptr);
}

// On opening the list has the focus and its first row the focus mark: with
// full-row selection the mark spans the row, so every cell of the first row
// looks different from the same cell of an unmarked row.
TEST_F(PersonnelTest, FocusMarkOnOpeningSpansTheWholeFirstRow) {
    ASSERT_TRUE(ShowActive(m_dlg));
    QTableWidget* table = m_list.GetWidget();
    ASSERT_EQ(m_list.GetNextItem(-1, LVNI_FOCUSED), 0);
    const QImage image = table->viewport()->grab().toImage();
    for (int column = 0; column < table->columnCount(); ++column) {
        SCOPED_TRACE(column);
        const QRect marked =
            table->visualRect(table->model()->index(0, column)).intersected(image.rect());
        const QRect plain = table->visualRect(table->model()->index(2, column));
        // Along the top of the cell, clear of the text.
        int differing = 0;
        for (int x = marked.left(); x <= marked.right(); ++x)
            differing += image.pixel(x, marked.top() + 1) != image.pixel(x, plain.top() + 1);
        EXPECT_GT(differing, marked.width() / 2);
    }
}

TEST_F(PersonnelTest, DeletingTheSecondRowSelectsTheFirstWithTheFocusMark) {
    Select(1);
    Click(IDC_PERSONNEL_DELETE);
    std::vector<Row> expected = SampleRows();
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(RowsOf(m_list), expected);
    EXPECT_EQ(SelectedRows(m_list), std::vector<int>{0});
    EXPECT_EQ(m_list.GetItemState(0, LVIS_FOCUSED), LVIS_FOCUSED);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(PersonnelTest, DeletingTheFirstRowLeavesNoSelectionAndTheNextDeleteAsksForOne) {
    Select(0);
    Click(IDC_PERSONNEL_DELETE);
    std::vector<Row> expected = SampleRows();
    expected.erase(expected.begin());
    EXPECT_EQ(RowsOf(m_list), expected);
    EXPECT_TRUE(SelectedRows(m_list).empty());
    EXPECT_TRUE(m_boxes.empty());

    Click(IDC_PERSONNEL_DELETE);
    ASSERT_EQ(m_boxes.size(), 1u);
    ExpectNotice(m_boxes[0], QStringLiteral("请选择一项在删除!"));
    EXPECT_EQ(m_boxes[0].owner, m_dlg.GetWindow());
    EXPECT_EQ(RowsOf(m_list), expected);
}

TEST_F(PersonnelTest, DeletingFromTheLastRowUpwardEmptiesTheList) {
    // Each delete selects the row above, so repeated deletes walk up the list.
    Select(3);
    for (int remaining = 3; remaining >= 0; --remaining) {
        Click(IDC_PERSONNEL_DELETE);
        EXPECT_EQ(m_list.GetItemCount(), remaining);
        EXPECT_EQ(SelectedRows(m_list),
                  remaining > 0 ? std::vector<int>{remaining - 1} : std::vector<int>{});
    }
    EXPECT_TRUE(m_boxes.empty());
    Click(IDC_PERSONNEL_DELETE);
    ASSERT_EQ(m_boxes.size(), 1u);
    ExpectNotice(m_boxes[0], QStringLiteral("请选择一项在删除!"));
}

TEST_F(PersonnelTest, ButtonsWithoutActionChangeNothingAndTheWindowStaysOpen) {
    ASSERT_TRUE(ShowActive(m_dlg));
    Select(2);
    for (int id :
         {IDC_PERSONNEL_ADD, IDC_PERSONNEL_MODIFY, IDC_PERSONNEL_FIND, IDC_PERSONNEL_CLOSE}) {
        SCOPED_TRACE(id);
        Click(id);
        EXPECT_EQ(RowsOf(m_list), SampleRows());
        EXPECT_EQ(SelectedRows(m_list), std::vector<int>{2});
        EXPECT_FALSE(m_dlg.IsEnded());
        EXPECT_TRUE(m_dlg.GetWindow()->isVisible());
    }
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
}

// Runs the window modally the way the main window does; `during` runs inside
// the modal loop once the window is up and must end the run.
int RunModal(CPersonnelDlg& dlg, const std::function<void(CPersonnelDlg&)>& during) {
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(ShowActive(dlg));
        during(dlg);
    });
    return dlg.DoModal();
}

TEST_F(PersonnelTest, ClosingByEscapeOrEnterSavesNothingAndReopeningStartsFromTheSamples) {
    m_dlg.DestroyWindow();
    const auto pruneThen = [this](Qt::Key key) {
        return [this, key](CPersonnelDlg& dlg) {
            CListCtrl list(dlg.GetDlgItem(IDC_PERSONNEL_LIST));
            EXPECT_EQ(RowsOf(list), SampleRows());
            list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
            dlg.GotoDlgCtrl(list.GetWidget());
            QAbstractButton* remove =
                qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDC_PERSONNEL_DELETE));
            remove->click();
            EXPECT_EQ(list.GetItemCount(), 3);
            dlg.GotoDlgCtrl(list.GetWidget());
            QTest::keyClick(list.GetWidget(), key);
            if (!dlg.IsEnded())
                dlg.EndDialog(-2); // keeps a failing run from hanging the test
        };
    };
    // Escape is Cancel, Enter on the list (no button focused) is OK.
    EXPECT_EQ(RunModal(m_dlg, pruneThen(Qt::Key_Escape)), IDCANCEL);
    EXPECT_EQ(RunModal(m_dlg, pruneThen(Qt::Key_Return)), IDOK);
    {
        // The main window builds a new object for every opening.
        CPersonnelDlg fresh;
        EXPECT_EQ(RunModal(fresh, pruneThen(Qt::Key_Escape)), IDCANCEL);
    }
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
}
