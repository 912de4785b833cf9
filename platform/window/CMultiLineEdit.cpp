#include "platform/window/CMultiLineEdit.h"

#include "platform/window/CMultiLineEditAccessible.h"
#include "platform/window/CSteadyScrollBar.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QFontMetricsF>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtMath>
#include <mutex>
#include <vector>

namespace {
// The user state of a block that goes on with the line of the block before:
// the break between them is on screen only.
constexpr int ROW_CONTINUES = 1;

// Spare pixels, so that a row our measure fits is never wrapped once more by
// Qt's own layout over a rounding difference.
constexpr qreal ROW_SLACK = 2;

bool IsHardBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// What toPlainText makes of the separators and spaces Qt keeps in a block.
void AsPlainText(QString& text) {
    for (QChar& c : text) {
        switch (c.unicode()) {
        case 0xFDD0: // frame start
        case 0xFDD1: // frame end
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
            c = u'\n';
            break;
        case QChar::Nbsp:
            c = u' ';
            break;
        default:
            break;
        }
    }
}
} // namespace

// Text laid out as rows: the rows joined with '\n', and for each '\n' whether
// the break is the text's own or only the display's.
struct CMultiLineEdit::Rows {
    QString joined;
    std::vector<bool> soft;
    // Where in `joined` the asked-for index of the source text went.
    qsizetype mark = -1;
};

CMultiLineEdit::CMultiLineEdit(QWidget* parent) : QPlainTextEdit(parent) {
    static std::once_flag accessible;
    std::call_once(accessible,
                   [] { QAccessible::installFactory(&CMultiLineEditAccessible::Create); });
    // The window sets the text on every show; an undo history of that would
    // keep every copy alive.
    document()->setUndoRedoEnabled(false);
    // The scroll bar's range changes with every row added: it repaints only
    // when that shows, and then alone, not with the frame and the group box
    // behind it.
    setVerticalScrollBar(new CSteadyScrollBar(Qt::Vertical, this));
    verticalScrollBar()->setAutoFillBackground(true);
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (!m_bRewrapping)
            ++m_nChanges;
    });
}

bool CMultiLineEdit::Wraps() const {
    return lineWrapMode() == QPlainTextEdit::WidgetWidth;
}

qreal CMultiLineEdit::RowWidth() const {
    return viewport()->width() - 2 * document()->documentMargin() - ROW_SLACK;
}

qreal CMultiLineEdit::Advance(QChar c) const {
    if (!m_bAdvancesKnown) {
        const QFontMetricsF metrics(font());
        for (int i = 0; i < 256; ++i)
            m_advances[i] = metrics.horizontalAdvance(QChar(i));
        m_bAdvancesKnown = true;
    }
    if (c == u'\t')
        return tabStopDistance();
    if (c.unicode() < 256)
        return m_advances[c.unicode()];
    return QFontMetricsF(font()).horizontalAdvance(c);
}

qsizetype CMultiLineEdit::RowEnd(QStringView paragraph, qsizetype from) const {
    const qreal width = RowWidth();
    const qsizetype size = paragraph.size();
    if (width <= 0)
        return size;
    qreal used = 0;
    qsizetype breakAfter = -1;
    for (qsizetype k = from; k < size; ++k) {
        const QChar c = paragraph[k];
        // Blanks may hang past the edge, as in Qt's layout; a row ends after them.
        if (IsBlank(c)) {
            breakAfter = k + 1;
            used += Advance(c);
            continue;
        }
        qreal advance = 0;
        qsizetype length = 1;
        if (c.isHighSurrogate() && k + 1 < size && paragraph[k + 1].isLowSurrogate()) {
            advance = QFontMetricsF(font()).horizontalAdvance(paragraph.sliced(k, 2).toString());
            length = 2;
        } else {
            advance = Advance(c);
        }
        if (used + advance > width && k > from)
            return breakAfter > from ? breakAfter : k;
        used += advance;
        k += length - 1;
    }
    return size;
}

CMultiLineEdit::Rows CMultiLineEdit::MakeRows(QStringView text, qsizetype mark) const {
    Rows rows;
    rows.joined.reserve(text.size() + text.size() / 16 + 1);
    const bool wraps = Wraps();
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (true) {
        qsizetype end = start;
        while (end < n && !IsHardBreak(text[end]))
            ++end;
        const QStringView paragraph = text.first(end);
        qsizetype row = start;
        do {
            const qsizetype rowEnd = wraps ? RowEnd(paragraph, row) : end;
            if (rows.mark < 0 && mark >= row && mark <= rowEnd)
                rows.mark = rows.joined.size() + (mark - row);
            rows.joined += text.sliced(row, rowEnd - row);
            row = rowEnd;
            if (row < end) {
                rows.joined += u'\n';
                rows.soft.push_back(true);
            }
        } while (row < end);
        if (end >= n)
            break;
        qsizetype next = end + 1;
        if (text[end] == u'\r' && next < n && text[next] == u'\n')
            ++next;
        rows.joined += u'\n';
        rows.soft.push_back(false);
        start = next;
    }
    if (rows.mark < 0)
        rows.mark = rows.joined.size();
    return rows;
}

void CMultiLineEdit::MarkBreaks(const QTextBlock& before, const std::vector<bool>& soft) {
    QTextBlock block = before.next();
    for (const bool isSoft : soft) {
        if (!block.isValid())
            break;
        block.setUserState(isSoft ? ROW_CONTINUES : -1);
        block = block.next();
    }
}

QString CMultiLineEdit::Text() const {
    const QTextDocument* doc = document();
    QString text;
    text.reserve(doc->characterCount());
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block != doc->begin() && block.userState() != ROW_CONTINUES)
            text += u'\n';
        text += block.text();
    }
    AsPlainText(text);
    return text;
}

qsizetype CMultiLineEdit::TextLength() const {
    const QTextDocument* doc = document();
    qsizetype length = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block != doc->begin() && block.userState() != ROW_CONTINUES)
            ++length;
        length += block.length() - 1;
    }
    return length;
}

void CMultiLineEdit::SetText(const QString& text) {
    const Rows rows = MakeRows(text, -1);
    setPlainText(rows.joined);
    MarkBreaks(document()->begin(), rows.soft);
    ShowFromStart();
}

void CMultiLineEdit::AppendText(QStringView more) {
    if (more.isEmpty()) {
        ShowFromStart();
        return;
    }
    const QTextBlock last = document()->lastBlock();
    const QString lead = last.text();
    QString combined = lead;
    combined += more;
    const Rows rows = MakeRows(combined, -1);
    // The last row keeps what still fits; the rest of it moves to the next row.
    qsizetype keep = rows.joined.indexOf(u'\n');
    if (keep < 0 || keep > lead.size())
        keep = lead.size();
    // Qt's plain-text layout repaints the whole view when a change adds more
    // than one block, wherever they are, and sizes the scroll bar by laying
    // out the last rows, which then keep a layout each for good. Its signals
    // stay quiet during the insert; the scroll bar's range follows from the
    // number of rows, and the view repaints only when the change reaches into
    // it. Rows below the view are never laid out or painted.
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const int firstChanged = last.blockNumber();
    {
        const QSignalBlocker quiet(layout);
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        cursor.setPosition(last.position() + static_cast<int>(keep));
        if (keep < lead.size())
            cursor.setPosition(last.position() + static_cast<int>(lead.size()),
                               QTextCursor::KeepAnchor);
        cursor.insertText(QStringView(rows.joined).sliced(keep).toString());
        cursor.endEditBlock();
    }
    MarkBreaks(document()->findBlockByNumber(firstChanged), rows.soft);
    AdjustScrollRange();
    if (firstChanged <= firstVisibleBlock().blockNumber() + RowsInView())
        viewport()->update();
    const auto breaks = rows.soft.size();
    ForgetTailLayouts(static_cast<int>(breaks));
    ShowFromStart();
}

void CMultiLineEdit::AdjustScrollRange() {
    // As QPlainTextEdit works it out, where every row not laid out counts as
    // one line.
    const qreal visible = viewport()->height() - document()->documentMargin() - 1;
    const int lineHeight = std::max(1, qCeil(QFontMetricsF(font()).height()));
    const int shown = std::max(1, static_cast<int>(visible / lineHeight));
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(shown);
    bar->setRange(0, std::max(0, document()->lineCount() - shown));
}

int CMultiLineEdit::RowsInView() const {
    return viewport()->height() / std::max(1, fontMetrics().lineSpacing()) + 1;
}

void CMultiLineEdit::ForgetTailLayouts(int added) {
    // To size its scroll bar Qt lays out the rows that fill one view above the
    // end, and a block keeps its layout until it changes. Rows that have left
    // that stretch drop theirs again, so only the rows shown and the last few
    // hold one, however long the text grows.
    const int keep = RowsInView() + 2;
    QTextBlock block = document()->lastBlock();
    for (int i = 0; i < keep && block.isValid(); ++i)
        block = block.previous();
    const int firstShown = firstVisibleBlock().blockNumber();
    for (int i = 0; i <= added && block.isValid(); ++i, block = block.previous()) {
        const int number = block.blockNumber();
        if (number >= firstShown && number <= firstShown + keep)
            continue;
        block.clearLayout();
    }
}

void CMultiLineEdit::InsertAsRows(QTextCursor& cursor, QStringView text) {
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const QTextBlock block = cursor.block();
    const int start = block.position();
    const QString own = block.text();
    const qsizetype column = cursor.positionInBlock();
    QString joinedText = own.first(column);
    joinedText += text;
    joinedText += QStringView(own).sliced(column);
    const Rows rows = MakeRows(joinedText, column + text.size());
    cursor.setPosition(start);
    cursor.setPosition(start + static_cast<int>(own.size()), QTextCursor::KeepAnchor);
    cursor.insertText(rows.joined);
    MarkBreaks(document()->findBlock(start), rows.soft);
    cursor.setPosition(start + static_cast<int>(rows.mark));
    cursor.endEditBlock();
}

void CMultiLineEdit::ReplaceText(int from, int to, QStringView text) {
    QTextCursor cursor(document());
    cursor.setPosition(PositionOfOffset(from));
    cursor.setPosition(PositionOfOffset(to), QTextCursor::KeepAnchor);
    InsertAsRows(cursor, text);
    setTextCursor(cursor);
}

void CMultiLineEdit::RewrapAll() {
    if (!Wraps() || document()->isEmpty())
        return;
    m_bRewrapping = true;
    const int offset = OffsetOfPosition(textCursor().position());
    const int scroll = verticalScrollBar()->value();
    const QString text = Text();
    const Rows rows = MakeRows(text, -1);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(rows.joined);
    MarkBreaks(document()->begin(), rows.soft);
    cursor.endEditBlock();
    QTextCursor place(document());
    place.setPosition(PositionOfOffset(offset));
    setTextCursor(place);
    verticalScrollBar()->setValue(scroll);
    m_bRewrapping = false;
}

void CMultiLineEdit::ShowFromStart() {
    const QTextCursor cursor = textCursor();
    if (cursor.position() != 0 || cursor.hasSelection())
        setTextCursor(QTextCursor(document()));
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

int CMultiLineEdit::PositionOfOffset(int offset) const {
    const QTextDocument* doc = document();
    int blockOffset = 0;
    QTextBlock block = doc->begin();
    while (block.isValid()) {
        const int length = block.length() - 1;
        const QTextBlock next = block.next();
        if (offset <= blockOffset + length || !next.isValid())
            return block.position() + std::clamp(offset - blockOffset, 0, length);
        blockOffset += length + (next.userState() == ROW_CONTINUES ? 0 : 1);
        block = next;
    }
    return 0;
}

int CMultiLineEdit::OffsetOfPosition(int position) const {
    const QTextDocument* doc = document();
    const QTextBlock target = doc->findBlock(position);
    int blockOffset = 0;
    for (QTextBlock block = doc->begin(); block.isValid() && block != target;) {
        const QTextBlock next = block.next();
        blockOffset += block.length() - 1 + (next.userState() == ROW_CONTINUES ? 0 : 1);
        block = next;
    }
    if (!target.isValid())
        return blockOffset;
    return blockOffset + std::clamp(position - target.position(), 0, target.length() - 1);
}

QString CMultiLineEdit::TextBetween(int from, int to) const {
    if (from > to)
        std::swap(from, to);
    const QTextDocument* doc = document();
    QString text;
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const int start = std::max(from, block.position());
        const int end = std::min(to, block.position() + block.length() - 1);
        if (block.position() > from && block.userState() != ROW_CONTINUES)
            text += u'\n';
        if (end > start)
            text += QStringView(block.text()).sliced(start - block.position(), end - start);
    }
    AsPlainText(text);
    return text;
}

QMimeData* CMultiLineEdit::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(TextBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void CMultiLineEdit::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source)
        return;
    if (!source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    InsertAsRows(cursor, source->text());
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CMultiLineEdit::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const int width = qRound(RowWidth());
    if (width != m_nRowWidthPx) {
        m_nRowWidthPx = width;
        RewrapAll();
    }
}

void CMultiLineEdit::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_bAdvancesKnown = false;
        RewrapAll();
    }
}
