#include "DialogTestSupport.h"

#include "platform/window/CDataExchange.h"
#include "platform/window/CExchangedText.h"
#include "platform/window/CMultiLineEdit.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <random>

namespace {

// What the receive box gets: every byte as "XX ".
QString HexEcho(int bytes, unsigned seed = 1) {
    std::mt19937 random(seed);
    QString text;
    for (int i = 0; i < bytes; ++i)
        text += QString::asprintf("%02X ", static_cast<unsigned>(random() & 0xFF));
    return text;
}

// A wrapping box of the receive box's size, shown so it has its real width.
struct Box {
    QWidget window;
    CMultiLineEdit* edit = new CMultiLineEdit(&window);

    Box() {
        edit->setGeometry(0, 0, 345, 156);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        window.resize(400, 200);
        window.show();
    }
    QPlainTextEdit& Plain() const { return *edit; }
};

// Qt lays each block out in one line: the display breaks match the width.
void ExpectRowsFit(const CMultiLineEdit& edit) {
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        if (layout->lineCount() == 0)
            const_cast<CMultiLineEdit&>(edit).document()->documentLayout()->blockBoundingRect(
                block);
        EXPECT_LE(block.layout()->lineCount(), 1)
            << "block " << block.blockNumber() << ": " << block.text().toStdString();
    }
}

} // namespace

TEST(MultiLineEdit, TextIsWhatAPlainTextEditWouldGiveWhateverTheRows) {
    const QString hex = HexEcho(2000);
    const QString cases[] = {
        QString(),
        QStringLiteral("short"),
        hex,
        QStringLiteral("a\r\nb\rc\nd\n"),
        QStringLiteral("x") + QChar(QChar::LineSeparator) + "y" + QChar(QChar::Nbsp) + "z",
        QString(3000, QLatin1Char('W')), // no blank to break at
        hex.left(400) + "\n\n" + QStringLiteral("中文字符").repeated(100) + "\t" + hex.left(90),
    };
    Box box;
    QPlainTextEdit plain;
    for (const QString& text : cases) {
        box.edit->SetText(text);
        plain.setPlainText(text);
        EXPECT_EQ(box.edit->Text(), plain.toPlainText()) << text.left(40).toStdString();
        EXPECT_EQ(box.edit->TextLength(), plain.toPlainText().size());
    }
    // The long unbroken echo is kept as rows, each of which Qt lays out in one line.
    box.edit->SetText(hex);
    EXPECT_GT(box.edit->document()->blockCount(), 50);
    ExpectRowsFit(*box.edit);
    EXPECT_EQ(box.edit->Text(), hex);
}

TEST(MultiLineEdit, AppendingInPiecesGivesTheRowsOfSettingTheWhole) {
    Box appended;
    Box whole;
    std::mt19937 random(3);
    const QString text = HexEcho(3000) + "tail without blanks" + QString(200, QLatin1Char('q'));
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype piece = std::min<qsizetype>(1 + random() % 400, text.size() - at);
        appended.edit->AppendText(QStringView(text).sliced(at, piece));
        at += piece;
    }
    whole.edit->SetText(text);
    EXPECT_EQ(appended.edit->Text(), text);
    // The same display breaks as laying the whole text out at once.
    EXPECT_EQ(appended.Plain().toPlainText(), whole.Plain().toPlainText());
    ExpectRowsFit(*appended.edit);
    // Shown from the first line, cursor at the start, after every append.
    EXPECT_EQ(appended.edit->verticalScrollBar()->value(), 0);
    EXPECT_EQ(appended.edit->textCursor().position(), 0);
}

TEST(MultiLineEdit, CopiesAndPastesTheTextWithoutDisplayBreaks) {
    Box box;
    const QString text = HexEcho(600) + "\n" + HexEcho(50, 2);
    box.edit->SetText(text);
    box.edit->selectAll();
    box.edit->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    // A selection that spans display breaks and the one real line break.
    const int from = 100;
    const int to = static_cast<int>(text.size()) - 20;
    QTextCursor cursor = box.edit->textCursor();
    cursor.setPosition(box.edit->PositionOfOffset(from));
    cursor.setPosition(box.edit->PositionOfOffset(to), QTextCursor::KeepAnchor);
    box.edit->setTextCursor(cursor);
    box.edit->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text.mid(from, to - from));

    // A million characters pasted go in as rows, not as one paragraph Qt
    // would lay out whole on every change, and land where the cursor was.
    const QString pasted = HexEcho(333334).left(1000000);
    box.edit->SetText(QStringLiteral("ab"));
    cursor = box.edit->textCursor();
    cursor.setPosition(1);
    box.edit->setTextCursor(cursor);
    QApplication::clipboard()->setText(pasted);
    box.edit->paste();
    EXPECT_EQ(box.edit->Text(), "a" + pasted + "b");
    EXPECT_EQ(box.edit->OffsetOfPosition(box.edit->textCursor().position()), 1 + pasted.size());
    int longest = 0;
    for (QTextBlock b = box.edit->document()->begin(); b.isValid(); b = b.next())
        longest = std::max(longest, b.length());
    EXPECT_LT(longest, 200);
}

TEST(MultiLineEdit, CountsChangesOfTheTextButNotOfTheWidth) {
    Box box;
    const QString text = HexEcho(500);
    box.edit->SetText(text);
    const quint64 shown = box.edit->ChangeCount();
    const int rows = box.edit->document()->blockCount();

    box.edit->setGeometry(0, 0, 200, 156); // narrower: more rows, same text
    EXPECT_GT(box.edit->document()->blockCount(), rows);
    EXPECT_EQ(box.edit->Text(), text);
    EXPECT_EQ(box.edit->ChangeCount(), shown);
    ExpectRowsFit(*box.edit);

    box.edit->setFocus();
    QTest::keyClick(box.edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(box.edit, "ok");
    EXPECT_GT(box.edit->ChangeCount(), shown);
    EXPECT_EQ(box.edit->Text(), text + "ok");
}

TEST(MultiLineEdit, AccessibilitySeesAndSetsTheText) {
    Box box;
    const QString text = HexEcho(400);
    box.edit->SetText(text);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box.edit);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible->text(QAccessible::Value), text);
    QAccessibleTextInterface* readable = accessible->textInterface();
    ASSERT_NE(readable, nullptr);
    EXPECT_EQ(readable->characterCount(), text.size());
    EXPECT_EQ(readable->text(0, readable->characterCount()), text);
    EXPECT_EQ(readable->text(150, 300), text.mid(150, 150));

    readable->setSelection(0, 10, 200);
    int start = 0;
    int end = 0;
    readable->selection(0, &start, &end);
    EXPECT_EQ(start, 10);
    EXPECT_EQ(end, 200);

    QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    const quint64 before = box.edit->ChangeCount();
    editable->insertText(180, QStringLiteral("<here>"));
    EXPECT_EQ(box.edit->Text(), text.left(180) + "<here>" + text.mid(180));
    editable->deleteText(180, 186);
    EXPECT_EQ(box.edit->Text(), text);
    accessible->setText(QAccessible::Value, QStringLiteral("new text"));
    EXPECT_EQ(box.edit->Text(), "new text");
    EXPECT_GT(box.edit->ChangeCount(), before);
}

namespace {
class CGrowingTextDialog : public CDialog {
public:
    CGrowingTextDialog() : CDialog(TestTemplate()) {}
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, ID_NOTES, m_strNotes); }
    CExchangedText m_strNotes;
};
} // namespace

TEST(MultiLineEdit, ExchangeReadsAnUnchangedBoxAsShownAndShowsOnlyWhatGrew) {
    CGrowingTextDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow();
    auto* box = qobject_cast<CMultiLineEdit*>(dialog.GetDlgItem(ID_NOTES));
    ASSERT_NE(box, nullptr);

    dialog.m_strNotes += HexEcho(300);
    dialog.UpdateData(false);
    EXPECT_EQ(box->Text(), dialog.m_strNotes.Str());

    // Grown and shown: the box gets only the new part, and holds the whole.
    const quint64 before = box->ChangeCount();
    dialog.m_strNotes += QStringLiteral("0A ");
    dialog.UpdateData(false);
    EXPECT_EQ(box->Text(), dialog.m_strNotes.Str());
    EXPECT_EQ(box->ChangeCount(), before + 1);

    // Grown but not shown, then read: the field is what the box holds.
    const QString shown = dialog.m_strNotes.Str();
    dialog.m_strNotes += QStringLiteral("FF ");
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.m_strNotes.Str(), shown);

    // The operator's edit is read, and what grows after it is shown after it.
    box->selectAll();
    QTest::keyClicks(box, "typed ");
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.m_strNotes.Str(), "typed ");
    dialog.m_strNotes += QStringLiteral("01 ");
    dialog.UpdateData(false);
    EXPECT_EQ(box->Text(), "typed 01 ");

    // Cleared: shown as a whole again.
    dialog.m_strNotes.clear();
    dialog.m_strNotes += QStringLiteral("02 ");
    dialog.UpdateData(false);
    EXPECT_EQ(box->Text(), "02 ");
}

namespace {
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};
} // namespace

TEST(MultiLineEdit, ALineEditWithAMillionCharactersStopsRepaintingItsCaret) {
    CDialog dialog(TestTemplate());
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow();
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(ID_NUMBER_A));
    ASSERT_NE(edit, nullptr);
    dialog.GotoDlgCtrl(edit);
    QApplication::setActiveWindow(edit->window());
    PaintCounter counter;
    edit->installEventFilter(&counter);
    auto paintsOver = [&](int ms) {
        QTest::qWait(50);
        counter.paints = 0;
        QTest::qWait(ms);
        return counter.paints;
    };
    if (QApplication::cursorFlashTime() < 2)
        GTEST_SKIP() << "this platform does not blink the caret";
    // A faster blink than the platform's, so each look takes less.
    const int platformFlash = QGuiApplication::styleHints()->cursorFlashTime();
    const int flash = 200;
    QGuiApplication::styleHints()->setCursorFlashTime(flash);
    const auto restore = qScopeGuard(
        [platformFlash] { QGuiApplication::styleHints()->setCursorFlashTime(platformFlash); });
    edit->setText(QStringLiteral("12"));
    EXPECT_GT(paintsOver(flash), 0); // a short text blinks as usual
    edit->setText(QString(1000000, QLatin1Char('7')));
    EXPECT_EQ(paintsOver(flash), 0);
}
