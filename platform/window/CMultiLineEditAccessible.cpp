#include "platform/window/CMultiLineEditAccessible.h"

#include "platform/window/CMultiLineEdit.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

CMultiLineEditAccessible::CMultiLineEditAccessible(CMultiLineEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText) {}

QAccessibleInterface* CMultiLineEditAccessible::Create(const QString& className, QObject* object) {
    if (className == QLatin1String("CMultiLineEdit"))
        if (auto* edit = qobject_cast<CMultiLineEdit*>(object))
            return new CMultiLineEditAccessible(edit);
    return nullptr;
}

CMultiLineEdit* CMultiLineEditAccessible::Edit() const {
    return static_cast<CMultiLineEdit*>(widget());
}

void* CMultiLineEditAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface && !Edit()->isReadOnly())
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State CMultiLineEditAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.editable = !Edit()->isReadOnly();
    state.readOnly = Edit()->isReadOnly();
    state.selectableText = true;
    return state;
}

QString CMultiLineEditAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Value)
        return Edit()->Text();
    return QAccessibleWidget::text(type);
}

void CMultiLineEditAccessible::setText(QAccessible::Text type, const QString& text) {
    if (type != QAccessible::Value) {
        QAccessibleWidget::setText(type, text);
        return;
    }
    if (!Edit()->isReadOnly())
        Edit()->SetText(text);
}

void CMultiLineEditAccessible::selection(int selectionIndex, int* startOffset,
                                         int* endOffset) const {
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = Edit()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection())
        return;
    *startOffset = Edit()->OffsetOfPosition(cursor.selectionStart());
    *endOffset = Edit()->OffsetOfPosition(cursor.selectionEnd());
}

int CMultiLineEditAccessible::selectionCount() const {
    return Edit()->textCursor().hasSelection() ? 1 : 0;
}

void CMultiLineEditAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void CMultiLineEditAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = Edit()->textCursor();
    cursor.clearSelection();
    Edit()->setTextCursor(cursor);
}

void CMultiLineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = Edit()->textCursor();
    cursor.setPosition(Edit()->PositionOfOffset(startOffset));
    cursor.setPosition(Edit()->PositionOfOffset(endOffset), QTextCursor::KeepAnchor);
    Edit()->setTextCursor(cursor);
}

int CMultiLineEditAccessible::cursorPosition() const {
    return Edit()->OffsetOfPosition(Edit()->textCursor().position());
}

void CMultiLineEditAccessible::setCursorPosition(int position) {
    QTextCursor cursor = Edit()->textCursor();
    cursor.setPosition(Edit()->PositionOfOffset(position));
    Edit()->setTextCursor(cursor);
}

QString CMultiLineEditAccessible::text(int startOffset, int endOffset) const {
    return Edit()->TextBetween(Edit()->PositionOfOffset(startOffset),
                               Edit()->PositionOfOffset(endOffset));
}

int CMultiLineEditAccessible::characterCount() const {
    return static_cast<int>(Edit()->TextLength());
}

QRect CMultiLineEditAccessible::characterRect(int offset) const {
    QTextCursor cursor(Edit()->document());
    cursor.setPosition(Edit()->PositionOfOffset(offset));
    QRect rect = Edit()->cursorRect(cursor);
    rect.setWidth(Edit()->fontMetrics().averageCharWidth());
    return QRect(Edit()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int CMultiLineEditAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = Edit()->viewport()->mapFromGlobal(point);
    return Edit()->OffsetOfPosition(Edit()->cursorForPosition(local).position());
}

void CMultiLineEditAccessible::scrollToSubstring(int startIndex, int endIndex) {
    QTextCursor cursor = Edit()->textCursor();
    cursor.setPosition(Edit()->PositionOfOffset(startIndex));
    cursor.setPosition(Edit()->PositionOfOffset(endIndex), QTextCursor::KeepAnchor);
    Edit()->setTextCursor(cursor);
    Edit()->ensureCursorVisible();
}

QString CMultiLineEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // One font and colour throughout: the whole text is one run.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void CMultiLineEditAccessible::deleteText(int startOffset, int endOffset) {
    Edit()->ReplaceText(startOffset, endOffset, QStringView());
}

void CMultiLineEditAccessible::insertText(int offset, const QString& text) {
    Edit()->ReplaceText(offset, offset, text);
}

void CMultiLineEditAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    Edit()->ReplaceText(startOffset, endOffset, text);
}
