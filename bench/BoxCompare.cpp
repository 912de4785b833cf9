// Drives the receive box of a source tree as an operator would, and prints what
// each action did and how long it took, as one JSON object.
//
// The same source builds against the current box and against the earlier one
// built on QPlainTextEdit (bench/load/box_compare.py builds both and runs them
// one after the other): only filling the box and reading its caret and
// selection differ, everything else goes through keys, the mouse and the
// clipboard.
//
// Usage: box_compare MEGABYTES
#include "platform/draw/Fonts.h"
#include "platform/window/CMultiLineEdit.h"
#include "protocol/HexText.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#if __has_include("platform/window/CTextRuns.h")
// The choice is made at compile time from the headers on the include path, so one source fits both
// trees. It selects the adapters below and the "box" name in the output.
#define BOX_HOLDS_RUNS 1
#include "platform/window/CTextRuns.h"
#else
#define BOX_HOLDS_RUNS 0
#include <QTextBlock>
#endif

namespace {

constexpr int CHUNK = 64 * 1024;

// The seed is fixed and mt19937 gives the same sequence everywhere, so both builds are filled with
// identical bytes and their figures can be compared. Each byte is the low eight bits of one draw.
std::vector<std::uint8_t> Stream(qsizetype size) {
    std::mt19937 random(1);
    std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// The bytes as the window echoes them.
[[maybe_unused]] QString EchoOf(const std::uint8_t* bytes, qsizetype n) {
    std::string echo;
    // Three characters a byte is just a reservation to save reallocations; a longer echo would
    // still fit, because the string grows.
    echo.reserve(static_cast<size_t>(n) * 3);
    for (qsizetype i = 0; i < n; ++i)
        AppendReceiveEcho(echo, bytes[i]);
    // Latin-1 turns each char into exactly one QChar, so the text has as many characters as the
    // echo has bytes.
    return QString::fromLatin1(echo.data(), static_cast<qsizetype>(echo.size()));
}

#if BOX_HOLDS_RUNS
// The table is built on the first call and then kept. That first call comes from the first Append
// in main, so building it counts towards fill_s. The lambda uses the same AppendReceiveEcho as
// EchoOf, which keeps the echo rule equal in both builds.
const CByteGlyphs& Echo() {
    static const CByteGlyphs glyphs([](std::uint8_t b) {
        std::string echo;
        AppendReceiveEcho(echo, b);
        return echo;
    });
    return glyphs;
}
void Append(CMultiLineEdit* box, const std::uint8_t* bytes, qsizetype n) {
    CTextRuns more;
    more.AppendBytes(std::span<const std::uint8_t>(bytes, static_cast<size_t>(n)), Echo());
    box->Append(more);
}
qsizetype Cursor(CMultiLineEdit* box) {
    return box->CursorPosition();
}
qsizetype SelStart(CMultiLineEdit* box) {
    return box->SelectionStart();
}
qsizetype SelEnd(CMultiLineEdit* box) {
    return box->SelectionEnd();
}
QRect Caret(CMultiLineEdit* box) {
    return box->CaretRect();
}
qsizetype RowLen(CMultiLineEdit* box) {
    return box->RowLength(0);
}
#else
void Append(CMultiLineEdit* box, const std::uint8_t* bytes, qsizetype n) {
    box->AppendText(EchoOf(bytes, n));
}
// The text cursor gives positions in the document; OffsetOfPosition turns them into the box's own
// offsets before they are reported. The two selection readers below do the same.
qsizetype Cursor(CMultiLineEdit* box) {
    return box->OffsetOfPosition(box->textCursor().position());
}
qsizetype SelStart(CMultiLineEdit* box) {
    return box->OffsetOfPosition(box->textCursor().selectionStart());
}
qsizetype SelEnd(CMultiLineEdit* box) {
    return box->OffsetOfPosition(box->textCursor().selectionEnd());
}
QRect Caret(CMultiLineEdit* box) {
    return box->cursorRect();
}
// Takes the first block as row 0. QTextBlock::length() counts the block's separator too, hence the
// minus one.
qsizetype RowLen(CMultiLineEdit* box) {
    return box->document()->firstBlock().length() - 1;
}
#endif

// Both boxes scroll by rows, one step a row.
qsizetype FirstRow(CMultiLineEdit* box) {
    return box->verticalScrollBar()->value();
}

// Scans the status file line by line until sscanf reads a number after "VmRSS:". The result is in
// kB, and 0 when the file cannot be opened or has no such line.
long RssKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = 0;
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld", &kb) == 1)
            break;
    if (f)
        std::fclose(f);
    return kb;
}

// Holds the window under test and collects the results: ms for timings, seen for observed
// behaviour. The window must be declared before box, which is created as its child and is deleted
// by it, so nothing here deletes box.
struct Driver {
    QWidget window;
    CMultiLineEdit* box = new CMultiLineEdit(&window);
    QJsonObject ms;
    QJsonObject seen;

    Driver() {
        // The main window's font, as the receive box has it.
        window.setFont(TemplateFont(QStringLiteral("宋体"), 9));
        box->setGeometry(10, 10, 345, 156);
        // With the bar permanently shown the viewport keeps its width while the box fills, so rows
        // do not change length halfway.
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        window.resize(400, 200);
        window.show();
        window.activateWindow();
        QElapsedTimer waited;
        waited.start();
        // Keyboard focus takes effect in an active window, so activation is awaited before
        // setFocus. After two seconds the run goes on without it rather than hanging.
        while (QApplication::activeWindow() != &window && waited.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        box->setFocus();
        QApplication::processEvents();
    }
    QWidget* View() const { return box->viewport(); }
    int LineHeight() const { return box->fontMetrics().height(); }
    // Counts from the top of the text: the caret's row within the view plus the first visible row.
    // With a line height of 12, a caret centred at y 30 and first row 5, 30 / 12 gives 2, so the
    // result is 7.
    qsizetype CaretRow() const { return (Caret(box).center().y()) / LineHeight() + FirstRow(box); }
    void Settle() {
        // repaint() paints before it returns, unlike update(), so the painting falls inside the
        // measured time; the events still queued are then handled as well.
        View()->repaint();
        QApplication::processEvents();
    }
    // The median of a few runs of an action, painting included; `before`
    // puts the box back where the action starts, untimed.
    void Time(const char* name, const std::function<void()>& action,
              const std::function<void()>& before = {}, int runs = 5) {
        std::vector<double> took;
        for (int i = 0; i < runs; ++i) {
            if (before)
                before();
            // Finishes the painting and events left by `before`, so that they are not charged to
            // the action.
            Settle();
            QElapsedTimer clock;
            clock.start();
            action();
            Settle();
            took.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::sort(took.begin(), took.end());
        // The middle of the sorted times: the third of five, the second of three, or the single
        // one. runs must be at least 1, or there is no element to read.
        ms[name] = took[took.size() / 2];
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(box, key, mods);
    }
    // The row is counted from the top of the view, so it matches the text's row only when the view
    // is scrolled to the top. The added 4 + 3 pixels put the point inside the row: with a line
    // height of 12, row 2 gives y 31.
    QPoint At(int row, int x = 40) const { return QPoint(x, 4 + row * LineHeight() + 3); }
    // Sends whichever mouse event type it is given, not just presses, straight to the viewport,
    // and returns once it is handled. `buttons` is the state after the event, so a release passes
    // NoButton.
    void Press(QPoint at, QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, View()->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(View(), &event);
    }
    void ClickAt(QPoint at) {
        Press(at, QEvent::MouseButtonPress, Qt::LeftButton);
        Press(at, QEvent::MouseButtonRelease, Qt::NoButton);
    }
    void DoubleClickAt(QPoint at) {
        ClickAt(at);
        Press(at, QEvent::MouseButtonPress, Qt::LeftButton);
        Press(at, QEvent::MouseButtonDblClick, Qt::LeftButton);
        Press(at, QEvent::MouseButtonRelease, Qt::NoButton);
    }
    // The third click follows at once at the same point, since Qt's edits recognise a triple click
    // by time and distance.
    void TripleClickAt(QPoint at) {
        DoubleClickAt(at);
        ClickAt(at);
    }
    void Home() {
        Key(Qt::Key_Home, Qt::ControlModifier);
        // Moving the caret need not scroll a view whose caret is already at the start, as after
        // the setValue calls in main, so the bar is reset explicitly.
        box->verticalScrollBar()->setValue(0);
    }
    QString Primary() const {
        const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Selection);
        return data ? data->text() : QString();
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Without an argument one megabyte is used; atof gives 0 for text that is no number, and the
    // box then stays empty. Fractions work: 0.5 makes 524288 bytes.
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 1;
    const auto size = static_cast<qsizetype>(megabytes * 1024 * 1024);
    const std::vector<std::uint8_t> bytes = Stream(size);
    Driver d;
    QElapsedTimer fill;
    fill.start();
    // The last chunk may be shorter: 100 KiB goes in as 64 KiB and then 36 KiB.
    for (qsizetype at = 0; at < size; at += CHUNK)
        Append(d.box, bytes.data() + at, std::min<qsizetype>(CHUNK, size - at));
    d.Settle();
    d.seen["fill_s"] = fill.nsecsElapsed() / 1e9;
    // This figure includes the source bytes held in `bytes`, equally in both builds.
    d.seen["rss_full_mb"] = RssKb() / 1024.0;
    // Read after the fill, when row 0 has its text; it is the divisor that turns selected
    // characters into rows below.
    const qsizetype perRow = RowLen(d.box);
    d.seen["row_chars"] = static_cast<qint64>(perRow);

    // End, twice, then Shift+Home: where the caret shows and what is selected.
    d.Home();
    d.Key(Qt::Key_End);
    d.seen["end_offset"] = static_cast<qint64>(Cursor(d.box));
    // At the end of a wrapped row one offset can be drawn there or at the start of the next row,
    // so the caret's row is recorded beside the offset.
    d.seen["end_caret_row"] = static_cast<qint64>(d.CaretRow());
    d.Key(Qt::Key_End);
    d.seen["end_twice_caret_row"] = static_cast<qint64>(d.CaretRow());
    d.Key(Qt::Key_Home, Qt::ShiftModifier);
    d.seen["shift_home_selected"] = static_cast<qint64>(SelEnd(d.box) - SelStart(d.box));
    // A click just past the end of row 0.
    d.ClickAt(QPoint(d.View()->width() - 3, d.At(0).y()));
    d.seen["click_past_row_end_caret_row"] = static_cast<qint64>(d.CaretRow());

    // PageDown three times from the top; Shift+PageDown from the top.
    d.Home();
    QJsonObject pages;
    for (int i = 1; i <= 3; ++i) {
        d.Key(Qt::Key_PageDown);
        pages[QString::number(i)] = static_cast<qint64>(FirstRow(d.box));
    }
    d.seen["first_row_after_pagedowns"] = pages;
    d.Key(Qt::Key_PageUp);
    d.seen["first_row_after_pageup"] = static_cast<qint64>(FirstRow(d.box));
    d.Home();
    d.Key(Qt::Key_PageDown, Qt::ShiftModifier);
    // Divided as doubles to keep part rows: 600 characters selected at 48 a row would give 12.5.
    d.seen["shift_pagedown_rows"] =
        static_cast<double>(SelEnd(d.box) - SelStart(d.box)) / static_cast<double>(perRow);

    // Double click, triple click: what is selected, and the primary selection.
    d.Home();
    d.DoubleClickAt(d.At(2, 60));
    d.seen["double_click_selected"] = static_cast<qint64>(SelEnd(d.box) - SelStart(d.box));
    d.TripleClickAt(d.At(2, 60));
    d.seen["triple_click_selected"] = static_cast<qint64>(SelEnd(d.box) - SelStart(d.box));
    d.seen["primary_after_triple"] = d.Primary().size();
    // Extends the triple click's selection from the keyboard, to show whether the primary
    // selection follows it.
    d.Key(Qt::Key_Right, Qt::ShiftModifier);
    d.Key(Qt::Key_Right, Qt::ShiftModifier);
    d.seen["primary_after_shift_arrows"] = d.Primary().size();

    // A drag held 28 px below the box for two seconds.
    d.Home();
    d.Press(d.At(1), QEvent::MouseButtonPress, Qt::LeftButton);
    const QPoint below(60, d.View()->height() + 28);
    // Where a screen has a pointer, it is there too: Qt's own edit asks it.
    QCursor::setPos(d.View()->mapToGlobal(below));
    d.Press(below, QEvent::MouseMove, Qt::LeftButton);
    QElapsedTimer held;
    held.start();
    // Events are processed throughout the wait because scrolling during a held drag depends on
    // timers, which a plain sleep would starve.
    while (held.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    d.Press(below, QEvent::MouseButtonRelease, Qt::NoButton);
    d.seen["drag_below_2s_rows"] =
        static_cast<double>(SelEnd(d.box) - SelStart(d.box)) / static_cast<double>(perRow);

    // The band above the first row of a scrolled view, and the highlight's
    // right edge on a fully selected row.
    d.Home();
    d.box->verticalScrollBar()->setValue(5);
    d.Key(Qt::Key_A, Qt::ControlModifier);
    d.Settle();
    {
        const QImage image = d.View()->grab().toImage();
        const QColor highlight = d.box->palette().color(QPalette::Highlight);
        // Both results stay -1 when no pixel has exactly the highlight colour.
        int firstLit = -1;
        int right = -1;
        for (int y = 0; y < image.height() && firstLit < 0; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == highlight) {
                    // The y of the first lit line equals the height of the unlit band above it:
                    // first lit at y 4 means 4 pixels.
                    firstLit = y;
                    break;
                }
        const int y = d.LineHeight() * 2;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == highlight)
                right = x;
        d.seen["scrolled_band_px"] = firstLit;
        d.seen["selection_right_px"] = right;
    }
    // The same where the selection starts inside the row and goes on past it.
    d.Home();
    d.ClickAt(d.At(2, 100));
    d.Key(Qt::Key_Down, Qt::ShiftModifier);
    d.Settle();
    {
        const QImage image = d.View()->grab().toImage();
        const QColor highlight = d.box->palette().color(QPalette::Highlight);
        int right = -1;
        const int y = d.At(2).y();
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == highlight)
                right = x;
        d.seen["partial_selection_right_px"] = right;
    }
    d.Key(Qt::Key_A, Qt::ControlModifier);
    // Compares lengths, not contents.
    d.seen["primary_after_select_all"] = d.Primary().size() == d.box->Text().size();

    // Timings.
    auto top = [&] { d.Home(); };
    // Leaves the caret two pages below row 3, so that the PageUp timings have somewhere to go.
    auto midway = [&] {
        d.Home();
        d.ClickAt(d.At(3));
        d.Key(Qt::Key_PageDown);
        d.Key(Qt::Key_PageDown);
    };
    d.Time("End", [&] { d.Key(Qt::Key_End); }, top);
    d.Time(
        "Shift+Home", [&] { d.Key(Qt::Key_Home, Qt::ShiftModifier); },
        [&] {
            top();
            // Puts the caret at the row's end, so Shift+Home has a row to select.
            d.Key(Qt::Key_End);
        });
    d.Time("PageDown", [&] { d.Key(Qt::Key_PageDown); }, top);
    d.Time("PageUp", [&] { d.Key(Qt::Key_PageUp); }, midway);
    d.Time("Shift+PageDown", [&] { d.Key(Qt::Key_PageDown, Qt::ShiftModifier); }, top);
    d.Time("Shift+PageUp", [&] { d.Key(Qt::Key_PageUp, Qt::ShiftModifier); }, midway);
    d.Time("Shift+Down", [&] { d.Key(Qt::Key_Down, Qt::ShiftModifier); }, top);
    d.Time("Ctrl+End", [&] { d.Key(Qt::Key_End, Qt::ControlModifier); }, top);
    d.Time(
        "Ctrl+Home", [&] { d.Key(Qt::Key_Home, Qt::ControlModifier); },
        [&] { d.Key(Qt::Key_End, Qt::ControlModifier); });
    d.Time(
        "Shift+Ctrl+End", [&] { d.Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier); }, top,
        3);
    d.Time("Click", [&] { d.ClickAt(d.At(3)); }, top);
    d.Time("Double click", [&] { d.DoubleClickAt(d.At(2, 60)); }, top);
    d.Time("Triple click", [&] { d.TripleClickAt(d.At(2, 60)); }, top);
    d.Time(
        "Wheel",
        [&] {
            const QPoint at(60, 40);
            // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user.
            QWheelEvent wheel(at, d.View()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(d.View(), &wheel);
        },
        top);
    d.Time("Ctrl+A", [&] { d.Key(Qt::Key_A, Qt::ControlModifier); }, top, 3);
    d.Time(
        "Ctrl+C of all",
        [&] {
            d.Key(Qt::Key_C, Qt::ControlModifier);
            // Another program asks for the text.
            const QString text = QApplication::clipboard()->text();
            // Written in each run, so the last one's count stays.
            d.seen["copied_chars"] = static_cast<qint64>(text.size());
        },
        [&] { d.Key(Qt::Key_A, Qt::ControlModifier); }, 3);
    d.Time(
        "Type at row 3", [&] { QTest::keyClicks(d.box, "Q"); },
        [&] {
            top();
            d.ClickAt(d.At(3));
        });
    // Scrolled to row 40, the view is away from the end where the bytes arrive. Each run lengthens
    // the text by another 1000 bytes.
    d.Time(
        "Receive 1000 bytes, scrolled", [&] { Append(d.box, bytes.data(), 1000); },
        [&] {
            top();
            d.box->verticalScrollBar()->setValue(40);
        });
    // Runs once, since a second run would clear an empty box, and comes last because the other
    // timings need the text.
    d.Time("Clear", [&] { d.box->SetText(QString()); }, {}, 1);
    d.Settle();
    d.seen["rss_after_clear_mb"] = RssKb() / 1024.0;

    QJsonObject out;
    out["box"] = BOX_HOLDS_RUNS ? "runs" : "plain-text-edit";
    out["megabytes"] = megabytes;
    out["seen"] = d.seen;
    out["ms"] = d.ms;
    // Compact JSON keeps the whole result on one line of standard output.
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}
