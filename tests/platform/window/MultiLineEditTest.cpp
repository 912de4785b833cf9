/*
 * Drives a CMultiLineEdit with keys, mouse, input method, drops, clipboard, accessibility and
 * dialog exchange, and checks its text, rows, caret, selection and view. The content is mostly
 * random bytes from fixed seeds echoed as "XX ", so byte k stands at offsets 3k to 3k+2 and
 * expected text can be worked out in a plain QString. Bytes go in through CTextRuns and a shared
 * glyph table, and the expected text is formatted separately. Row checks compare a box built in
 * pieces or by edits with one that laid out the whole text, which needs both boxes equally wide.
 * Further tests cover a long QLineEdit's caret painting and CTextRuns itself.
 */
#include "DialogTestSupport.h"

#include "platform/window/CDataExchange.h"
#include "platform/window/CExchangedText.h"
#include "platform/window/CMultiLineEdit.h"
#include "tests/support/AllocationCount.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleHints>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace {

// What the receive box gets: every byte as "XX ".
QString HexEcho(int bytes, unsigned seed = 1) {
    // A fixed seed gives the same text on each run. One draw makes one byte, so HexEcho(n, s) is
    // the same text as EchoOf(RandomBytes(n, s)), 3n characters long.
    std::mt19937 random(seed);
    QString text;
    for (int i = 0; i < bytes; ++i)
        text += QString::asprintf("%02X ", static_cast<unsigned>(random() & 0xFF));
    return text;
}

// A wrapping box of the receive box's size, shown so it has its real width.
struct Box {
    // The window has to be declared before the box, whose initialiser passes it as parent. The
    // parent deletes the box, so nothing here does.
    QWidget window;
    CMultiLineEdit* edit = new CMultiLineEdit(&window);

    // The scroll bar is kept on so that the text width does not change when the rows outgrow the
    // view. Two boxes then have the same width whatever they hold, and their rows can be compared.
    Box() {
        edit->setGeometry(0, 0, 345, 156);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        window.resize(400, 200);
        window.show();
    }
};

// Built on the first call and kept until the program ends, so runs made with it in one test or
// helper can be used after that scope is left. The buffer holds two digits, a blank and the
// terminating zero: byte 10 gives "0A ".
const CByteGlyphs& Echo() {
    static const CByteGlyphs glyphs([](std::uint8_t b) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X ", b);
        return std::string(text);
    });
    return glyphs;
}

// Keeps the low eight bits of each draw. The same count and seed give the same bytes again, so a
// test can rebuild the expected text without keeping the first copy.
std::vector<std::uint8_t> RandomBytes(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(static_cast<size_t>(count));
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// The expected text for bytes appended with Echo(). The format must stay the same as the one
// there, or every comparison between the two fails.
QString EchoOf(const std::vector<std::uint8_t>& bytes) {
    QString text;
    for (const std::uint8_t b : bytes)
        text += QString::asprintf("%02X ", b);
    return text;
}

// Where every row starts.
std::vector<qsizetype> Rows(const CMultiLineEdit& edit) {
    // Equal lists mean equal line breaking, provided both boxes have the same width and font.
    std::vector<qsizetype> rows;
    for (qsizetype r = 0; r < edit.RowCount(); ++r)
        rows.push_back(edit.RowStart(r));
    return rows;
}

// Every row but a line's last is full: it fits the width, and the next row's
// first word would not have fitted after it.
void ExpectRowsFit(const CMultiLineEdit& edit) {
    // The text area ends 4 px inside the viewport, so a caret after a row's last word may stand
    // there but no further right.
    const int right = edit.viewport()->width() - 4;
    const QString text = edit.Text();
    for (qsizetype r = 0; r < edit.RowCount(); ++r) {
        const qsizetype start = edit.RowStart(r);
        qsizetype end = start + edit.RowLength(r);
        // Blanks at a row's end may hang over the margin, so the caret is measured after the last
        // character that is not a blank. The lower bound stops the loop in an empty row or one of
        // blanks alone.
        while (end > start && text[end - 1] == u' ')
            --end;
        EXPECT_LE(edit.CursorRect(end).x(), right) << "row " << r;
    }
}

// Text typed as a keyboard layout delivers it, Chinese included.
void Type(QWidget* target, const QString& text) {
    // No real key is named, so it is the event's text that has to be inserted. sendEvent returns
    // after the event is handled, so the result can be checked at once.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

// Sends a single mouse event, so a whole click takes a press and a release. `buttons` is what is
// held down after the event: the left button for a press or a drag, none for a release. The
// position is in the target's own coordinates.
void Click(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

} // namespace

// QPlainTextEdit is the reference for how line ends and special blanks read back: "a\r\nb\rc\nd\n"
// becomes "a\nb\nc\nd\n", and the line separator and the no-break space become "\n" and a plain
// blank. Rows made by wrapping must add nothing to the text.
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
    // One box takes all the cases in turn, so each text also has to replace the one before it
    // completely.
    Box box;
    QPlainTextEdit plain;
    for (const QString& text : cases) {
        box.edit->SetText(text);
        plain.setPlainText(text);
        EXPECT_EQ(box.edit->Text(), plain.toPlainText()) << text.left(40).toStdString();
        EXPECT_EQ(box.edit->TextLength(), plain.toPlainText().size());
        ExpectRowsFit(*box.edit);
    }
    box.edit->SetText(hex);
    // 2000 bytes are 6000 characters, so more than 50 rows means fewer than 120 characters a row
    // on average: the text really was wrapped.
    EXPECT_GT(box.edit->RowCount(), 50);
    EXPECT_EQ(box.edit->Text(), hex);
}

// The same content reaches three boxes by different ways: characters in pieces, bytes in pieces,
// and everything at once. An append has to carry on the last, perhaps unfinished row; starting a
// new one would give other row starts than the whole text does.
TEST(MultiLineEdit, AppendingInPiecesGivesTheRowsOfSettingTheWhole) {
    Box appended;
    Box whole;
    Box bytes;
    std::mt19937 random(3);
    const std::vector<std::uint8_t> received = RandomBytes(3000, 5);
    // The tail ends in a word of 206 characters, so the rows after the bytes also need breaks
    // inside a word.
    const QString tail = "tail without blanks" + QString(200, QLatin1Char('q'));
    const QString text = EchoOf(received) + tail;
    for (qsizetype at = 0; at < text.size();) {
        // Pieces of 1 to 400 characters, cut off at the end of the text. Many cuts fall inside a
        // byte's three characters, so a row may end in half a word that the next piece completes.
        const qsizetype piece = std::min<qsizetype>(1 + random() % 400, text.size() - at);
        appended.edit->AppendText(QStringView(text).sliced(at, piece));
        at += piece;
    }
    // The same bytes appended as bytes, in pieces, then the text.
    for (size_t at = 0; at < received.size();) {
        // Pieces of 1 to 115 bytes, which is up to 345 characters; here a cut falls between whole
        // echoes.
        const size_t piece = std::min<size_t>(1 + random() % 115, received.size() - at);
        CTextRuns more;
        more.AppendBytes(std::span(received).subspan(at, piece), Echo());
        bytes.edit->Append(more);
        at += piece;
    }
    bytes.edit->AppendText(tail);
    whole.edit->SetText(text);
    EXPECT_EQ(appended.edit->Text(), text);
    EXPECT_EQ(bytes.edit->Text(), text);
    // The same rows as laying the whole text out at once.
    EXPECT_EQ(Rows(*appended.edit), Rows(*whole.edit));
    EXPECT_EQ(Rows(*bytes.edit), Rows(*whole.edit));
    ExpectRowsFit(*bytes.edit);
    // Shown from the first line, cursor at the start, after every append.
    EXPECT_EQ(bytes.edit->verticalScrollBar()->value(), 0);
    EXPECT_EQ(bytes.edit->CursorPosition(), 0);
    // The scroll bar spans the rows below the first view.
    const QScrollBar* bar = bytes.edit->verticalScrollBar();
    // The bar counts in rows, not pixels. With 200 rows and a page of 10 its maximum would be 190,
    // which puts the last row in the last page.
    EXPECT_EQ(bar->maximum() + bar->pageStep(), bytes.edit->RowCount());
}

TEST(MultiLineEdit, AnEditAmongReceivedBytesSplitsThemAndIsWhatIsRead) {
    Box box;
    const std::vector<std::uint8_t> received = RandomBytes(400, 9);
    const QString echo = EchoOf(received);
    CTextRuns runs;
    runs.AppendBytes(received, Echo());
    box.edit->SetContent(runs);
    box.edit->setFocus();

    // The range from `from` to `to` is replaced by `typed`; equal ends insert. An empty `typed`
    // stands for pressing Delete on the selection.
    struct Case {
        const char* what;
        qsizetype from, to;
        QString typed;
    };
    // Offset 301 lies between the two digits of byte 100, whose echo is 300 to 302. The range 40
    // to 700 cuts into the echoes of bytes 13 and 233, and 3 to 6 is exactly that of byte 1.
    // Together they cover cuts inside a glyph and on its edges.
    const Case cases[] = {
        {"inside one byte's echo", 301, 301, "x"},
        {"across rows", 40, 700, "中文"},
        {"at the end", echo.size(), echo.size(), "end"},
        {"a whole echo away", 3, 6, ""},
    };
    for (const Case& c : cases) {
        // Each case starts from the same runs again. An edit that reached back into them would
        // spoil the text the next case expects.
        box.edit->SetContent(runs);
        QString expected = echo;
        expected.replace(c.from, c.to - c.from, c.typed);
        box.edit->SetSelection(c.from, c.to);
        if (c.typed.isEmpty())
            QTest::keyClick(box.edit, Qt::Key_Delete);
        else
            Type(box.edit, c.typed);
        EXPECT_EQ(box.edit->Text(), expected) << c.what;
        // The caret stands behind what was typed, or where the removed range began: deleting 3 to
        // 6 leaves it at 3.
        EXPECT_EQ(box.edit->CursorPosition(), c.from + c.typed.size()) << c.what;
        ExpectRowsFit(*box.edit);
    }
    // Select all and delete: empty, one empty row.
    QTest::keyClick(box.edit, Qt::Key_A, Qt::ControlModifier);
    // Backspace takes the whole selection away. An empty box still has one row, since the caret
    // needs a row to stand on.
    QTest::keyClick(box.edit, Qt::Key_Backspace);
    EXPECT_EQ(box.edit->Text(), "");
    EXPECT_EQ(box.edit->RowCount(), 1);
}

TEST(MultiLineEdit, CaretAndSelectionByKeyboardAndPointer) {
    Box box;
    const QString text = HexEcho(200) + "\nsecond line";
    box.edit->SetText(text);
    box.edit->setFocus();
    // Setting the text put the caret at 0, so two steps with Shift select the offsets 0 to 2.
    QTest::keyClick(box.edit, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(box.edit, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(box.edit->SelectionStart(), 0);
    EXPECT_EQ(box.edit->SelectionEnd(), 2);
    // An arrow without Shift drops the selection and moves the caret alone.
    QTest::keyClick(box.edit, Qt::Key_Down);
    EXPECT_EQ(box.edit->RowOfOffset(box.edit->CursorPosition()), 1);
    QTest::keyClick(box.edit, Qt::Key_End);
    EXPECT_EQ(box.edit->CursorPosition(), box.edit->RowStart(1) + box.edit->RowLength(1));
    QTest::keyClick(box.edit, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(box.edit->CursorPosition(), text.size());
    // The view follows the caret, and the next change shows from the start.
    EXPECT_GT(box.edit->verticalScrollBar()->value(), 0);

    // Pressing at a character and dragging to another selects between them.
    QWidget* view = box.edit->viewport();
    // Ctrl+End has scrolled the view. CursorRect gives view coordinates, so the rows to be pointed
    // at must be back in view before the two points are worked out.
    box.edit->verticalScrollBar()->setValue(0);
    // One pixel right of the caret's middle keeps the point clearly on the side of offset 3, so
    // rounding does not make it the character before.
    const QPoint from = box.edit->CursorRect(3).center() + QPoint(1, 0);
    const QPoint to = box.edit->CursorRect(box.edit->RowStart(2) + 5).center() + QPoint(1, 0);
    // The events go to the viewport, where a scroll area gets its mouse input. The release comes
    // with no button held, which ends the drag.
    Click(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    Click(view, QEvent::MouseMove, to, Qt::LeftButton);
    Click(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_EQ(box.edit->SelectionStart(), 3);
    const qsizetype end = box.edit->RowStart(2) + 5;
    EXPECT_EQ(box.edit->SelectionEnd(), end);
    box.edit->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text.mid(3, end - 3));
    // Cutting takes out exactly the dragged range, so what is left is the text before offset 3 and
    // the text from `end` on.
    QTest::keyClick(box.edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(box.edit->Text(), text.left(3) + text.mid(end));
}

TEST(MultiLineEdit, TypesChineseThroughAnInputMethod) {
    Box box;
    box.edit->SetText(QStringLiteral("68 04 "));
    box.edit->setFocus();
    box.edit->SetCursorPosition(3);
    // The five letters are preedit text: the caret is still reported at 3, not 8, and the
    // surrounding text leaves them out. An input method that was told otherwise would count its
    // own letters as part of the text.
    QInputMethodEvent preedit(QStringLiteral("zhong"), {});
    QApplication::sendEvent(box.edit, &preedit);
    // Composing shows at the caret but is not yet text.
    EXPECT_EQ(box.edit->Text(), "68 04 ");
    EXPECT_EQ(box.edit->inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
    EXPECT_EQ(box.edit->inputMethodQuery(Qt::ImSurroundingText).toString(), "68 04 ");
    // An event with a commit string and no preedit ends the composing: the letters vanish, the one
    // character goes in at offset 3 and the caret moves to 4.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中"));
    QApplication::sendEvent(box.edit, &commit);
    EXPECT_EQ(box.edit->Text(), QStringLiteral("68 中04 "));
    EXPECT_EQ(box.edit->CursorPosition(), 4);
    EXPECT_TRUE(box.edit->inputMethodQuery(Qt::ImEnabled).toBool());
    EXPECT_TRUE(box.edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().isValid());
}

TEST(MultiLineEdit, DroppedTextGoesWhereItFalls) {
    Box box;
    box.edit->SetText(QStringLiteral("AA BB CC "));
    QMimeData data;
    data.setText(QStringLiteral("dropped "));
    // Just inside the caret's place before "BB". The caret itself is still at 0, so a drop that
    // went to the caret would give "dropped AA" and be noticed.
    const QPoint at = box.edit->CursorRect(3).topLeft() + QPoint(1, 2);
    // A drag has to be accepted on entering before a drop can follow, so both events are sent in
    // that order. They refer to the same data object, which lives until the test ends.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.edit->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.edit->viewport(), &drop);
    EXPECT_EQ(box.edit->Text(), QStringLiteral("AA dropped BB CC "));
}

TEST(MultiLineEdit, PaintsTheRowsInViewWithTheSelection) {
    Box box;
    // 6000 characters are far more than the view holds, so with everything selected the highlight
    // should fill its rows.
    box.edit->SetText(HexEcho(2000));
    box.edit->selectAll();
    const QImage image = box.edit->viewport()->grab().toImage();
    const QColor base = box.edit->palette().color(QPalette::Base);
    const QColor highlight = box.edit->palette().color(QPalette::Highlight);
    int highlighted = 0;
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each pixel is highlight, base or something else, and something else counts as ink.
            // Both are needed: the highlight alone would also pass with no text drawn on it.
            highlighted += c == highlight;
            ink += c != highlight && c != base;
        }
    EXPECT_GT(highlighted, image.width() * image.height() / 3);
    EXPECT_GT(ink, 100);
}

TEST(MultiLineEdit, CopiesAndPastesTheText) {
    Box box;
    // 1800 characters, a line break and 150 more make 1951. The later selection from 100 to 1931
    // therefore crosses the break at 1800, while the breaks made by wrapping must not appear in
    // the copy.
    const QString text = HexEcho(600) + "\n" + HexEcho(50, 2);
    box.edit->SetText(text);
    box.edit->selectAll();
    box.edit->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    // A selection that spans rows and the one real line break.
    const int from = 100;
    const int to = static_cast<int>(text.size()) - 20;
    box.edit->SetSelection(from, to);
    box.edit->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text.mid(from, to - from));

    // A million characters pasted land where the cursor was, in rows.
    const QString pasted = HexEcho(333334).left(1000000);
    box.edit->SetText(QStringLiteral("ab"));
    box.edit->SetCursorPosition(1);
    QApplication::clipboard()->setText(pasted);
    box.edit->paste();
    EXPECT_EQ(box.edit->Text(), "a" + pasted + "b");
    EXPECT_EQ(box.edit->CursorPosition(), 1 + pasted.size());
    // More than 10000 rows means fewer than about 100 characters a row: the pasted text was
    // wrapped, not left as one long row.
    EXPECT_GT(box.edit->RowCount(), 10000);
}

TEST(MultiLineEdit, CountsChangesOfTheTextButNotOfTheWidth) {
    Box box;
    const QString text = HexEcho(500);
    box.edit->SetText(text);
    // The count tells whether the text may have changed since it was last looked at. Wrapping anew
    // at another width must leave it alone, or a mere resize would pass for an edit.
    const quint64 shown = box.edit->ChangeCount();
    const qsizetype rows = box.edit->RowCount();

    // The box is visible, so the resize reaches it before this call returns and the new rows can
    // be read right away.
    box.edit->setGeometry(0, 0, 200, 156); // narrower: more rows, same text
    EXPECT_GT(box.edit->RowCount(), rows);
    EXPECT_EQ(box.edit->Text(), text);
    EXPECT_EQ(box.edit->ChangeCount(), shown);
    ExpectRowsFit(*box.edit);

    box.edit->setFocus();
    QTest::keyClick(box.edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(box.edit, "ok");
    // Asks just for a higher count, leaving open how many changes two typed characters make.
    EXPECT_GT(box.edit->ChangeCount(), shown);
    EXPECT_EQ(box.edit->Text(), text + "ok");
}

TEST(MultiLineEdit, AccessibilitySeesAndSetsTheText) {
    Box box;
    const QString text = HexEcho(400);
    box.edit->SetText(text);
    box.edit->setAccessibleName(QStringLiteral("接收区"));
    // Qt keeps and frees this interface, so the test must not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box.edit);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("接收区"));
    EXPECT_EQ(accessible->text(QAccessible::Value), text);
    QAccessibleTextInterface* readable = accessible->textInterface();
    ASSERT_NE(readable, nullptr);
    EXPECT_EQ(readable->characterCount(), text.size());
    EXPECT_EQ(readable->text(0, readable->characterCount()), text);
    // The end offset is not included: 150 to 300 is 150 characters, whereas mid() takes a length.
    EXPECT_EQ(readable->text(150, 300), text.mid(150, 150));

    readable->setSelection(0, 10, 200);
    int start = 0;
    int end = 0;
    readable->selection(0, &start, &end);
    EXPECT_EQ(start, 10);
    EXPECT_EQ(end, 200);
    readable->setCursorPosition(42);
    EXPECT_EQ(readable->cursorPosition(), 42);
    EXPECT_EQ(box.edit->CursorPosition(), 42);

    QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    const quint64 before = box.edit->ChangeCount();
    // Offset 180 is where byte 60 begins. The inserted text is six characters long, so deleting
    // 180 to 186 brings the earlier text back exactly.
    editable->insertText(180, QStringLiteral("<here>"));
    EXPECT_EQ(box.edit->Text(), text.left(180) + "<here>" + text.mid(180));
    editable->deleteText(180, 186);
    EXPECT_EQ(box.edit->Text(), text);
    // Setting the value replaces the whole text. These edits must raise the change count as typing
    // does, since whoever watches it cannot tell where an edit came from.
    accessible->setText(QAccessible::Value, QStringLiteral("new text"));
    EXPECT_EQ(box.edit->Text(), "new text");
    EXPECT_GT(box.edit->ChangeCount(), before);
}

namespace {
// One DDX_Text line serves both directions: UpdateData(true) reads the box into the field and
// UpdateData(false) shows the field in the box. The field is a CExchangedText, so text can be
// added to it between exchanges and the next showing can pass on just the growth.
class CGrowingTextDialog : public CDialog {
public:
    CGrowingTextDialog() : CDialog(TestTemplate()) {}
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, ID_NOTES, m_strNotes); }
    CExchangedText m_strNotes;
};
} // namespace

// The steps build on each other: each starts from what the box and the field held after the one
// before, so their order matters.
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
    // The first key replaces the selected text and the rest follow it. After the read the field
    // and the box agree on "typed ", which is what the next growth has to be measured from.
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
// Counts the paint events of the object it is installed on. It returns false for every event, so
// the widget still gets them and paints as usual.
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
    edit->window()->activateWindow();
    // A line edit blinks its caret while it has the focus in an active window. Without this wait a
    // count of zero could simply mean that the window was not active yet.
    ASSERT_TRUE(QTest::qWaitForWindowActive(edit->window()));
    PaintCounter counter;
    edit->installEventFilter(&counter);
    // The first 50 ms let the paints caused by setting the text pass. The count starts from zero
    // after them, so what remains comes from the caret.
    auto paintsOver = [&](int ms) {
        QTest::qWait(50);
        counter.paints = 0;
        QTest::qWait(ms);
        return counter.paints;
    };
    // Asked before the flash time is changed below, since afterwards it would give the test's own
    // value.
    if (QApplication::cursorFlashTime() < 2)
        GTEST_SKIP() << "this platform does not blink the caret";
    // A faster blink than the platform's, so each look takes less.
    const int platformFlash = QGuiApplication::styleHints()->cursorFlashTime();
    // A flash is the caret shown and hidden once, here about 100 ms each. Watching for one whole
    // flash therefore sees the caret change at least once if it blinks.
    const int flash = 200;
    QGuiApplication::styleHints()->setCursorFlashTime(flash);
    // The flash time belongs to the whole application, so it is put back on every way out of the
    // test, a failed assertion included. The old value is captured by copy.
    const auto restore = qScopeGuard(
        [platformFlash] { QGuiApplication::styleHints()->setCursorFlashTime(platformFlash); });
    edit->setText(QStringLiteral("12"));
    EXPECT_GT(paintsOver(flash), 0); // a short text blinks as usual
    edit->setText(QString(1000000, QLatin1Char('7')));
    EXPECT_EQ(paintsOver(flash), 0);
}

namespace {
// A box holding received bytes, as the receive box does, with its caret at
// the start and the focus.
struct ReceivedBox : Box {
    // 3000 bytes give 9000 characters, many views of rows, so paging and scrolling have room in
    // the tests below. SetContent leaves the caret and the view at the start.
    explicit ReceivedBox(int bytes = 3000) {
        CTextRuns runs;
        runs.AppendBytes(RandomBytes(bytes, 11), Echo());
        edit->SetContent(runs);
        edit->setFocus();
    }
    QWidget* View() const { return edit->viewport(); }
    int Line() const { return edit->CursorRect(0).height(); }
    // A point on a row of the view, `x` pixels in.
    QPoint On(qsizetype viewRow, int x = 40) const {
        // Rows are counted from the first one in view, so after scrolling the same argument points
        // at other text. Half a line is added to hit the middle of the row, away from its
        // neighbours.
        return QPoint(x, edit->CursorRect(edit->RowStart(edit->FirstVisibleRow() + viewRow)).y() +
                             Line() / 2);
    }
    qsizetype SelectedRows() const {
        // Counts the row steps between the two ends, so a selection inside one row gives 0.
        return edit->RowOfOffset(edit->SelectionEnd()) - edit->RowOfOffset(edit->SelectionStart());
    }
    // Where a row was wrapped, this offset is also the next row's start. A test that cares which
    // of the two rows the caret is on has to ask CaretRow() as well.
    qsizetype RowEnd(qsizetype row) const { return edit->RowStart(row) + edit->RowLength(row); }
    // Ends with the button still held, so a caller can go on with a drag that selects by words. A
    // caller that wants the click finished must send the release itself.
    void DoubleClick(QPoint at) {
        Click(View(), QEvent::MouseButtonPress, at, Qt::LeftButton);
        Click(View(), QEvent::MouseButtonRelease, at, Qt::NoButton);
        Click(View(), QEvent::MouseButtonPress, at, Qt::LeftButton);
        Click(View(), QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    }
    // The rows wholly in view at the top.
    qsizetype WholeRows() const { return (View()->height() - 4) / Line(); }
    qsizetype FirstCutRow() const {
        // Looks for the first row that reaches below the view. bottom() is a row's last pixel, so
        // a row that ends exactly on the view's last pixel still counts as whole. If all the
        // remaining rows fit, the result is RowCount().
        qsizetype row = edit->FirstVisibleRow();
        while (row < edit->RowCount() &&
               edit->CursorRect(edit->RowStart(row)).bottom() < View()->height())
            ++row;
        return row;
    }
};

// A highlighted pixel's rightmost column on a row of the view.
int HighlightRight(CMultiLineEdit* edit, int y) {
    // Scans one line of pixels, and gives -1 if none is highlighted. That would satisfy an upper
    // limit, so a caller needs a lower limit too.
    const QImage image = edit->viewport()->grab().toImage();
    const QColor highlight = edit->palette().color(QPalette::Highlight);
    int right = -1;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == highlight)
            right = x;
    return right;
}
} // namespace

// What an operator does with any text box, each case from the top of a box of
// received bytes.
TEST(MultiLineEdit, KeysAndMouseAsInAnyTextBox) {
    // Each check gets a fresh box with the focus, the caret at 0 and the first row on top, and
    // works it through the events a user would cause.
    struct Case {
        const char* what;
        std::function<void(ReceivedBox&)> check;
    };
    const Case cases[] = {
        {"End puts the caret at the end of its own row, again and again",
         [](ReceivedBox& b) {
             QTest::keyClick(b.edit, Qt::Key_End);
             EXPECT_EQ(b.edit->CursorPosition(), b.RowEnd(0));
             // The caret's offset is where row 1 starts as well, so the box has to remember that
             // it belongs to row 0. Otherwise it would be drawn at the left of row 1, and a second
             // End would run on to the end of that row.
             EXPECT_EQ(b.edit->CaretRow(), 0);
             EXPECT_EQ(b.edit->CaretRect().y(), b.edit->CursorRect(0).y());
             EXPECT_GT(b.edit->CaretRect().x(), b.edit->CursorRect(b.RowEnd(0) - 1).x());
             QTest::keyClick(b.edit, Qt::Key_End);
             EXPECT_EQ(b.edit->CaretRow(), 0);
             QTest::keyClick(b.edit, Qt::Key_Home, Qt::ShiftModifier);
             EXPECT_EQ(b.edit->SelectionStart(), 0);
             EXPECT_EQ(b.edit->SelectionEnd(), b.RowEnd(0));
             // Down from there goes to the next row's end, not two rows down.
             QTest::keyClick(b.edit, Qt::Key_End);
             QTest::keyClick(b.edit, Qt::Key_Down);
             EXPECT_EQ(b.edit->CaretRow(), 1);
         }},
        {"a click right of a row's last character puts the caret at its end",
         [](ReceivedBox& b) {
             // Two pixels from the edge lies inside the 4 px margin, to the right of any character
             // of the row.
             const QPoint past(b.View()->width() - 2, b.On(2).y());
             Click(b.View(), QEvent::MouseButtonPress, past, Qt::LeftButton);
             Click(b.View(), QEvent::MouseButtonRelease, past, Qt::NoButton);
             EXPECT_EQ(b.edit->CursorPosition(), b.RowEnd(2));
             EXPECT_EQ(b.edit->CaretRow(), 2);
         }},
        {"PageDown and PageUp move the view by its whole rows, the caret with it",
         [](ReceivedBox& b) {
             // Starts the caret on row 1, so that its place in the view can be told apart from the
             // top row.
             QTest::keyClick(b.edit, Qt::Key_Down);
             std::vector<qsizetype> tops;
             for (int i = 1; i <= 3; ++i) {
                 // The new first row is the first that was not wholly shown.
                 const qsizetype cut = b.FirstCutRow();
                 QTest::keyClick(b.edit, Qt::Key_PageDown);
                 EXPECT_EQ(b.edit->FirstVisibleRow(), cut) << i;
                 tops.push_back(cut);
             }
             EXPECT_GE(tops[0], b.WholeRows());
             // The caret keeps its place in the view: its row's top is no
             // higher than where it was before the pages.
             const qsizetype caretInView = b.edit->CaretRow() - b.edit->FirstVisibleRow();
             // In the first view row 1 starts 4 px lower than in a scrolled view, which has no
             // margin on top. The row that is no higher than before may therefore be the second
             // below the top one, so both 1 and 2 are right.
             EXPECT_GE(caretInView, 1);
             EXPECT_LE(caretInView, 2);
             QTest::keyClick(b.edit, Qt::Key_PageUp);
             // Three pages down ended at tops[2], so one page up has to land on the top of the
             // page before, tops[1].
             EXPECT_EQ(b.edit->FirstVisibleRow(), tops[1]);
             EXPECT_EQ(b.edit->CaretRow() - b.edit->FirstVisibleRow(), caretInView);
         }},
        {"Shift+PageDown selects a page and one row more, Shift+PageUp takes it back",
         [](ReceivedBox& b) {
             QTest::keyClick(b.edit, Qt::Key_PageDown, Qt::ShiftModifier);
             // With ten whole rows the view moves to row 10. The caret stood 4 px down because of
             // the margin, and row 10 is now at 0, so it goes on to row 11: eleven rows are
             // selected.
             EXPECT_EQ(b.SelectedRows(), b.WholeRows() + 1);
             QTest::keyClick(b.edit, Qt::Key_PageUp, Qt::ShiftModifier);
             EXPECT_FALSE(b.edit->HasSelection());
         }},
        {"a drag held below the box scrolls and selects on; above, back up",
         [](ReceivedBox& b) {
             Click(b.View(), QEvent::MouseButtonPress, b.On(1), Qt::LeftButton);
             const QPoint below(60, b.View()->height() + 28);
             Click(b.View(), QEvent::MouseMove, below, Qt::LeftButton);
             // The mouse moves once and then rests, so the box must keep scrolling by itself.
             // qWait runs the event loop, which lets its timer do so.
             QTest::qWait(300);
             // At 28 px outside, a row every 6 ms: well over a view, even on
             // a busy machine.
             EXPECT_GT(b.SelectedRows(), 2 * b.WholeRows());
             EXPECT_GT(b.edit->FirstVisibleRow(), b.WholeRows());
             const qsizetype scrolled = b.edit->FirstVisibleRow();
             // The button is still held, so this is the same drag turned round: the view has to go
             // back up without a new press.
             Click(b.View(), QEvent::MouseMove, QPoint(60, -28), Qt::LeftButton);
             QTest::qWait(100);
             EXPECT_LT(b.edit->FirstVisibleRow(), scrolled);
             Click(b.View(), QEvent::MouseButtonRelease, QPoint(60, -28), Qt::NoButton);
             // Taken after the release. If scrolling had not stopped, 50 ms at this distance would
             // be enough for several rows.
             const qsizetype stopped = b.edit->FirstVisibleRow();
             QTest::qWait(50);
             EXPECT_EQ(b.edit->FirstVisibleRow(), stopped);
         }},
        {"a double click and a drag select whole words, either way",
         [](ReceivedBox& b) {
             b.DoubleClick(b.On(2, 61));
             const qsizetype wordFrom = b.edit->SelectionStart();
             const qsizetype wordTo = b.edit->SelectionEnd();
             EXPECT_EQ(wordTo - wordFrom, 2); // one byte's two digits
             // The double click left the button down, so this move extends the selection by words.
             // The start stays at the first word, and the end must fall between a digit and the
             // blank after it.
             Click(b.View(), QEvent::MouseMove, b.On(4, 101), Qt::LeftButton);
             EXPECT_EQ(b.edit->SelectionStart(), wordFrom);
             EXPECT_EQ(b.edit->Text().at(b.edit->SelectionEnd()), u' ');
             EXPECT_NE(b.edit->Text().at(b.edit->SelectionEnd() - 1), u' ');
             Click(b.View(), QEvent::MouseMove, b.On(0, 101), Qt::LeftButton);
             // Dragged above the first word, the selection turns round but keeps that word whole,
             // so its end is now the word's end. Turning at the word's start would lose the two
             // digits first selected.
             EXPECT_EQ(b.edit->SelectionEnd(), wordTo);
             // At offset 0 there is no character in front to look at, so that case is tested
             // first.
             EXPECT_TRUE(b.edit->SelectionStart() == 0 ||
                         b.edit->Text().at(b.edit->SelectionStart() - 1) == u' ');
             Click(b.View(), QEvent::MouseButtonRelease, b.On(0, 101), Qt::NoButton);
         }},
        {"a triple click selects the row",
         [](ReceivedBox& b) {
             b.DoubleClick(b.On(3, 61));
             Click(b.View(), QEvent::MouseButtonRelease, b.On(3, 61), Qt::NoButton);
             // The third press follows at once and at the same point, so it still counts with the
             // double click before it. The row is selected to its very end, its last blank
             // included.
             Click(b.View(), QEvent::MouseButtonPress, b.On(3, 61), Qt::LeftButton);
             Click(b.View(), QEvent::MouseButtonRelease, b.On(3, 61), Qt::NoButton);
             EXPECT_EQ(b.edit->SelectionStart(), b.edit->RowStart(3));
             EXPECT_EQ(b.edit->SelectionEnd(), b.RowEnd(3));
         }},
        {"a scrolled view has its first row at the very top, the first of all below the margin",
         [](ReceivedBox& b) {
             EXPECT_EQ(b.edit->CursorRect(0).y(), 4);
             // The margin belongs to the content above row 0 and scrolls away with it, so row 5
             // starts at 0 and not at 4.
             b.edit->verticalScrollBar()->setValue(5);
             EXPECT_EQ(b.edit->CursorRect(b.edit->RowStart(5)).y(), 0);
         }},
        {"the highlight of a wrapped row stops at the margin",
         [](ReceivedBox& b) {
             b.edit->selectAll();
             // With a view 320 px wide the last highlighted column must lie between 300 and 315.
             // The upper limit keeps the margin free, the lower one makes sure the highlight
             // reaches on to the row's edge.
             EXPECT_LE(HighlightRight(b.edit, b.On(1).y()), b.View()->width() - 4 - 1);
             EXPECT_GE(HighlightRight(b.edit, b.On(1).y()), b.View()->width() - 20);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReceivedBox box;
        c.check(box);
    }
}

// Every way of selecting sets the X11 primary selection, where there is one.
TEST(MultiLineEdit, EveryWayOfSelectingSetsThePrimarySelection) {
    if (!QApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "this platform has no primary selection";
    struct Case {
        const char* what;
        std::function<void(ReceivedBox&)> select;
    };
    const Case cases[] = {
        {"Shift+arrows",
         [](ReceivedBox& b) { QTest::keyClick(b.edit, Qt::Key_Right, Qt::ShiftModifier); }},
        {"Shift+PageDown",
         [](ReceivedBox& b) { QTest::keyClick(b.edit, Qt::Key_PageDown, Qt::ShiftModifier); }},
        {"Ctrl+A", [](ReceivedBox& b) { QTest::keyClick(b.edit, Qt::Key_A, Qt::ControlModifier); }},
        {"a double click",
         [](ReceivedBox& b) {
             b.DoubleClick(b.On(2, 61));
             Click(b.View(), QEvent::MouseButtonRelease, b.On(2, 61), Qt::NoButton);
         }},
    };
    for (const Case& c : cases) {
        ReceivedBox box;
        // A known text is put there before each case. A way of selecting that sets nothing then
        // leaves "earlier" behind and fails, where otherwise a selection from the case before
        // might be found.
        QApplication::clipboard()->setText(QStringLiteral("earlier"), QClipboard::Selection);
        c.select(box);
        EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection),
                  box.edit->TextBetween(box.edit->SelectionStart(), box.edit->SelectionEnd()))
            << c.what;
    }
}

// The clipboard holds what was copied as the box's own runs: copying a long
// text of received bytes makes no copy of its characters until asked.
TEST(MultiLineEdit, TheClipboardSharesTheReceivedBytes) {
    ReceivedBox box(300000);
    const QString text = box.edit->Text();
    box.edit->selectAll();
    long allocations = 0;
    {
        // The block keeps the counting to copy() alone. The number is read before the counter goes
        // out of scope.
        CAllocationCount count;
        box.edit->copy();
        allocations = count.Count();
    }
    // Emptying the box first shows that the clipboard keeps the bytes itself and does not read
    // them from the box when asked.
    box.edit->SetText(QString());
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    // Where allocations are not counted the number says nothing, so the limit is left out and the
    // text alone is checked.
    if (CAllocationCount::Counting()) {
        EXPECT_LT(allocations, 20);
    }
}

// New bytes at the end leave the operator's view, caret and selection alone;
// only a view the operator scrolled to the end follows them.
TEST(MultiLineEdit, AppendingLeavesTheViewTheCaretAndTheSelection) {
    // Five appends of 400 bytes add 6000 characters, many rows more than the view holds, so a view
    // that followed the end would plainly have moved.
    auto append = [](ReceivedBox& b) {
        for (int i = 0; i < 5; ++i) {
            CTextRuns more;
            more.AppendBytes(RandomBytes(400, 20 + i), Echo());
            b.edit->Append(more);
        }
    };
    {
        SCOPED_TRACE("nobody scrolled: the first row stays in view");
        ReceivedBox b;
        append(b);
        EXPECT_EQ(b.edit->FirstVisibleRow(), 0);
        EXPECT_EQ(b.edit->CursorPosition(), 0);
    }
    {
        SCOPED_TRACE("scrolled by wheel or bar, caret put and a selection made: all stay");
        ReceivedBox b;
        b.edit->verticalScrollBar()->setValue(7);
        b.edit->SetSelection(b.edit->RowStart(8) + 3, b.edit->RowStart(10));
        append(b);
        EXPECT_EQ(b.edit->FirstVisibleRow(), 7);
        // The row starts are asked again after the appends. The selection must still match them,
        // which also shows that the rows above the new bytes were not moved.
        EXPECT_EQ(b.edit->SelectionStart(), b.edit->RowStart(8) + 3);
        EXPECT_EQ(b.edit->SelectionEnd(), b.edit->RowStart(10));
        const qsizetype put = b.edit->RowStart(9) + 4;
        b.edit->SetCursorPosition(put);
        append(b);
        EXPECT_EQ(b.edit->CursorPosition(), put);
        // Typing shows where the caret really is: the character lands at the offset set before the
        // appends, not behind the new bytes.
        QTest::keyClicks(b.edit, "Q");
        EXPECT_EQ(b.edit->Text().at(put), u'Q');
    }
    {
        SCOPED_TRACE("scrolled to the end: the view follows until scrolled away");
        ReceivedBox b;
        QScrollBar* bar = b.edit->verticalScrollBar();
        // Moves the bar as an operator would, through a slider action. Being at the end is what
        // switches following on.
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        append(b);
        EXPECT_TRUE(b.edit->FollowsEnd());
        EXPECT_EQ(bar->value(), bar->maximum());
        // No row is cut off or below the view, so the last row is wholly visible and not just
        // reached by the bar's value.
        EXPECT_EQ(b.FirstCutRow(), b.edit->RowCount());
        EXPECT_EQ(b.edit->CursorPosition(), 0);
        // One row up is enough to stop following, and the next bytes must then leave the view
        // where it is.
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        const int away = bar->value();
        append(b);
        EXPECT_EQ(bar->value(), away);
        EXPECT_FALSE(b.edit->FollowsEnd());
        // Ctrl+End is scrolling to the end too.
        QTest::keyClick(b.edit, Qt::Key_End, Qt::ControlModifier);
        append(b);
        EXPECT_EQ(bar->value(), bar->maximum());
    }
    {
        SCOPED_TRACE("replacing the whole text shows its first row");
        ReceivedBox b;
        b.edit->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        b.edit->SetText(HexEcho(900));
        // A new text ends following as well: the appends after it must leave the first row on top,
        // although the view had been at the end before.
        EXPECT_EQ(b.edit->FirstVisibleRow(), 0);
        EXPECT_FALSE(b.edit->FollowsEnd());
        append(b);
        EXPECT_EQ(b.edit->FirstVisibleRow(), 0);
    }
}

// An edit anywhere gives the rows that laying the whole new text out gives,
// although only the rows up to where they meet the earlier ones are laid out.
TEST(MultiLineEdit, AnEditGivesTheRowsOfTheWholeText) {
    struct Case {
        qsizetype from, to;
        QString typed;
    };
    // Offsets into 9000 characters. 10 lies between the digits of byte 3; 299 to 300 turns the
    // blank after byte 99 into a real line break; 1000 to 1003 puts in a long word without blanks.
    // The last case ends at 3000, still in the middle, so rows follow every edit.
    const Case cases[] = {
        {10, 10, "Q"},
        {10, 10, "a much longer piece of typed text with blanks in it "},
        {30, 200, ""},
        {299, 300, "\n"},
        {1000, 1003, "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"},
        {0, 0, "x"},
        {2990, 3000, "end"},
    };
    for (const Case& c : cases) {
        ReceivedBox edited;
        edited.edit->ReplaceText(c.from, c.to, c.typed);
        Box whole;
        // The second box gets the edited text as one plain string, so neither its layout nor its
        // storage owes anything to the edit.
        whole.edit->SetText(edited.edit->Text());
        EXPECT_EQ(Rows(*edited.edit), Rows(*whole.edit)) << c.from << " " << c.typed.toStdString();
    }
}

// Bytes past the store's first megabyte live in a mapping that moves as it
// grows: copies taken on the way still read their own bytes, and every byte
// reads back as appended.
TEST(TextRuns, ALongStreamReadsBackWhereverItsStoreMoved) {
    // 3 << 20 is 3145728 bytes, three megabytes, which go in as 48 pieces of 65536.
    const std::vector<std::uint8_t> bytes = RandomBytes(3 << 20, 17);
    CTextRuns text;
    CTextRuns early;
    for (size_t at = 0; at < bytes.size(); at += 65536) {
        text.AppendBytes(std::span(bytes).subspan(at, 65536), Echo());
        // True for the piece that starts at 1572864, past the first megabyte. The copy then holds
        // 1638400 bytes, and 23 more pieces go into `text` after it was taken.
        if (at == (3u << 19))
            early = text;
    }
    // Pieces that follow each other with the same glyphs join into one run, however often the
    // store had to grow.
    EXPECT_EQ(text.RunCount(), 1);
    EXPECT_EQ(text.size(), 3 * static_cast<qsizetype>(bytes.size()));
    // The first and the last byte, and the two on either side of the one megabyte mark, where a
    // wrong move of the store would show.
    for (const size_t at : {size_t(0), size_t(1 << 20) - 1, size_t(1 << 20), bytes.size() - 1}) {
        const auto offset = static_cast<qsizetype>(3 * at);
        EXPECT_EQ(text.Text(offset, offset + 3), EchoOf({bytes[at]})) << at;
    }
    // The copy keeps its own length, and its last byte reads the same after the store grew further
    // under `text`.
    EXPECT_EQ(early.size(), 3 * ((3 << 19) + 65536));
    EXPECT_EQ(early.Text(early.size() - 3, early.size()), EchoOf({bytes[(3 << 19) + 65535]}));
    EXPECT_EQ(text.Text(0, 3000), EchoOf(std::vector(bytes.begin(), bytes.begin() + 1000)));
    // A part of it, on whole glyphs or cutting through them, reads as that
    // part of the text.
    for (const auto& [from, to] : {std::pair<qsizetype, qsizetype>{3, 3000000},
                                   {3000001, 3000002},
                                   {5, 7000000},
                                   {0, text.size()}}) {
        // 3000001 is the second digit of byte 1000000, so that part is a single character from the
        // middle of a glyph. 5 and 7000000 cut glyphs at both ends, while 3 to 3000000 lies on
        // whole ones.
        const CTextRuns part = text.Mid(from, to);
        EXPECT_EQ(part.size(), to - from);
        // For the part of one character the ranges asked for run past it, 0 to 30 here and -29 to
        // 1 below. Text() is expected to cut them to what there is, as min and max do for the
        // whole text.
        EXPECT_EQ(part.Text(0, 30), text.Text(from, std::min(to, from + 30))) << from;
        EXPECT_EQ(part.Text(part.size() - 30, part.size()), text.Text(std::max(from, to - 30), to))
            << from;
    }
}
