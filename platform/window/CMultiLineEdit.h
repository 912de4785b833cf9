#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringView>
#include <vector>

class QTextBlock;
class QTextCursor;

// A multi-line edit whose cost does not grow with the length of its text.
//
// Qt lays out a paragraph as a whole, and a text without line breaks of its
// own (the receive echo) is one paragraph that grows without end. So the
// document keeps such a text as one block per visual row: a row ends where the
// text would wrap on screen, and the block after it is marked as continuing
// the same line. Those breaks exist on screen only: Text(), copying, dragging
// and the accessibility interface all see the text without them, and the
// operator edits it as usual. A box that does not wrap keeps its text as Qt
// does.
class CMultiLineEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit CMultiLineEdit(QWidget* parent = nullptr);

    // The text as the operator typed or the program set it: what
    // QPlainTextEdit::toPlainText gives, minus the display-only breaks.
    QString Text() const;
    qsizetype TextLength() const;
    // Replaces the whole text; the box shows it from its first line.
    void SetText(const QString& text);
    // As SetText(Text() + more), at the cost of `more` only.
    void AppendText(QStringView more);
    // Replaces the text between two offsets of Text(), as the operator would.
    void ReplaceText(int from, int to, QStringView text);
    // Counts every change of the text, whoever made it; a new width that only
    // moves the display breaks does not count.
    quint64 ChangeCount() const { return m_nChanges; }

    // Between offsets into Text() and positions in the document.
    int PositionOfOffset(int offset) const;
    int OffsetOfPosition(int position) const;
    // The text between two document positions, display breaks left out.
    QString TextBetween(int from, int to) const;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Rows;

    bool Wraps() const;
    qreal RowWidth() const;
    qreal Advance(QChar c) const;
    // The end of the row that starts at `from` in a paragraph.
    qsizetype RowEnd(QStringView paragraph, qsizetype from) const;
    // The rows of a text that starts a row; `mark` is an index into the text
    // whose place among the rows the result tells.
    Rows MakeRows(QStringView text, qsizetype mark) const;
    // Marks the blocks after `before`, one for each break of a Rows.
    static void MarkBreaks(const QTextBlock& before, const std::vector<bool>& soft);
    // Inserts text at the cursor, over its selection, and lays the cursor's
    // block out as rows again; the cursor ends after the inserted text.
    void InsertAsRows(QTextCursor& cursor, QStringView text);
    void RewrapAll();
    int RowsInView() const;
    void AdjustScrollRange();
    // Lets the rows just pushed out of the last view's height drop their layouts.
    void ForgetTailLayouts(int added);
    void ShowFromStart();

    quint64 m_nChanges = 0;
    bool m_bRewrapping = false;
    int m_nRowWidthPx = -1;
    mutable qreal m_advances[256] = {};
    mutable bool m_bAdvancesKnown = false;
};
