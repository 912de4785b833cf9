#pragma once

#include "platform/window/CTextRuns.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringView>
#include <vector>

class QMenu;

// A multi-line edit whose cost does not grow with the length of its text.
//
// The text is a CTextRuns: what the program appends as bytes stays bytes,
// shared with the window's field, and what the operator types or pastes is
// kept as characters. The edit keeps an index of where each visual row
// starts at its width, in which rows of equal length that follow each other
// take one entry; it paints only the rows in view and composes the text of a
// range only when asked for it. Caret, selection, keyboard, mouse, dragging,
// the clipboard, input methods and the accessibility interface all work on
// offsets into the text. There is no undo, as in the classic edit.
class CMultiLineEdit : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit CMultiLineEdit(QWidget* parent = nullptr);

    // The whole text, composed on demand and kept until it changes.
    QString Text() const;
    qsizetype TextLength() const { return m_text.size(); }
    const CTextRuns& Content() const { return m_text; }
    QString TextBetween(qsizetype from, qsizetype to) const { return m_text.Text(from, to); }

    // Replace the whole text: the box then shows it from its first line, the
    // caret at the start.
    void SetText(const QString& text);
    void SetContent(const CTextRuns& text);
    // Add to the end: the view, the caret and the selection stay where they
    // are, unless the operator scrolled to the end, where the view follows.
    void AppendText(QStringView more);
    void Append(const CTextRuns& more);
    // Replaces the text between two offsets, as the operator would; the caret
    // ends after the new text.
    void ReplaceText(qsizetype from, qsizetype to, QStringView text);
    // Counts every change of the text, whoever made it; a new width that only
    // moves the rows does not count.
    quint64 ChangeCount() const { return m_nChanges; }

    bool Wraps() const { return m_bWraps; }
    void SetWraps(bool wraps);
    bool isReadOnly() const { return m_bReadOnly; }
    void setReadOnly(bool readOnly);
    void setTabChangesFocus(bool changes) { m_bTabChangesFocus = changes; }

    // The caret and the selection, as offsets into the text.
    qsizetype CursorPosition() const { return m_nCursor; }
    qsizetype SelectionStart() const { return std::min(m_nAnchor, m_nCursor); }
    qsizetype SelectionEnd() const { return std::max(m_nAnchor, m_nCursor); }
    bool HasSelection() const { return m_nAnchor != m_nCursor; }
    void SetSelection(qsizetype anchor, qsizetype cursor);
    void SetCursorPosition(qsizetype offset) { SetSelection(offset, offset); }
    void selectAll();
    void copy();
    void cut();
    void paste();
    void EnsureCursorVisible();

    // Rows: how many, which is first in view, and where one starts.
    qsizetype RowCount() const { return m_nRowCount; }
    qsizetype FirstVisibleRow() const;
    int RowsInView() const;
    qsizetype RowStart(qsizetype row) const;
    qsizetype RowLength(qsizetype row) const;
    qsizetype RowOfOffset(qsizetype offset) const;
    // Where an offset shows in the viewport, and the offset nearest a point.
    QRect CursorRect(qsizetype offset) const;
    qsizetype OffsetAt(QPoint viewportPoint) const;
    // Where the caret shows: at the end of a row it was put at the end of,
    // although the next row starts at the same offset.
    QRect CaretRect() const { return RectAt(m_nCursor, CaretRow()); }
    qsizetype CaretRow() const;
    // True while the view follows the newest rows: the operator scrolled to
    // the end and has not scrolled away since.
    bool FollowsEnd() const { return m_bFollowEnd; }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // The text changed, whoever changed it.
    void TextChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Rows of one length that follow each other: row `firstRow + i` starts at
    // `start + i * step` and shows `length` characters; a step longer than the
    // length skips the line break that ends the row.
    struct RowGroup {
        qsizetype firstRow = 0;
        qsizetype start = 0;
        qsizetype length = 0;
        qsizetype step = 0;
        qsizetype count = 0;
    };
    // What a byte's glyph takes on a row. Uniform glyphs all have one
    // advance, end in a single blank and hold no other: such a run of bytes
    // breaks into rows between glyphs only, and its full rows all hold the
    // same number of them.
    struct GlyphMetrics {
        bool uniform = false;
        qint64 whole = 0;
        qint64 ink = 0; // without the blank, which may hang past the edge
    };

    // Advances in 1/64 pixel, so that a row's sum does not depend on the
    // order it was added up in.
    qint64 Advance(char16_t c) const;
    qint64 Advance(QStringView pair) const;
    const GlyphMetrics& MetricsOf(const CByteGlyphs* glyphs) const;
    qint64 RowWidth() const;
    int LineHeight() const;
    // The end of the row that starts at `start`; `hard` tells whether a line
    // break ends it (it then lies at the end returned).
    qsizetype RowEnd(qsizetype start, bool& hard, qint64* used = nullptr) const;
    void PushRows(qsizetype start, qsizetype length, qsizetype step, qsizetype count);
    // The rows after a change, as they were, and how far the change moved them.
    struct Rejoin {
        qsizetype changeEnd = 0;
        qsizetype delta = 0;
        std::vector<RowGroup> tail;
        size_t next = 0;
    };
    // Lays the rows out again from a row to the end of the text, or, after a
    // change, until a row starts where one did before it.
    void Relayout(qsizetype fromRow, Rejoin* rejoin = nullptr);
    bool RejoinAt(qsizetype start, Rejoin& rejoin);
    const RowGroup& GroupOfRow(qsizetype row) const;
    qreal XOf(qsizetype rowStart, qsizetype offset) const;
    // The top of a row in the viewport: the first row of the text lies below
    // the margin, a row scrolled to the top at the very top.
    int TopY() const;
    int RowY(qsizetype row) const {
        return TopY() + static_cast<int>(row - FirstVisibleRow()) * LineHeight();
    }
    QRect RectAt(qsizetype offset, qsizetype row) const;
    // The offset nearest a point; `rowEnd` tells whether it lies past the end
    // of a row that the next row goes on from.
    qsizetype OffsetAt(QPoint viewportPoint, bool& rowEnd) const;
    bool EndsSoftly(qsizetype row) const;
    int FullRowsInView() const;
    void PageMove(int direction, bool keepAnchor);

    // After a change of the text: the rows from it on, the scroll bars, the
    // view, and the accessibility events.
    void Changed(qsizetype from, qsizetype removedLength, const QString& removed,
                 qsizetype inserted);
    QString RemovedText(qsizetype from, qsizetype to) const;
    void AdjustScrollBars();
    void ShowFromStart();
    void InsertAtCursor(QStringView text);
    void MoveCursor(qsizetype offset, bool keepAnchor, bool rowEnd = false);
    // Scrolling done by the program, not the operator, leaves following alone.
    void SetScroll(qsizetype row);
    void OnScrolled(int value);
    // The operator's selection becomes the X11 primary selection.
    void PublishSelection();
    void SelectByUnit(qsizetype at, bool rowEnd);
    void AutoScroll();
    void StartBlink();
    void UpdateCaret();
    qsizetype WordStart(qsizetype offset) const;
    qsizetype WordEnd(qsizetype offset) const;
    QMenu* CreateContextMenu();

    CTextRuns m_text;
    quint64 m_nChanges = 0;
    mutable QString m_composed;
    mutable quint64 m_nComposedAt = ~quint64(0);

    std::vector<RowGroup> m_rows;
    qsizetype m_nRowCount = 0;
    qint64 m_nWidest = 0;
    int m_nLaidOutWidth = -1;

    qsizetype m_nCursor = 0;
    qsizetype m_nAnchor = 0;
    qreal m_goalX = -1;
    QString m_preedit;
    bool m_bCaretOn = false;
    QBasicTimer m_blink;
    qsizetype m_nDropAt = -1;
    QPoint m_pressPos;
    bool m_bMaybeDrag = false;
    bool m_bSelecting = false;
    // The caret at a row's end shows there, not at the next row's start.
    bool m_bCaretAtRowEnd = false;
    bool m_bFollowEnd = false;
    int m_nProgramScroll = 0;
    // A drag's pointer, and what a double or triple click selects by.
    QPoint m_dragPos;
    QBasicTimer m_autoScroll;
    enum class Unit { Chars, Words, Rows } m_unit = Unit::Chars;
    qsizetype m_nUnitFrom = 0;
    qsizetype m_nUnitTo = 0;
    QBasicTimer m_tripleClick;
    QPoint m_tripleClickAt;

    bool m_bWraps = true;
    bool m_bReadOnly = false;
    bool m_bTabChangesFocus = true;

    mutable qint64 m_advances[256] = {};
    mutable bool m_bAdvancesKnown = false;
    mutable int m_nLineHeight = 0;
    mutable qreal m_ascent = 0;
    mutable QHash<char32_t, qint64> m_wideAdvances;
    mutable std::vector<std::pair<const CByteGlyphs*, GlyphMetrics>> m_glyphMetrics;
};
