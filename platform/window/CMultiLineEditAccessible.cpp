/*
 * Presents a multi-line edit to Qt's accessibility layer by translating each query or command into
 * calls on the widget, keeping no state of its own. Create is the entry point, and interface_cast
 * then decides which text interfaces a client gets. Offsets pass through as character positions,
 * while points and rectangles are converted between the screen and the viewport. Commands that
 * change the text do nothing while the edit is read-only.
 */
#include "platform/window/CMultiLineEditAccessible.h"

#include "platform/window/CMultiLineEdit.h"

CMultiLineEditAccessible::CMultiLineEditAccessible(CMultiLineEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText) {}

// Qt asks a factory for the class names of an object from the most derived upwards, so a null
// answer lets the search go on. Qt's accessibility cache owns the interface returned.
QAccessibleInterface* CMultiLineEditAccessible::Create(const QString& className, QObject* object) {
    if (className == QLatin1String("CMultiLineEdit"))
        if (auto* edit = qobject_cast<CMultiLineEdit*>(object))
            return new CMultiLineEditAccessible(edit);
    return nullptr;
}

// The cast needs no type check, since the constructor accepts nothing but a CMultiLineEdit.
CMultiLineEdit* CMultiLineEditAccessible::Edit() const {
    return static_cast<CMultiLineEdit*>(widget());
}

void* CMultiLineEditAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The result travels as a void pointer, so it must already point at the requested base. The
    // bases lie at different addresses within the object, and a plain this would be read as the
    // wrong one.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    // Asked anew at each cast: a read-only edit falls through to the base class.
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
    // The edit has at most one selection, index 0; any other index gets the empty range 0 to 0.
    if (selectionIndex != 0 || !Edit()->HasSelection())
        return;
    *startOffset = static_cast<int>(Edit()->SelectionStart());
    *endOffset = static_cast<int>(Edit()->SelectionEnd());
}

int CMultiLineEditAccessible::selectionCount() const {
    return Edit()->HasSelection() ? 1 : 0;
}

// With a single selection there is nothing to add to, so the new range replaces the old.
void CMultiLineEditAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void CMultiLineEditAccessible::removeSelection(int selectionIndex) {
    // Relies on the edit ending its selection when the cursor is placed, here where it already
    // stands.
    if (selectionIndex == 0)
        Edit()->SetCursorPosition(Edit()->CursorPosition());
}

void CMultiLineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0)
        Edit()->SetSelection(startOffset, endOffset);
}

int CMultiLineEditAccessible::cursorPosition() const {
    return static_cast<int>(Edit()->CursorPosition());
}

void CMultiLineEditAccessible::setCursorPosition(int position) {
    Edit()->SetCursorPosition(position);
}

QString CMultiLineEditAccessible::text(int startOffset, int endOffset) const {
    return Edit()->TextBetween(startOffset, endOffset);
}

int CMultiLineEditAccessible::characterCount() const {
    return static_cast<int>(Edit()->TextLength());
}

QRect CMultiLineEditAccessible::characterRect(int offset) const {
    QRect rect = Edit()->CursorRect(offset);
    // The caret's rectangle gives place and height; the width is the font's average, not that of
    // the character itself.
    rect.setWidth(Edit()->fontMetrics().averageCharWidth());
    return QRect(Edit()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int CMultiLineEditAccessible::offsetAtPoint(const QPoint& point) const {
    return static_cast<int>(Edit()->OffsetAt(Edit()->viewport()->mapFromGlobal(point)));
}

// Scrolling goes by way of the cursor, so the call also replaces the current selection.
void CMultiLineEditAccessible::scrollToSubstring(int startIndex, int endIndex) {
    Edit()->SetSelection(startIndex, endIndex);
    Edit()->EnsureCursorVisible();
}

QString CMultiLineEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // One font and colour throughout: the whole text is one run.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void CMultiLineEditAccessible::deleteText(int startOffset, int endOffset) {
    // Checked again here because a client may have obtained the interface before the edit became
    // read-only.
    if (!Edit()->isReadOnly())
        Edit()->ReplaceText(startOffset, endOffset, QStringView());
}

void CMultiLineEditAccessible::insertText(int offset, const QString& text) {
    // An empty range at the offset makes the replacement a pure insertion.
    if (!Edit()->isReadOnly())
        Edit()->ReplaceText(offset, offset, text);
}

void CMultiLineEditAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    if (!Edit()->isReadOnly())
        Edit()->ReplaceText(startOffset, endOffset, text);
}
