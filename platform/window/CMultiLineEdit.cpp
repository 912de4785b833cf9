/*
 * Implements a multi-line edit that measures, wraps, paints and edits its text itself. The text is
 * held as runs and the layout as groups of equally long, equally spaced rows, so a long stretch of
 * received bytes costs one group. SetContent, Append and ReplaceText alter the text and then call
 * Changed, which lays out rows, adjusts the scroll bars and notifies listeners. Keyboard, mouse,
 * drop and input method handlers reduce their input to offsets and go through ReplaceText,
 * MoveCursor or SetSelection. Offsets count UTF-16 units, and the vertical scroll bar counts rows,
 * not pixels.
 */
#include "platform/window/CMultiLineEdit.h"

#include "platform/window/CMultiLineEditAccessible.h"
#include "platform/window/CSteadyScrollBar.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleHints>
#include <QtMath>
#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>

namespace {
// Advances are counted in 1/64 pixel.
constexpr qint64 FX = 64;
// Blank space around the text, as Qt's text edits keep.
constexpr int MARGIN = 4;
// The distance of a tab, as Qt's text edits default to.
constexpr int TAB_PX = 80;
// Stands for a row without a right edge. A quarter of the type's range leaves room to add advances
// to it without overflow.
constexpr qint64 NO_LIMIT = std::numeric_limits<qint64>::max() / 4;

// A row may be broken after these. A line break is not among them, so the word searches test for
// it separately.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Line breaks and spaces as a plain text edit keeps them: every kind of line
// break becomes '\n', a no-break space a space.
QString AsPlainText(QStringView text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t c = text[k].unicode();
        switch (c) {
        // A carriage return with a line feed is one break, so the line feed is skipped: "a\r\nb"
        // becomes "a\nb", three units instead of four. Code that needs the length of inserted text
        // must therefore measure the converted text, as dropEvent does.
        case u'\r':
            if (k + 1 < text.size() && text[k + 1] == u'\n')
                ++k;
            plain += u'\n';
            break;
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
            plain += u'\n';
            break;
        case QChar::Nbsp:
            plain += u' ';
            break;
        default:
            plain += QChar(c);
            break;
        }
    }
    return plain;
}

QString ActionText(const char* text) {
    // Qt's own words for its text edits' menu, translated where Qt is.
    return QCoreApplication::translate("QWidgetTextControl", text);
}

// Text on the clipboard as runs: it shares the received bytes with the box,
// and is composed only when a program asks for it, each time anew, so the
// process never holds a second full copy of a long text.
class CRunsMimeData : public QMimeData {
public:
    explicit CRunsMimeData(CTextRuns text) : m_text(std::move(text)) {}
    // QMimeData itself lists only what was stored in it with setData. Nothing is stored here, so
    // the one type has to be announced by hand, and retrieveData composes the text when it is
    // asked for.
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& type) const override {
        return type == QLatin1String("text/plain");
    }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override {
        if (type == QLatin1String("text/plain"))
            return m_text.ToString();
        return {};
    }

private:
    CTextRuns m_text;
};
} // namespace

CMultiLineEdit::CMultiLineEdit(QWidget* parent) : QAbstractScrollArea(parent) {
    static std::once_flag accessible;
    // The accessibility factory is registered for the whole process, so it is installed with the
    // first edit and not again for later ones.
    std::call_once(accessible,
                   [] { QAccessible::installFactory(&CMultiLineEditAccessible::Create); });
    // The scroll bar's range changes with every row added: it repaints only
    // when that shows, and then alone, not with the frame and the group box
    // behind it.
    setVerticalScrollBar(new CSteadyScrollBar(Qt::Vertical, this));
    verticalScrollBar()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CMultiLineEdit::OnScrolled);
    horizontalScrollBar()->setSingleStep(20);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Gives the empty text its one empty row. The row functions clamp to m_nRowCount - 1 and read
    // the first group, so they need at least one row from here on.
    Relayout(0);
}

// ---- measuring -------------------------------------------------------------

qint64 CMultiLineEdit::Advance(char16_t c) const {
    // The first 256 characters are measured together on first use and the others one by one as
    // they turn up. A row's width is the sum of these single advances, rounded to 1/64 pixel: 7.3
    // pixels are stored as 467. A tab has a fixed advance of 80 pixels wherever it stands, instead
    // of reaching to the next stop.
    if (!m_bAdvancesKnown) {
        const QFontMetricsF metrics(font());
        for (int i = 0; i < 256; ++i)
            m_advances[i] = qRound64(metrics.horizontalAdvance(QChar(i)) * FX);
        m_advances[u'\t'] = TAB_PX * FX;
        m_bAdvancesKnown = true;
    }
    if (c < 256)
        return m_advances[c];
    const auto found = m_wideAdvances.constFind(c);
    if (found != m_wideAdvances.cend())
        return *found;
    const qint64 advance = qRound64(QFontMetricsF(font()).horizontalAdvance(QChar(c)) * FX);
    m_wideAdvances.insert(c, advance);
    return advance;
}

qint64 CMultiLineEdit::Advance(QStringView pair) const {
    // The caller has checked that this is a high surrogate followed by a low one. The code point
    // is above 0xFFFF, so it can share the table with single units without meeting one of their
    // keys.
    const char32_t key = QChar::surrogateToUcs4(pair[0], pair[1]);
    const auto found = m_wideAdvances.constFind(key);
    if (found != m_wideAdvances.cend())
        return *found;
    const qint64 advance = qRound64(QFontMetricsF(font()).horizontalAdvance(pair.toString()) * FX);
    m_wideAdvances.insert(key, advance);
    return advance;
}

const CMultiLineEdit::GlyphMetrics& CMultiLineEdit::MetricsOf(const CByteGlyphs* glyphs) const {
    for (const auto& [known, metrics] : m_glyphMetrics)
        if (known == glyphs)
            return metrics;
    // Finds out whether all 256 glyphs of a byte table can be treated alike, so that rows of them
    // can be counted by arithmetic. A line break, a tab, or a space before the last place rules
    // that out, and so does a glyph of another width. For a glyph of two digits and a space, at 8
    // pixels each, whole is 24 pixels and ink, the width less one space, is 16.
    GlyphMetrics metrics;
    metrics.uniform = true;
    const int width = glyphs->Width();
    // The loop stops at the first glyph that does not fit in, so whole and ink mean something only
    // while uniform is true. Users of the result test uniform first.
    for (int b = 0; b < 256 && metrics.uniform; ++b) {
        const char* glyph = glyphs->Of(static_cast<std::uint8_t>(b));
        qint64 whole = 0;
        for (int k = 0; k < width; ++k) {
            const auto c = static_cast<unsigned char>(glyph[k]);
            const bool last = k == width - 1;
            if (c == '\n' || IsBlank(c) != (last && c == ' '))
                metrics.uniform = false;
            whole += Advance(c);
        }
        const qint64 ink = whole - Advance(u' ');
        if (b == 0) {
            metrics.whole = whole;
            metrics.ink = ink;
        } else if (whole != metrics.whole || ink != metrics.ink) {
            metrics.uniform = false;
        }
    }
    m_glyphMetrics.emplace_back(glyphs, metrics);
    return m_glyphMetrics.back().second;
}

// The room for text in 1/64 pixel: a viewport 208 pixels wide leaves 200 between the margins,
// which is 12800. A viewport without room for text counts as unlimited; otherwise a box not yet
// sized would get a row for each character.
qint64 CMultiLineEdit::RowWidth() const {
    const qint64 width = (viewport()->width() - 2 * MARGIN) * FX;
    return m_bWraps && width > 0 ? width : NO_LIMIT;
}

int CMultiLineEdit::LineHeight() const {
    // Computed on first use and again after a font change has set the height to 0. The ascent is
    // set in the same step, so m_ascent is valid only after this method has run. The lower bound
    // of 1 keeps the divisions by the line height defined.
    if (m_nLineHeight <= 0) {
        const QFontMetricsF metrics(font());
        m_nLineHeight = std::max(1, qCeil(metrics.height()));
        m_ascent = metrics.ascent();
    }
    return m_nLineHeight;
}

// ---- rows ------------------------------------------------------------------

qsizetype CMultiLineEdit::RowEnd(qsizetype start, bool& hard, qint64* used) const {
    // Walks from start to the end of one row and returns the offset just after its last character.
    // hard tells that a line break ended it; the break lies at the returned offset and is not part
    // of the row. used receives the advances walked, which include a word that was then carried
    // over to the next row. That does no harm, as the widest row is read only when the text does
    // not wrap.
    const qint64 width = RowWidth();
    const qsizetype size = m_text.size();
    qint64 u = 0;
    qsizetype breakAfter = -1;
    hard = false;
    auto result = [&](qsizetype end) {
        if (used)
            *used = u;
        return end;
    };
    qsizetype k = start;
    for (qsizetype r = m_text.RunIndexOf(start); k < size && r < m_text.RunCount(); ++r) {
        const CTextRuns::RunView run = m_text.RunAt(r);
        const qsizetype runEnd = run.start + run.length;
        if (run.bytes) {
            const GlyphMetrics& glyph = MetricsOf(run.glyphs);
            const int w = run.glyphs->Width();
            // The quick way needs k to stand at the start of a glyph. With glyphs of 3 characters,
            // a row that starts 4 characters into the run is inside one, as 4 % 3 is 1, and is
            // walked by character instead.
            if (glyph.uniform && glyph.ink <= width && (k - run.start) % w == 0) {
                // Uniform glyphs hold no line break, so without wrapping the rest of the run
                // belongs to this row and is added in one multiplication.
                if (width == NO_LIMIT) {
                    u += (runEnd - k) / w * glyph.whole;
                    k = runEnd;
                    breakAfter = k;
                    continue;
                }
                for (; k < runEnd; k += w) {
                    // Only the ink has to fit; the trailing space may hang over the edge. With
                    // whole 24, ink 16 and a row of 64 pixels, the third glyph ends its ink at 48
                    // + 16 = 64 and stays, while a fourth would need 88. Relayout's count of
                    // glyphs in a row must agree with this test. The check against start leaves at
                    // least one glyph in each row, so the layout advances.
                    if (u + glyph.ink > width && k > start)
                        return result(breakAfter > start ? breakAfter : k);
                    u += glyph.whole;
                    breakAfter = k + w;
                }
                continue;
            }
        }
        for (; k < runEnd; ++k) {
            const char16_t c = run.CharAt(k);
            if (c == u'\n') {
                hard = true;
                return result(k);
            }
            // A blank is added without testing the width, so it never starts a row because of lack
            // of room but hangs past the edge of the row it follows.
            if (IsBlank(c)) {
                breakAfter = k + 1;
                u += Advance(c);
                continue;
            }
            qint64 advance = 0;
            qsizetype length = 1;
            // Both halves of a pair within a text run are measured and passed together, so a row
            // is not broken between them. Byte runs are left out, as the pair is sliced from the
            // run's text.
            if (QChar::isHighSurrogate(c) && k + 1 < runEnd && !run.bytes &&
                QChar::isLowSurrogate(run.CharAt(k + 1))) {
                advance = Advance(run.text.sliced(k - run.start, 2));
                length = 2;
            } else {
                advance = Advance(c);
            }
            // The row ends after its last blank, which moves the whole word down. A word longer
            // than the row has no such blank and is cut here. The first character is taken even
            // when it is wider than the row, since otherwise the row would be empty and Relayout
            // would not get on.
            if (u + advance > width && k > start)
                return result(breakAfter > start ? breakAfter : k);
            u += advance;
            k += length - 1;
        }
    }
    return result(size);
}

void CMultiLineEdit::PushRows(qsizetype start, qsizetype length, qsizetype step, qsizetype count) {
    // Rows must be pushed in order, because a new group takes its first row number from the count
    // so far. A row that follows the last group exactly, with the same length and step, only
    // raises that group's count: after 10 rows of 48 from offset 0, a row at 480 makes it 11. The
    // step is the length plus the line break, if there is one, so "ab\n" has length 2 and step 3.
    if (!m_rows.empty()) {
        RowGroup& last = m_rows.back();
        if (last.length == length && last.step == step &&
            last.start + last.count * last.step == start) {
            last.count += count;
            m_nRowCount += count;
            return;
        }
    }
    m_rows.push_back({m_nRowCount, start, length, step, count});
    m_nRowCount += count;
}

bool CMultiLineEdit::RejoinAt(qsizetype start, Rejoin& rejoin) {
    // Looks whether a row of the old layout began at the same piece of text. If so, the layout
    // from there on is the old one, moved by delta. After 5 characters were inserted, a new row at
    // 205 matches an old one at 200; in an old group from 0 with step 50 that is the row with skip
    // 4. The starts tried only grow, so next never goes back and the tail is searched once in a
    // whole relayout.
    const qsizetype old = start - rejoin.delta;
    auto& tail = rejoin.tail;
    while (rejoin.next < tail.size()) {
        const RowGroup& g = tail[rejoin.next];
        const qsizetype last = g.start + (g.count - 1) * g.step;
        if (old > last) {
            ++rejoin.next;
            continue;
        }
        if (old < g.start || (g.step > 0 && (old - g.start) % g.step != 0))
            return false;
        // The rows from here on are the ones before the change, moved.
        const qsizetype skip = g.step > 0 ? (old - g.start) / g.step : 0;
        // The rows go back in through PushRows, which numbers them anew and joins the first of
        // them to the group before it where they match. Only the starts are shifted; lengths and
        // steps hold, as this text did not change.
        for (size_t k = rejoin.next; k < tail.size(); ++k) {
            RowGroup moved = tail[k];
            if (k == rejoin.next) {
                moved.start += skip * moved.step;
                moved.count -= skip;
            }
            moved.start += rejoin.delta;
            PushRows(moved.start, moved.length, moved.step, moved.count);
        }
        return true;
    }
    return false;
}

void CMultiLineEdit::Relayout(qsizetype fromRow, Rejoin* rejoin) {
    // Keeps the rows before fromRow and lays out the rest, up to the end of the text or to the
    // point where the old layout can be taken over. The row number is clamped to the last row, so
    // a layout after an append begins by filling that row up.
    fromRow = std::clamp<qsizetype>(fromRow, 0, std::max<qsizetype>(0, m_nRowCount - 1));
    // Must be read before the groups are dropped below, as it is looked up in them.
    qsizetype start = m_nRowCount > 0 ? RowStart(fromRow) : 0;
    while (!m_rows.empty() && m_rows.back().firstRow >= fromRow)
        m_rows.pop_back();
    // A group that reaches over fromRow is cut: with first row 10 and 20 rows, a layout from row
    // 15 leaves 5 of them.
    if (!m_rows.empty())
        m_rows.back().count = std::min(m_rows.back().count, fromRow - m_rows.back().firstRow);
    m_nRowCount = fromRow;
    // A layout from a later row keeps the width known so far, because a row above it may be the
    // widest.
    if (fromRow == 0)
        m_nWidest = 0;
    const qsizetype size = m_text.size();
    const qint64 width = RowWidth();
    while (true) {
        // Rows before the end of the change hold new text and cannot match an old one. At the end
        // of the text the loop goes on itself, so that the last row, possibly empty, is made
        // below.
        if (rejoin && start >= rejoin->changeEnd && start < size && RejoinAt(start, *rejoin))
            return;
        // Full rows of uniform glyphs are counted, not walked.
        if (width != NO_LIMIT && start < size) {
            const CTextRuns::RunView run = m_text.RunAt(m_text.RunIndexOf(start));
            if (run.bytes) {
                const GlyphMetrics& glyph = MetricsOf(run.glyphs);
                const int w = run.glyphs->Width();
                if (glyph.uniform && glyph.ink <= width && (start - run.start) % w == 0) {
                    // The first glyph needs its ink and each further one a whole width before its
                    // own ink: with whole 24, ink 16 and a width of 64 pixels this gives 1 + 48 /
                    // 24 = 3 glyphs. This is the same limit RowEnd applies glyph by glyph.
                    const qsizetype perRow = 1 + (width - glyph.ink) / glyph.whole;
                    const qsizetype left = (run.start + run.length - start) / w;
                    // Subtracting 1 leaves the run's last row, even a full one, to RowEnd, since
                    // it may continue into the next run. Of 10 glyphs at 3 a row, 3 rows are
                    // counted and 1 glyph is left; of 9, 2 rows are counted and 3 glyphs are left.
                    const qsizetype rows = (left - 1) / perRow;
                    if (rows > 0) {
                        PushRows(start, perRow * w, perRow * w, rows);
                        start += rows * perRow * w;
                    }
                }
            }
        }
        bool hard = false;
        qint64 used = 0;
        const qsizetype end = RowEnd(start, hard, &used);
        m_nWidest = std::max(m_nWidest, used);
        // The step includes the line break, so the next row starts after it. The loop goes on even
        // when that is the end of the text, which gives a text ending in a line break its empty
        // last row.
        if (hard) {
            PushRows(start, end - start, end + 1 - start, 1);
            start = end + 1;
            continue;
        }
        PushRows(start, end - start, end - start, 1);
        if (end >= size)
            break;
        start = end;
    }
}

const CMultiLineEdit::RowGroup& CMultiLineEdit::GroupOfRow(qsizetype row) const {
    // Finds the last group whose first row is not after the given one. Groups are sorted by first
    // row and by start, which lets RowOfOffset search them the same way. The list must not be
    // empty.
    const auto after =
        std::upper_bound(m_rows.begin(), m_rows.end(), row,
                         [](qsizetype r, const RowGroup& group) { return r < group.firstRow; });
    return after == m_rows.begin() ? m_rows.front() : *(after - 1);
}

qsizetype CMultiLineEdit::RowStart(qsizetype row) const {
    row = std::clamp<qsizetype>(row, 0, m_nRowCount - 1);
    const RowGroup& group = GroupOfRow(row);
    return group.start + (row - group.firstRow) * group.step;
}

qsizetype CMultiLineEdit::RowLength(qsizetype row) const {
    return GroupOfRow(std::clamp<qsizetype>(row, 0, m_nRowCount - 1)).length;
}

qsizetype CMultiLineEdit::RowOfOffset(qsizetype offset) const {
    // An offset where a wrapped row ends is also the start of the next row and is given to the
    // next; CaretRow corrects that for the caret. A line break belongs to the row it ends.
    const auto after =
        std::upper_bound(m_rows.begin(), m_rows.end(), offset,
                         [](qsizetype o, const RowGroup& group) { return o < group.start; });
    if (after == m_rows.begin())
        return 0;
    const RowGroup& group = *(after - 1);
    // The bound by the group's count is for the end of the text: with a single last row from 100
    // with step 20, offset 120 would come out as the row after it. A step of 0, as an empty last
    // row has, must not be divided by.
    const qsizetype within =
        group.step > 0 ? std::min(group.count - 1, (offset - group.start) / group.step) : 0;
    return group.firstRow + within;
}

qreal CMultiLineEdit::XOf(qsizetype rowStart, qsizetype offset) const {
    // The position includes the left margin but not the horizontal scrolling, which the callers
    // subtract. It is found by adding up the row from its start, so the cost grows with the length
    // of the row.
    const QString text = m_text.Text(rowStart, offset);
    qint64 x = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k].isHighSurrogate() && k + 1 < text.size() && text[k + 1].isLowSurrogate()) {
            x += Advance(QStringView(text).sliced(k, 2));
            ++k;
        } else {
            x += Advance(text[k].unicode());
        }
    }
    return MARGIN + static_cast<qreal>(x) / FX;
}

qsizetype CMultiLineEdit::FirstVisibleRow() const {
    return verticalScrollBar()->value();
}

int CMultiLineEdit::TopY() const {
    return FirstVisibleRow() > 0 ? 0 : MARGIN;
}

int CMultiLineEdit::RowsInView() const {
    // One row more than fits whole, to count the row cut off at the bottom edge.
    return viewport()->height() / LineHeight() + 1;
}

int CMultiLineEdit::FullRowsInView() const {
    return std::max(1, (viewport()->height() - TopY()) / LineHeight());
}

bool CMultiLineEdit::EndsSoftly(qsizetype row) const {
    // True when the next row starts right where this one ends, with no line break between them: a
    // row from 0 to 48 followed by one at 48 ends softly, while "ab\n" ends at 2 and the next row
    // starts at 3.
    return row + 1 < m_nRowCount && RowStart(row) + RowLength(row) == RowStart(row + 1);
}

qsizetype CMultiLineEdit::CaretRow() const {
    const qsizetype row = RowOfOffset(m_nCursor);
    // At a soft row end one offset stands for two places on the screen. The flag chooses the end
    // of the upper row; it counts only while the caret really stands at such a boundary, so a flag
    // left over after a new layout has no effect.
    if (m_bCaretAtRowEnd && row > 0 && m_nCursor == RowStart(row) && EndsSoftly(row - 1))
        return row - 1;
    return row;
}

QRect CMultiLineEdit::RectAt(qsizetype offset, qsizetype row) const {
    const int x = qFloor(XOf(RowStart(row), offset)) - horizontalScrollBar()->value();
    return QRect(x, RowY(row), 1, LineHeight());
}

QRect CMultiLineEdit::CursorRect(qsizetype offset) const {
    return RectAt(offset, RowOfOffset(offset));
}

qsizetype CMultiLineEdit::OffsetAt(QPoint point) const {
    bool rowEnd = false;
    return OffsetAt(point, rowEnd);
}

qsizetype CMultiLineEdit::OffsetAt(QPoint point, bool& rowEnd) const {
    const int dy = point.y() - TopY();
    // Division in C++ rounds toward zero, but a point above the view has to round away from it. At
    // a line height of 16, a point 1 pixel above gives -((1 + 15) / 16) = -1, the row before the
    // first visible one. A selection dragged out of the top needs this.
    const int lines = dy >= 0 ? dy / LineHeight() : -((-dy + LineHeight() - 1) / LineHeight());
    const qsizetype row = std::clamp<qsizetype>(FirstVisibleRow() + lines, 0, m_nRowCount - 1);
    const qsizetype start = RowStart(row);
    const QString text = m_text.Text(start, start + RowLength(row));
    const qreal target = point.x() + horizontalScrollBar()->value() - MARGIN;
    rowEnd = false;
    qreal x = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        qsizetype length = 1;
        qint64 advance = 0;
        if (text[k].isHighSurrogate() && k + 1 < text.size() && text[k + 1].isLowSurrogate()) {
            advance = Advance(QStringView(text).sliced(k, 2));
            length = 2;
        } else {
            advance = Advance(text[k].unicode());
        }
        const qreal next = x + static_cast<qreal>(advance) / FX;
        // The nearer side of a character wins. For one that reaches from 16 to 24, a point at 19
        // gives the offset before it and one at 20 the offset after it.
        if (target < (x + next) / 2)
            return start + k;
        x = next;
        k += length - 1;
    }
    // The point lies beyond the last character. The offset returned is the next row's start if the
    // row ends softly, so the caller is told to show the caret at this row's end.
    rowEnd = EndsSoftly(row);
    return start + text.size();
}

// ---- the text --------------------------------------------------------------

QString CMultiLineEdit::Text() const {
    // The whole string is composed only when somebody asks for it and then kept until the next
    // change, so repeated calls between two changes cost one composition.
    if (m_nComposedAt != m_nChanges) {
        m_composed = m_text.ToString();
        m_nComposedAt = m_nChanges;
    }
    return m_composed;
}

void CMultiLineEdit::Changed(qsizetype from, qsizetype removedLength, const QString& removed,
                             qsizetype inserted) {
    // To be called after m_text has been altered but while m_rows still describes the old text, as
    // the old rows are needed to find where the layout can be taken over. The removed length is
    // passed apart from the removed string, which stays empty when no assistive technology
    // listens.
    ++m_nChanges;
    // The composed copy is dropped at once instead of at the next call of Text, so that it takes
    // no memory while the text grows. The mark set next differs from the change count, so Text
    // composes again.
    m_composed.clear();
    m_nComposedAt = ~quint64(0);
    const qsizetype row = RowOfOffset(from);
    // A change can let the first word after it move up a row.
    const qsizetype fromRow = row > 0 ? row - 1 : 0;
    const qsizetype oldEnd = from + removedLength;
    // The right side is the length before the change: when 15 characters replaced 10 and the text
    // now has 1005, it was 1005 - 15 + 10 = 1000. An append has no text after it and is simply
    // laid out from the row before.
    if (m_nRowCount > 0 && oldEnd < m_text.size() - inserted + removedLength) {
        // Text follows the change: its rows are laid out again only until one
        // starts where a row started before, and the rest are moved.
        Rejoin rejoin;
        rejoin.changeEnd = from + inserted;
        rejoin.delta = inserted - removedLength;
        // The old rows from the end of the removed part on are copied here, because Relayout cuts
        // them out of m_rows. Rows before fromRow are not needed, as they stay in place.
        const qsizetype oldRow = std::max(fromRow, RowOfOffset(oldEnd));
        const auto group =
            std::upper_bound(m_rows.begin(), m_rows.end(), oldRow,
                             [](qsizetype r, const RowGroup& g) { return r < g.firstRow; }) -
            1;
        rejoin.tail.assign(group, m_rows.end());
        // The copied group may begin before oldRow, so its earlier rows are taken off. In a group
        // from row 10, offset 480 and step 48, an oldRow of 12 moves the start to 576.
        RowGroup& first = rejoin.tail.front();
        const qsizetype skip = oldRow - first.firstRow;
        first.firstRow += skip;
        first.start += skip * first.step;
        first.count -= skip;
        Relayout(fromRow, &rejoin);
    } else {
        Relayout(fromRow);
    }
    AdjustScrollBars();
    // A change that begins below the view shows nothing new, so text that arrives while the
    // operator reads further up causes no repaint here.
    if (row <= FirstVisibleRow() + RowsInView())
        viewport()->update();
    // Listeners find the new text, rows and scroll range in place. During an edit the caret has
    // not been set yet, as ReplaceText moves it after this returns.
    emit TextChanged();
    // A hidden box is not on the bus: what changes in it concerns nobody.
    if (QAccessible::isActive() && !isHidden()) {
        if (!removed.isEmpty()) {
            QAccessibleTextRemoveEvent event(this, static_cast<int>(from), removed);
            QAccessible::updateAccessibility(&event);
        }
        if (inserted > 0) {
            QAccessibleTextInsertEvent event(this, static_cast<int>(from),
                                             m_text.Text(from, from + inserted));
            QAccessible::updateAccessibility(&event);
        }
    }
}

QString CMultiLineEdit::RemovedText(qsizetype from, qsizetype to) const {
    // Only assistive technology hears what an edit removed.
    return QAccessible::isActive() ? m_text.Text(from, to) : QString();
}

void CMultiLineEdit::SetText(const QString& text) {
    SetContent(CTextRuns(AsPlainText(text)));
}

void CMultiLineEdit::SetContent(const CTextRuns& text) {
    // Has to be fetched before the text is replaced.
    const QString removed = RemovedText(0, m_text.size());
    m_text = text;
    // With the rows gone, Changed has no old layout to take over and lays out everything. The
    // caret and anchor are reset first, because their old offsets may lie beyond the new text.
    m_rows.clear();
    m_nRowCount = 0;
    m_nCursor = m_nAnchor = 0;
    Changed(0, 0, removed, m_text.size());
    viewport()->update();
    ShowFromStart();
}

void CMultiLineEdit::AppendText(QStringView more) {
    Append(CTextRuns(AsPlainText(more)));
}

void CMultiLineEdit::Append(const CTextRuns& more) {
    if (more.isEmpty())
        return;
    // Offsets before the end keep their meaning, so the caret and the
    // selection stay; a caret at the old end stays before the new text.
    const qsizetype from = m_text.size();
    m_text.Append(more);
    Changed(from, 0, {}, more.size());
    // The view goes along with growing text only if the operator last scrolled to the end;
    // otherwise it stays on the rows being read.
    if (m_bFollowEnd)
        SetScroll(verticalScrollBar()->maximum());
}

void CMultiLineEdit::ReplaceText(qsizetype from, qsizetype to, QStringView text) {
    // Takes the two offsets in either order and limits them to the text. An empty replacement
    // deletes the range. The read-only state is not looked at here, so the handlers for the
    // operator's edits have to test it before they call.
    from = std::clamp<qsizetype>(from, 0, m_text.size());
    to = std::clamp<qsizetype>(to, 0, m_text.size());
    if (from > to)
        std::swap(from, to);
    const QString plain = AsPlainText(text);
    if (from == to && plain.isEmpty())
        return;
    const QString removed = RemovedText(from, to);
    m_text.Replace(from, to, plain);
    Changed(from, to - from, removed, plain.size());
    // An edit ends a series of vertical moves, so the next one measures its column again.
    m_goalX = -1;
    MoveCursor(from + plain.size(), false);
}

void CMultiLineEdit::InsertAtCursor(QStringView text) {
    // Replaces the selection, or inserts at the caret when there is none, since both ends are then
    // the caret. Called with no text it deletes the selection, which is how cut and the Delete
    // entry of the menu use it.
    ReplaceText(SelectionStart(), SelectionEnd(), text);
    EnsureCursorVisible();
}

void CMultiLineEdit::SetWraps(bool wraps) {
    if (wraps == m_bWraps)
        return;
    m_bWraps = wraps;
    Relayout(0);
    AdjustScrollBars();
    viewport()->update();
}

void CMultiLineEdit::setReadOnly(bool readOnly) {
    m_bReadOnly = readOnly;
    // A read-only box accepts no input method and shows no caret, but selecting, copying and
    // scrolling still work. Its arrow cursor tells the operator so.
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->setCursor(readOnly ? Qt::ArrowCursor : Qt::IBeamCursor);
    update();
}

// ---- caret, selection, scrolling ------------------------------------------

void CMultiLineEdit::SetSelection(qsizetype anchor, qsizetype cursor) {
    const qsizetype before = m_nAnchor;
    m_nAnchor = std::clamp<qsizetype>(anchor, 0, m_text.size());
    // MoveCursor returns early when the caret stays where it is, so a change of the anchor alone
    // has to be repainted and announced here.
    if (m_nAnchor != before && m_nCursor == std::clamp<qsizetype>(cursor, 0, m_text.size())) {
        // Only the anchor moved: the selection still changed.
        viewport()->update();
        if (QAccessible::isActive()) {
            QAccessibleTextSelectionEvent selected(this, static_cast<int>(SelectionStart()),
                                                   static_cast<int>(SelectionEnd()));
            QAccessible::updateAccessibility(&selected);
        }
    }
    MoveCursor(cursor, true);
}

void CMultiLineEdit::MoveCursor(qsizetype offset, bool keepAnchor, bool rowEnd) {
    // Limiting the offset lets callers pass a caret plus or minus one at either end of the text.
    // Without keepAnchor the anchor goes along, which ends the selection. The view is not
    // scrolled; callers that want the caret in sight call EnsureCursorVisible afterwards.
    offset = std::clamp<qsizetype>(offset, 0, m_text.size());
    const bool hadSelection = HasSelection();
    const bool sideChanged = rowEnd != m_bCaretAtRowEnd;
    m_bCaretAtRowEnd = rowEnd;
    // The same offset may still move on the screen, from one side of a soft row end to the other,
    // and then only the caret is refreshed.
    if (offset == m_nCursor && (keepAnchor || m_nAnchor == offset)) {
        if (sideChanged)
            UpdateCaret();
        return;
    }
    m_nCursor = offset;
    if (!keepAnchor)
        m_nAnchor = offset;
    // The state before the move counts too, so that the highlight of a selection that has just
    // ended is wiped.
    if (hadSelection || HasSelection())
        viewport()->update();
    UpdateCaret();
    if (QAccessible::isActive() && !isHidden()) {
        QAccessibleTextCursorEvent moved(this, static_cast<int>(m_nCursor));
        QAccessible::updateAccessibility(&moved);
        if (hadSelection || HasSelection()) {
            QAccessibleTextSelectionEvent selected(this, static_cast<int>(SelectionStart()),
                                                   static_cast<int>(SelectionEnd()));
            QAccessible::updateAccessibility(&selected);
        }
    }
}

void CMultiLineEdit::selectAll() {
    SetSelection(0, m_text.size());
    PublishSelection();
}

void CMultiLineEdit::copy() {
    if (HasSelection())
        QApplication::clipboard()->setMimeData(
            new CRunsMimeData(m_text.Mid(SelectionStart(), SelectionEnd())));
}

void CMultiLineEdit::PublishSelection() {
    // For platforms with a second clipboard that holds the current selection, as X11 has;
    // elsewhere this does nothing. It is called when a selection is finished, not at each step of
    // a drag.
    QClipboard* clipboard = QApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(new CRunsMimeData(m_text.Mid(SelectionStart(), SelectionEnd())),
                               QClipboard::Selection);
}

void CMultiLineEdit::cut() {
    if (m_bReadOnly || !HasSelection())
        return;
    copy();
    InsertAtCursor({});
}

void CMultiLineEdit::paste() {
    if (m_bReadOnly)
        return;
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        InsertAtCursor(text);
}

void CMultiLineEdit::EnsureCursorVisible() {
    const qsizetype row = CaretRow();
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value()) {
        // Scrolls no further than needed. These calls are not marked as the program's own
        // scrolling, so OnScrolled treats them like the operator's: a caret that leads to the end
        // of the text makes the box follow the end.
        bar->setValue(static_cast<int>(row));
    } else {
        // Rows from a scrolled top start at the very top; the first below the margin.
        const int shown = std::max(1, viewport()->height() / LineHeight());
        if (row >= bar->value() + shown)
            bar->setValue(static_cast<int>(row - shown + 1));
    }
    if (!m_bWraps) {
        const int x = qCeil(XOf(RowStart(row), m_nCursor));
        QScrollBar* across = horizontalScrollBar();
        if (x < across->value() + MARGIN)
            across->setValue(x - MARGIN);
        else if (x > across->value() + viewport()->width() - MARGIN)
            across->setValue(x - viewport()->width() + MARGIN);
    }
}

void CMultiLineEdit::AdjustScrollBars() {
    // At the top the first row lies below the margin; scrolled, rows start at
    // the very top, so the last view ends with the last row at the bottom.
    const int fromTop = std::max(1, (viewport()->height() - MARGIN) / LineHeight());
    const int scrolled = std::max(1, viewport()->height() / LineHeight());
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(scrolled);
    // The two counts can differ by one. In a view 98 pixels high with rows of 16, 5 rows fit below
    // the margin and 6 without it. Six rows then still need one step of scrolling to show the last
    // one whole, although 6 - 6 is 0; hence the lower bound of 1.
    const qsizetype last =
        m_nRowCount <= fromTop ? 0 : std::max<qsizetype>(1, m_nRowCount - scrolled);
    const int value = bar->value();
    {
        // The scroll area lays its bars out again on every change of range,
        // to show or hide them; a bar that is always shown or never needs
        // none of that.
        const QSignalBlocker quiet(verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded ? nullptr
                                                                                      : bar);
        // A smaller range can push the bar to a new value. The counter keeps OnScrolled from
        // taking that for a scroll by the operator and changing whether the end is followed.
        ++m_nProgramScroll;
        bar->setRange(0,
                      static_cast<int>(std::min<qsizetype>(last, std::numeric_limits<int>::max())));
        --m_nProgramScroll;
    }
    // With the bar's signals blocked, a value changed by the new range scrolls nothing by itself,
    // so the repaint is asked for here.
    if (bar->value() != value)
        viewport()->update();
    QScrollBar* across = horizontalScrollBar();
    across->setPageStep(viewport()->width());
    const qint64 widest = m_bWraps ? 0 : m_nWidest / FX + 2 * MARGIN;
    across->setRange(0, static_cast<int>(std::max<qint64>(0, widest - viewport()->width())));
}

void CMultiLineEdit::ShowFromStart() {
    if (m_nCursor != 0 || HasSelection())
        MoveCursor(0, false);
    // Cleared here because SetScroll does not touch it: new content is shown from its top, and
    // later appends leave it there until the operator scrolls to the end.
    m_bFollowEnd = false;
    SetScroll(0);
    horizontalScrollBar()->setValue(0);
}

void CMultiLineEdit::SetScroll(qsizetype row) {
    // A counter instead of a flag, so that one guarded scroll inside another does not lift the
    // guard too early. The bar reports its new value during the call, while the counter is still
    // raised.
    ++m_nProgramScroll;
    verticalScrollBar()->setValue(static_cast<int>(row));
    --m_nProgramScroll;
}

void CMultiLineEdit::OnScrolled(int value) {
    // Whatever the operator used (wheel, bar, keys), the end they scrolled to
    // is followed; a box with nothing below its view was never scrolled.
    if (m_nProgramScroll == 0) {
        const int last = verticalScrollBar()->maximum();
        m_bFollowEnd = last > 0 && value >= last;
    }
}

void CMultiLineEdit::StartBlink() {
    // The caret is shown at once and its phase starts anew, so it stays visible while it is being
    // moved. The flash time covers a whole cycle: 1000 ms give half a second on and half a second
    // off. A time below 2 means no blinking, and the caret stays on.
    m_bCaretOn = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash >= 2)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void CMultiLineEdit::UpdateCaret() {
    if (hasFocus())
        StartBlink();
    viewport()->update();
}

void CMultiLineEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_autoScroll.timerId()) {
        AutoScroll();
        return;
    }
    if (event->timerId() == m_tripleClick.timerId()) {
        // This timer only measures how long a third press still counts as a triple click. It would
        // go on repeating, so it is stopped when the time is up.
        m_tripleClick.stop();
        return;
    }
    if (event->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    m_bCaretOn = !m_bCaretOn;
    viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
}

void CMultiLineEdit::scrollContentsBy(int, int) {
    // Vertical steps are rows, not pixels, so the picture cannot be shifted by the amounts given
    // and is painted again.
    viewport()->update();
}

qsizetype CMultiLineEdit::WordStart(qsizetype offset) const {
    // Goes back over blanks and then over the word before them: in "one two " from offset 8 to 7
    // and then to 4. WordEnd goes over the word first and then the blanks, from 0 to 3 to 4. Both
    // stop at a line break.
    while (offset > 0 && IsBlank(m_text.At(offset - 1)))
        --offset;
    while (offset > 0 && !IsBlank(m_text.At(offset - 1)) && m_text.At(offset - 1) != u'\n')
        --offset;
    return offset;
}

qsizetype CMultiLineEdit::WordEnd(qsizetype offset) const {
    const qsizetype size = m_text.size();
    while (offset < size && !IsBlank(m_text.At(offset)) && m_text.At(offset) != u'\n')
        ++offset;
    while (offset < size && IsBlank(m_text.At(offset)))
        ++offset;
    return offset;
}

// ---- painting --------------------------------------------------------------

void CMultiLineEdit::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setFont(font());
    const QPalette& colours = palette();
    const int lineHeight = LineHeight();
    // Valid only because LineHeight was called just before, which measures the ascent when the
    // font is new.
    const qreal ascent = m_ascent;
    const qsizetype first = FirstVisibleRow();
    const qsizetype selStart = SelectionStart();
    const qsizetype selEnd = SelectionEnd();
    const qsizetype caretRow = CaretRow();
    const qreal textRight = m_bWraps ? viewport()->width() - MARGIN : qreal(NO_LIMIT);
    enum Look { Plain, Selected, Preedit };
    qreal x = 0;
    int y = 0;
    // Draws a piece of one look where the row's advances put it; a tab is
    // only room.
    auto draw = [&](QStringView piece, Look look) {
        // Each round takes either one tab or the characters up to the next tab, so "a\tb" is drawn
        // in three pieces. The pen position x is shared by all calls for a row, so each piece
        // starts where the one before ended.
        qsizetype k = 0;
        while (k < piece.size()) {
            qsizetype next = k;
            qint64 advance = 0;
            while (next < piece.size() && (next == k || piece[next] != u'\t')) {
                if (piece[next].isHighSurrogate() && next + 1 < piece.size() &&
                    piece[next + 1].isLowSurrogate()) {
                    advance += Advance(piece.sliced(next, 2));
                    next += 2;
                } else {
                    advance += Advance(piece[next].unicode());
                    ++next;
                }
                if (piece[next - 1] == u'\t')
                    break;
            }
            const qreal width = static_cast<qreal>(advance) / FX;
            // The blank that ends a wrapped row may hang past the margin; its
            // highlight stops there, as in Qt's text edits.
            if (look == Selected)
                painter.fillRect(QRectF(x, y, std::min(x + width, textRight) - x, lineHeight),
                                 colours.brush(QPalette::Highlight));
            painter.setPen(
                colours.color(look == Selected ? QPalette::HighlightedText : QPalette::Text));
            if (piece[k] != u'\t')
                painter.drawText(QPointF(x, y + ascent), piece.sliced(k, next - k).toString());
            if (look == Preedit)
                painter.drawLine(QPointF(x, y + lineHeight - 1),
                                 QPointF(x + width, y + lineHeight - 1));
            x += width;
            k = next;
        }
    };
    // Draws the row's characters between two offsets, selected or not.
    auto drawSpan = [&](qsizetype from, qsizetype to) {
        // Cuts the span at the selection's ends, both limited to the span, and skips empty parts.
        // A row from 10 to 20 with a selection from 15 to 40 gives the cuts 10, 15, 20, 20: plain
        // up to 15, then selected.
        const qsizetype cuts[] = {from, std::clamp(selStart, from, to),
                                  std::clamp(selEnd, from, to), to};
        for (int i = 0; i < 3; ++i)
            if (cuts[i + 1] > cuts[i])
                draw(m_text.Text(cuts[i], cuts[i + 1]), i == 1 ? Selected : Plain);
    };
    for (qsizetype row = first; row < m_nRowCount; ++row) {
        y = RowY(row);
        if (y > event->rect().bottom())
            break;
        if (y + lineHeight < event->rect().top())
            continue;
        const qsizetype start = RowStart(row);
        const qsizetype end = start + RowLength(row);
        x = MARGIN - horizontalScrollBar()->value();
        // Text still being composed by an input method is not part of m_text. It is drawn between
        // the two halves of the caret's row, pushing the rest to the right without a new layout.
        if (!m_preedit.isEmpty() && row == caretRow) {
            drawSpan(start, m_nCursor);
            draw(m_preedit, Preedit);
            drawSpan(m_nCursor, end);
        } else {
            drawSpan(start, end);
        }
    }
    if (m_nDropAt >= 0)
        painter.fillRect(CursorRect(m_nDropAt), colours.color(QPalette::Text));
    if (hasFocus() && m_bCaretOn && !m_bReadOnly) {
        QRect caret = CaretRect();
        qint64 preedit = 0;
        for (const QChar c : m_preedit)
            preedit += Advance(c.unicode());
        // The caret belongs after the composed text, while its offset still points before it.
        caret.translate(qRound(static_cast<qreal>(preedit) / FX), 0);
        painter.fillRect(caret, colours.color(QPalette::Text));
    }
}

void CMultiLineEdit::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const int width = viewport()->width();
    // Rows depend on the width only, so a change of height needs no new layout.
    if (width != m_nLaidOutWidth) {
        m_nLaidOutWidth = width;
        const qsizetype row = FirstVisibleRow();
        // Row numbers change with the width, so the text at the top of the view is remembered by
        // its offset, before the layout, and found again after it. A box that follows the end goes
        // to the end instead.
        const qsizetype topOffset = RowStart(row);
        Relayout(0);
        AdjustScrollBars();
        SetScroll(m_bFollowEnd ? verticalScrollBar()->maximum() : RowOfOffset(topOffset));
    } else {
        AdjustScrollBars();
    }
}

void CMultiLineEdit::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // All stored measures belong to the old font and must go before Relayout, which would
        // otherwise break rows by them.
        m_bAdvancesKnown = false;
        m_nLineHeight = 0;
        m_wideAdvances.clear();
        m_glyphMetrics.clear();
        Relayout(0);
        AdjustScrollBars();
        viewport()->update();
    }
}

// ---- keyboard and input methods --------------------------------------------

bool CMultiLineEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Editing keys belong to the edit, not to a shortcut of the window.
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
            key->matches(QKeySequence::Paste) || key->matches(QKeySequence::SelectAll) ||
            key->matches(QKeySequence::Delete) || key->key() == Qt::Key_Backspace ||
            key->key() == Qt::Key_Home || key->key() == Qt::Key_End ||
            (!key->text().isEmpty() && key->text()[0].isPrint() &&
             !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))) {
            // Accepting this event makes Qt deliver the key as an ordinary key press instead of
            // triggering a shortcut.
            event->accept();
            return true;
        }
    }
    // QWidget would use Tab to move the focus before keyPressEvent saw it. The direct call lets
    // the edit insert the tab.
    if (event->type() == QEvent::KeyPress && !m_bTabChangesFocus) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void CMultiLineEdit::PageMove(int direction, bool keepAnchor) {
    // As Qt's text edits page: the view moves by the rows it showed whole, and
    // the caret keeps its place in the view; at either end it goes to the
    // first or the last row.
    EnsureCursorVisible();
    const qsizetype row = CaretRow();
    const qsizetype first = FirstVisibleRow();
    const int y = RowY(row);
    const int line = LineHeight();
    // The column aimed at is kept over several vertical moves, so the caret returns to it after
    // passing a short row. A negative value means there is none yet and it is taken from the
    // caret.
    if (m_goalX < 0)
        m_goalX = XOf(RowStart(row), m_nCursor);
    // Stays 0 when paging up with the first row already in view, which sends the caret to the
    // first row.
    qsizetype target = 0;
    if (direction > 0) {
        const int whole = FullRowsInView();
        if (first + whole >= m_nRowCount) {
            target = m_nRowCount - 1;
        } else {
            // The first row no higher in the view than the caret was.
            verticalScrollBar()->setValue(static_cast<int>(first + whole));
            const int below = std::max(0, y - TopY());
            // y was taken before the scroll. In a view of 6 whole rows scrolled from 0 to 6, with
            // rows of 16, a caret at y 52 gives 6 + (52 + 15) / 16 = row 10, the rounding up
            // keeping it from moving higher. When the bar stops short at its end, the bound of row
            // + 1 still moves the caret on.
            target = std::max(row + 1, FirstVisibleRow() + (below + line - 1) / line);
        }
    } else if (first > 0) {
        const int back = std::max(1, viewport()->height() / line);
        verticalScrollBar()->setValue(static_cast<int>(std::max<qsizetype>(0, first - back)));
        // The last row no lower in the view than the caret was.
        const int below = std::max(0, y - TopY());
        target = std::min(row - 1, FirstVisibleRow() + below / line);
    }
    target = std::clamp<qsizetype>(target, 0, m_nRowCount - 1);
    const qreal goal = m_goalX;
    bool rowEnd = false;
    const qsizetype at =
        OffsetAt(QPoint(qRound(goal) - horizontalScrollBar()->value(), RowY(target)), rowEnd);
    MoveCursor(at, keepAnchor, rowEnd);
    m_goalX = goal;
    EnsureCursorVisible();
}

void CMultiLineEdit::keyPressEvent(QKeyEvent* event) {
    const qsizetype size = m_text.size();
    // Moves the caret by rows while keeping its column. If the target is limited to the caret's
    // own row, there is none further on, and the caret goes to the start or the end of the text.
    auto vertical = [&](qsizetype rows, bool keep) {
        const qsizetype row = CaretRow();
        if (m_goalX < 0)
            m_goalX = XOf(RowStart(row), m_nCursor);
        const qsizetype target = std::clamp<qsizetype>(row + rows, 0, m_nRowCount - 1);
        const qreal goal = m_goalX;
        bool rowEnd = false;
        const qsizetype at =
            OffsetAt(QPoint(qRound(goal) - horizontalScrollBar()->value(), RowY(target)), rowEnd);
        if (target == row)
            MoveCursor(rows < 0 ? 0 : size, keep);
        else
            MoveCursor(at, keep, rowEnd);
        m_goalX = goal;
        EnsureCursorVisible();
    };
    // Each entry pairs the key that moves with the one that selects. The target is a function so
    // that only the one matched is computed, and the offsets are limited later by MoveCursor.
    struct Move {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        std::function<qsizetype()> to;
        bool rowEnd = false;
    };
    const qsizetype row = CaretRow();
    const Move moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar,
         [&] {
             // With a selection and no Shift the arrow only ends the selection, at the side it
             // points to, and moves no character further.
             return HasSelection() && !(event->modifiers() & Qt::ShiftModifier) ? SelectionEnd()
                                                                                : m_nCursor + 1;
         }},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
         [&] {
             return HasSelection() && !(event->modifiers() & Qt::ShiftModifier) ? SelectionStart()
                                                                                : m_nCursor - 1;
         }},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord,
         [&] { return WordEnd(m_nCursor); }},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
         [&] { return WordStart(m_nCursor); }},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine,
         [&] { return RowStart(row); }},
        // The end of a row the next goes on from is also the next row's start:
        // the caret shows at this row's end.
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine,
         [&] { return RowStart(row) + RowLength(row); }, EndsSoftly(row)},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument,
         [&] { return qsizetype(0); }},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument,
         [&] { return size; }},
    };
    for (const Move& move : moves) {
        const bool select = event->matches(move.select);
        if (select || event->matches(move.move)) {
            MoveCursor(move.to(), select, move.rowEnd);
            // A horizontal move sets a new column, so the next vertical move has to measure it.
            m_goalX = -1;
            EnsureCursorVisible();
            if (select)
                PublishSelection();
            return;
        }
    }
    const std::pair<QKeySequence::StandardKey, QKeySequence::StandardKey> lines[] = {
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
    };
    const qsizetype steps[] = {1, -1};
    for (int i = 0; i < 2; ++i) {
        const bool select = event->matches(lines[i].second);
        if (select || event->matches(lines[i].first)) {
            vertical(steps[i], select);
            if (select)
                PublishSelection();
            return;
        }
    }
    const std::pair<QKeySequence::StandardKey, QKeySequence::StandardKey> pages[] = {
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
    };
    for (int i = 0; i < 2; ++i) {
        const bool select = event->matches(pages[i].second);
        if (select || event->matches(pages[i].first)) {
            PageMove(i == 0 ? 1 : -1, select);
            if (select)
                PublishSelection();
            return;
        }
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    // The keys above work in a read-only box; those below change the text. An ignored key goes on
    // to the parent widget.
    if (m_bReadOnly) {
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    // With a selection, the word commands are passed over here, as they apply to the caret alone.
    if (event->matches(QKeySequence::DeleteEndOfWord) && !HasSelection()) {
        ReplaceText(m_nCursor, WordEnd(m_nCursor), {});
        return;
    }
    if (event->matches(QKeySequence::DeleteStartOfWord) && !HasSelection()) {
        ReplaceText(WordStart(m_nCursor), m_nCursor, {});
        return;
    }
    if (event->key() == Qt::Key_Backspace || event->matches(QKeySequence::Delete)) {
        if (HasSelection()) {
            InsertAtCursor({});
        } else {
            const bool back = event->key() == Qt::Key_Backspace;
            qsizetype from = back ? m_nCursor - 1 : m_nCursor;
            qsizetype to = from + 1;
            // A surrogate pair is deleted as one character. With its halves at 4 and 5, Delete at
            // 4 extends the end to 6, and Backspace at 6 starts with 5 to 6 and takes in 4 as
            // well.
            if (from >= 0 && from + 1 < size && QChar::isHighSurrogate(m_text.At(from)) &&
                QChar::isLowSurrogate(m_text.At(from + 1)))
                to = from + 2;
            else if (back && from > 0 && QChar::isLowSurrogate(m_text.At(from)) &&
                     QChar::isHighSurrogate(m_text.At(from - 1)))
                --from;
            // Backspace at the start of the text gives -1 and Delete at its end a range beyond it;
            // both do nothing.
            if (from >= 0 && to <= size)
                ReplaceText(from, to, {});
        }
        EnsureCursorVisible();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        InsertAtCursor(u"\n");
        return;
    }
    const QString text = event->text();
    // Control and Alt combinations are left out, as they are commands and not text. A tab is not
    // printable and is let in by name.
    if (!text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        (text[0].isPrint() || text[0] == u'\t')) {
        InsertAtCursor(text);
        return;
    }
    event->ignore();
}

void CMultiLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (m_bReadOnly) {
        event->ignore();
        return;
    }
    const QString commit = event->commitString();
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        qsizetype from = SelectionStart();
        qsizetype to = SelectionEnd();
        // The range to replace is given relative to the caret: at caret 10, a start of -3 and a
        // length of 3 replace 7 to 10. An existing selection takes precedence over it.
        if (event->replacementLength() > 0 && !HasSelection()) {
            from = std::clamp<qsizetype>(m_nCursor + event->replacementStart(), 0, m_text.size());
            to = std::clamp<qsizetype>(from + event->replacementLength(), 0, m_text.size());
        }
        ReplaceText(from, to, commit);
    }
    // Kept apart from the text until it is committed, so offsets, the text read by others and the
    // layout do not know of it.
    m_preedit = event->preeditString();
    viewport()->update();
    EnsureCursorVisible();
    event->accept();
}

QVariant CMultiLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    const qsizetype row = CaretRow();
    const qsizetype start = RowStart(row);
    switch (query) {
    case Qt::ImEnabled:
        return !m_bReadOnly;
    case Qt::ImCursorRectangle:
        // Input methods expect the widget's coordinates, while the caret's rectangle is in those
        // of the viewport.
        return QRect(CaretRect().translated(viewport()->pos()));
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        // The surrounding text given below is the caret's row alone, so the caret and anchor are
        // counted from that row's start: offset 104 in a row from 100 is 4. An anchor in another
        // row is moved to the nearer end of this one.
        return static_cast<int>(m_nCursor - start);
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp(m_nAnchor, start, start + RowLength(row)) - start);
    case Qt::ImSurroundingText:
        return m_text.Text(start, start + RowLength(row));
    case Qt::ImCurrentSelection:
        return m_text.Text(SelectionStart(), SelectionEnd());
    case Qt::ImAbsolutePosition:
        return static_cast<qlonglong>(m_nCursor);
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- mouse and dragging ----------------------------------------------------

void CMultiLineEdit::mousePressEvent(QMouseEvent* event) {
    bool rowEnd = false;
    const QPoint pos = event->position().toPoint();
    const qsizetype at = OffsetAt(pos, rowEnd);
    m_goalX = -1;
    if (event->button() == Qt::MiddleButton && !m_bReadOnly &&
        QApplication::clipboard()->supportsSelection()) {
        // The caret goes to the pointer first, which ends the selection, so the pasted text does
        // not replace it.
        MoveCursor(at, false);
        InsertAtCursor(QApplication::clipboard()->text(QClipboard::Selection));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_dragPos = pos;
    // A third press soon after a double click, where it was, selects the row.
    if (m_tripleClick.isActive() &&
        (pos - m_tripleClickAt).manhattanLength() < QApplication::startDragDistance()) {
        m_tripleClick.stop();
        m_unit = Unit::Rows;
        // No unit chosen yet: the call that follows stores the row under the pointer as the one
        // the selection grows from.
        m_nUnitFrom = m_nUnitTo = -1;
        SelectByUnit(at, rowEnd);
        m_bSelecting = true;
        return;
    }
    m_unit = Unit::Chars;
    if (!(event->modifiers() & Qt::ShiftModifier) && HasSelection() && at >= SelectionStart() &&
        at < SelectionEnd()) {
        // A press inside the selection can start a drag or be a plain click. The selection is kept
        // until the pointer has moved far enough, or until the button is released, which then sets
        // the caret there.
        m_bMaybeDrag = true;
        m_pressPos = pos;
        return;
    }
    MoveCursor(at, event->modifiers() & Qt::ShiftModifier, rowEnd);
    m_bSelecting = true;
}

void CMultiLineEdit::SelectByUnit(qsizetype at, bool rowEnd) {
    if (m_unit == Unit::Chars) {
        MoveCursor(at, true, rowEnd);
        return;
    }
    // The word or row under the pointer, and the one the double or triple
    // click chose, make the selection between them.
    qsizetype from = at;
    qsizetype to = at;
    if (m_unit == Unit::Words) {
        while (from > 0 && !IsBlank(m_text.At(from - 1)) && m_text.At(from - 1) != u'\n')
            --from;
        while (to < m_text.size() && !IsBlank(m_text.At(to)) && m_text.At(to) != u'\n')
            ++to;
    } else {
        // At a soft row end the offset is already the next row's start, so the row clicked is
        // found from the character before it.
        const qsizetype row = rowEnd && at > 0 ? RowOfOffset(at - 1) : RowOfOffset(at);
        from = RowStart(row);
        to = from + RowLength(row);
        // A row that ends its line takes the line break with it.
        if (to < m_text.size() && !EndsSoftly(row))
            ++to;
    }
    // The first call after a double or triple click fixes the unit the selection grows from; later
    // calls of the same drag keep it.
    if (m_nUnitFrom < 0) {
        m_nUnitFrom = from;
        m_nUnitTo = to;
    }
    // The anchor goes to the far side of the first unit, so that unit stays selected in both
    // directions. From a word at 10 to 15, a pointer over a word at 2 to 6 selects from 15 back to
    // 2, and one over 20 to 24 selects from 10 to 24.
    if (from < m_nUnitFrom)
        SetSelection(m_nUnitTo, from);
    else
        SetSelection(m_nUnitFrom, std::max(to, m_nUnitTo));
}

void CMultiLineEdit::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    if (m_bMaybeDrag) {
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        m_bMaybeDrag = false;
        auto* data = new CRunsMimeData(m_text.Mid(SelectionStart(), SelectionEnd()));
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        // Returns when the drag is over, so the result can be handled right here. A read-only box
        // offers copying only, as its text must stay.
        const Qt::DropAction done = drag->exec(
            m_bReadOnly ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        // A move into this edit was done by its drop; elsewhere, the text leaves.
        if (done == Qt::MoveAction && drag->target() != this && drag->target() != viewport())
            InsertAtCursor({});
        return;
    }
    if (!m_bSelecting)
        return;
    m_dragPos = pos;
    bool rowEnd = false;
    SelectByUnit(OffsetAt(pos, rowEnd), rowEnd);
    EnsureCursorVisible();
    // Held outside the box, the selection goes on with the scrolling.
    if (viewport()->rect().contains(pos))
        m_autoScroll.stop();
    else if (!m_autoScroll.isActive())
        m_autoScroll.start(100, this);
}

void CMultiLineEdit::AutoScroll() {
    // As Qt's text edits do: the farther outside, the sooner the next row.
    const QRect visible = viewport()->rect();
    const QPoint pos = m_dragPos;
    // The distance by which the pointer is above or below the view, negative inside it. In a view
    // 100 pixels high, a pointer at y 110 gives 110 - 100 = 10.
    const int deltaY =
        std::max(pos.y() - visible.top(), visible.bottom() - pos.y()) - visible.height();
    if (deltaY < 0) {
        m_autoScroll.stop();
        return;
    }
    const int delta = std::max(deltaY, 7);
    // The wait shrinks with the square of the distance: up to 7 pixels outside it is 4900 / 49 =
    // 100 ms, at 10 pixels 49 ms and at 70 pixels 1 ms.
    m_autoScroll.start(4900 / (delta * delta), this);
    if (deltaY > 0)
        verticalScrollBar()->triggerAction(pos.y() < visible.center().y()
                                               ? QAbstractSlider::SliderSingleStepSub
                                               : QAbstractSlider::SliderSingleStepAdd);
    bool rowEnd = false;
    // The pointer may be at rest, but other text lies under it after the scroll, so the selection
    // is extended from here as well.
    SelectByUnit(OffsetAt(pos, rowEnd), rowEnd);
}

void CMultiLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    // The press was inside the selection and no drag came of it, so it was a click after all.
    if (m_bMaybeDrag)
        MoveCursor(OffsetAt(event->position().toPoint()), false);
    if (m_bSelecting)
        PublishSelection();
    m_autoScroll.stop();
    m_bMaybeDrag = false;
    m_bSelecting = false;
}

void CMultiLineEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_dragPos = event->position().toPoint();
    m_tripleClickAt = m_dragPos;
    // The press that may follow within this time, close to this place, is taken by mousePressEvent
    // as the third of a triple click.
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
    m_bMaybeDrag = false;
    m_unit = Unit::Words;
    m_nUnitFrom = m_nUnitTo = -1;
    bool rowEnd = false;
    SelectByUnit(OffsetAt(m_dragPos, rowEnd), rowEnd);
    m_bSelecting = true;
}

QMenu* CMultiLineEdit::CreateContextMenu() {
    // The menu is a child of the edit, so it goes at the latest with it. The caller decides how to
    // show it and when to delete it.
    auto* menu = new QMenu(this);
    const bool selected = HasSelection();
    const bool editable = !m_bReadOnly;
    auto add = [&](const char* text, bool enabled, QKeySequence::StandardKey key, auto action) {
        QAction* item = menu->addAction(ActionText(text), this, action);
        // The state is fixed when the menu is built, so a menu has to be created anew each time it
        // is shown.
        item->setEnabled(enabled);
        item->setShortcut(key);
    };
    add("Cu&t", editable && selected, QKeySequence::Cut, [this] { cut(); });
    add("&Copy", selected, QKeySequence::Copy, [this] { copy(); });
    add("&Paste", editable && !QApplication::clipboard()->text().isEmpty(), QKeySequence::Paste,
        [this] { paste(); });
    add("Delete", editable && selected, QKeySequence::UnknownKey, [this] { InsertAtCursor({}); });
    menu->addSeparator();
    add("Select All", !m_text.isEmpty(), QKeySequence::SelectAll, [this] { selectAll(); });
    return menu;
}

void CMultiLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    // popup returns while the menu is still open, so it has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CMultiLineEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (m_bReadOnly || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void CMultiLineEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (m_bReadOnly || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // paintEvent draws a mark at this offset while it is not negative; dragLeaveEvent and
    // dropEvent take it away again.
    m_nDropAt = OffsetAt(event->position().toPoint());
    viewport()->update();
    event->acceptProposedAction();
}

void CMultiLineEdit::dragLeaveEvent(QDragLeaveEvent*) {
    m_nDropAt = -1;
    viewport()->update();
}

void CMultiLineEdit::dropEvent(QDropEvent* event) {
    m_nDropAt = -1;
    if (m_bReadOnly || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    qsizetype at = OffsetAt(event->position().toPoint());
    const QString text = event->mimeData()->text();
    const bool fromHere = event->source() == this;
    if (fromHere && event->dropAction() == Qt::MoveAction) {
        // Text dropped onto itself or at its own edge would end up where it was, so nothing is
        // changed. The selection stays.
        if (at >= SelectionStart() && at <= SelectionEnd()) {
            event->acceptProposedAction();
            viewport()->update();
            return;
        }
        const qsizetype from = SelectionStart();
        const qsizetype to = SelectionEnd();
        ReplaceText(from, to, {});
        // Taking the text out moves what follows it: with a selection from 10 to 15, a drop at 20
        // has to go in at 15.
        if (at > to)
            at -= to - from;
    }
    ReplaceText(at, at, text);
    // Measured after conversion, because the text inserted can be shorter than the text dropped
    // when its line breaks were pairs.
    SetSelection(at, at + AsPlainText(text).size());
    event->acceptProposedAction();
    setFocus();
}

void CMultiLineEdit::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    StartBlink();
    viewport()->update();
}

void CMultiLineEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // Without the focus the caret is neither drawn nor timed; StartBlink brings both back when the
    // focus returns.
    m_blink.stop();
    m_bCaretOn = false;
    viewport()->update();
}
