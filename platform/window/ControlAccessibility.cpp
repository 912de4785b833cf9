#include "platform/window/ControlAccessibility.h"

#include "platform/window/CAnnouncer.h"
#include "platform/window/CDialogWindow.h"
#include "platform/window/CFocusMark.h"
#include "platform/window/ControlProperties.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFocusFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <mutex>

namespace {
// A dialog's controls as Qt lists a widget's children, without what the
// operator cannot meet: the empty statics, which show nothing, the template's
// hidden controls, which a screen reader must not offer to press, and the
// window's announcer, which has nothing on the screen.
class CDialogWindowAccessible : public QAccessibleWidget {
public:
    explicit CDialogWindowAccessible(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Dialog) {}

    // The count, child() and indexOfChild() all go through Children(), so their indexes agree. A
    // window holding an empty static, an edit and a button, in that order, reports 2 children,
    // with the edit at index 0.
    int childCount() const override { return static_cast<int>(Children().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QObject*> children = Children();
        return index >= 0 && index < children.size()
                   ? QAccessible::queryAccessibleInterface(children[index])
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? static_cast<int>(Children().indexOf(child->object())) : -1;
    }

private:
    // Empty means no text, no pixmap and no controller. An icon static keeps its caption in a
    // property and not in the label's text, so it counts as filled through its pixmap alone; one
    // whose icon could not be loaded is left out. Labels without a control id are not the
    // template's and stay in.
    static bool IsEmptyStatic(const QWidget* widget) {
        const auto* label = qobject_cast<const QLabel*>(widget);
        return label && IsDialogControl(label) && label->text().isEmpty() &&
               label->pixmap().isNull() && !AttachedController(label);
    }

    QList<QObject*> Children() const {
        QList<QObject*> children;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child && !child->isWindow() && !child->isHidden() &&
                !qobject_cast<QFocusFrame*>(child) && !qobject_cast<CFocusMark*>(child) &&
                !qobject_cast<QMenu*>(child) && !IsEmptyStatic(child))
                children.append(child);
        }
        return children;
    }
};

// A drop-down: named by its label, its value the shown text; its children are
// the opened list and, in an editable one, the edit field.
// A drop-down list (not editable) also reads its shown entry as its text,
// which is where screen readers without the selection interface look for it.
class CComboAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit CComboAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface && !Combo()->isEditable())
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTextInterface: the shown entry, read only, nothing selected.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        return Combo()->currentText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(Combo()->currentText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    // The indexes are fixed: 0 is the list, whether open or not, and 1 is the edit field, which
    // exists only while the box is editable. child() and indexOfChild() must keep to the same
    // order.
    int childCount() const override { return Combo()->lineEdit() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(Combo()->view());
        if (index == 1 && Combo()->lineEdit())
            return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        if (child->object() == Combo()->view())
            return 0;
        if (Combo()->lineEdit() && child->object() == Combo()->lineEdit())
            return 1;
        return -1;
    }

    // The point is in screen coordinates, so the edit's rectangle is mapped to the screen before
    // the test. Only the edit field is found this way; any other point gives null, which leaves
    // the hit with the combo itself.
    QAccessibleInterface* childAt(int x, int y) const override {
        QLineEdit* edit = Combo()->lineEdit();
        if (edit && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y))
            return child(1);
        return nullptr;
    }

    QString text(QAccessible::Text type) const override {
        switch (type) {
        case QAccessible::Name: {
            // Without a label to name it, the box falls back to the shown text, so it is not
            // announced without a name as long as an entry is shown.
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? Combo()->currentText() : name;
        }
        case QAccessible::Value:
            return Combo()->currentText();
        case QAccessible::Description: {
            // A tooltip (the port list's device) follows the box's caption.
            const QString description = widget()->accessibleDescription();
            const QString tip = widget()->toolTip();
            // With one of the two empty the other stands alone, without the separator; with both
            // empty the result is empty.
            if (description.isEmpty() || tip.isEmpty())
                return description.isEmpty() ? tip : description;
            return description + QStringLiteral("：") + tip;
        }
        default:
            return QAccessibleWidget::text(type);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        // The list view's visibility is the one source for both flags, so expanded and collapsed
        // can't both be set. doAction() tests the same thing to choose between opening and
        // closing.
        state.expanded = Combo()->view()->isVisible();
        state.collapsed = !state.expanded;
        state.editable = Combo()->isEditable();
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        // Both actions put first by actionNames() toggle the list; whatever else is asked for goes
        // to the base class, which supplied the remaining names.
        if (action != showMenuAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (Combo()->view()->isVisible())
            Combo()->hidePopup();
        else
            Combo()->showPopup();
    }

private:
    // The constructor takes nothing but a QComboBox, so the static cast holds.
    QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

// A single-line edit: text that can be read and selected, and changed unless
// the edit is read-only. Character positions follow the edit's font and
// alignment.
class CLineEditAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    explicit CLineEditAccessible(QLineEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The result travels as a void pointer and is turned back into the interface asked for.
        // The cast to that base has to come first, since with several bases a plain this would
        // point at a different one.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        // A read-only edit doesn't offer the editing interface at all, while reading and selecting
        // stay available. The read-only state is looked up on each request and so may change
        // later.
        if (type == QAccessible::EditableTextInterface && !Edit()->isReadOnly())
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !Edit()->isReadOnly();
        state.readOnly = Edit()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    void setText(QAccessible::Text type, const QString& text) override {
        if (type != QAccessible::Value) {
            QAccessibleWidget::setText(type, text);
            return;
        }
        // The write methods test for read-only themselves, because QLineEdit::setText() changes
        // the text of a read-only edit too.
        if (!Edit()->isReadOnly())
            Edit()->setText(text);
    }

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value)
            return Edit()->text();
        return QAccessibleWidget::text(type);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        // A line edit has at most one selection, so index 0 is the only valid one; other indexes
        // and an edit without a selection report the empty range 0 to 0.
        if (selectionIndex != 0 || !Edit()->hasSelectedText())
            return;
        *startOffset = Edit()->selectionStart();
        *endOffset = Edit()->selectionEnd();
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        // There is no second selection to add, so the new range replaces the current one.
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            Edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        // Qt wants a start and a length where the interface gives two offsets: 2 to 5 becomes
        // start 2, length 3.
        if (selectionIndex == 0)
            Edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override {
        return Edit()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(Edit()->text().size()); }

    // Works out where a character stands from the font's widths, first in the edit's own
    // coordinates and then on the screen. An offset outside the text, including the one just past
    // its end, gives an empty rectangle.
    QRect characterRect(int offset) const override {
        const QString shown = Edit()->text();
        if (offset < 0 || offset >= shown.size())
            return {};
        const QFontMetrics metrics = Edit()->fontMetrics();
        const int frame =
            Edit()->hasFrame()
                ? Edit()->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, Edit())
                : 0;
        const QRect contents =
            Edit()->contentsRect().adjusted(frame + 2, frame, -frame - 2, -frame);
        const int width = metrics.horizontalAdvance(shown);
        int left = contents.left();
        // With contents starting at 3 and 100 wide, and a text 40 wide, centred text starts at 3 +
        // (100 - 40) / 2 = 33. Left-aligned text keeps the contents' left edge.
        if (Edit()->alignment() & Qt::AlignHCenter)
            left = contents.left() + (contents.width() - width) / 2;
        else if (Edit()->alignment() & Qt::AlignRight)
            left = contents.right() - width;
        // The width of everything before the character moves the edge from the start of the text
        // to the character.
        left += metrics.horizontalAdvance(shown.left(offset));
        const int top = contents.top() + (contents.height() - metrics.height()) / 2;
        const QRect local(left, top, metrics.horizontalAdvance(shown.at(offset)), metrics.height());
        return QRect(Edit()->mapToGlobal(local.topLeft()), local.size());
    }

    int offsetAtPoint(const QPoint& point) const override {
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
    }
    // Moving the cursor to the end of the range makes the edit scroll there, so the cursor moves
    // as a side effect.
    void scrollToSubstring(int, int endIndex) override { Edit()->setCursorPosition(endIndex); }
    QString attributes(int, int* startOffset, int* endOffset) const override {
        // One font and colour throughout: the whole text is one run.
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    // Insertion and deletion both end here: an insertion replaces an empty range, a deletion puts
    // in an empty string. The read-only test in this one place therefore covers all three.
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        if (!Edit()->isReadOnly())
            Edit()->setText(Edit()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
};

// Qt calls this with the object's own class name and then with those of its base classes, until an
// interface comes back. A subclass of QComboBox or QLineEdit is therefore matched through its
// base, and the name proves the static casts below. Null means "not mine". Qt takes over the
// returned interface.
QAccessibleInterface* CreateControlAccessible(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("CDialogWindow") && qobject_cast<CDialogWindow*>(widget))
        return new CDialogWindowAccessible(widget);
    // Only the template's own controls, which are children of a dialog window
    // from the start (their view may be asked for while they are being set
    // up); the edit inside a combo box, a message box's controls and Qt's
    // dialogs keep Qt's view.
    if (!qobject_cast<CDialogWindow*>(widget->parentWidget()))
        return nullptr;
    if (className == QLatin1String("QComboBox"))
        return new CComboAccessible(static_cast<QComboBox*>(widget));
    if (className == QLatin1String("QLineEdit"))
        return new CLineEditAccessible(static_cast<QLineEdit*>(widget));
    return nullptr;
}
} // namespace

// The flag is shared by all callers, and call_once makes callers on other threads wait until the
// factory is in place.
void InstallControlAccessibility() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&CreateControlAccessible); });
}

namespace {
// The opened list's current item reads as focused for as long as it is
// current, the list closed too: a closed list has no current item (the box
// keeps its own), and a screen reader is told that the focus left it.
class CClosedListFocus : public QObject {
public:
    explicit CClosedListFocus(QComboBox* combo) : QObject(combo), m_combo(combo) {
        combo->view()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched == m_combo->view())
            TellFocusGone();
        return QObject::eventFilter(watched, event);
    }

private:
    void TellFocusGone() const {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_combo->view());
        QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
        const QModelIndex current = m_combo->view()->currentIndex();
        if (!table || !current.isValid())
            return;
        QAccessibleInterface* item = table->cellAt(current.row(), current.column());
        m_combo->view()->selectionModel()->setCurrentIndex(QModelIndex(),
                                                           QItemSelectionModel::NoUpdate);
        if (!item)
            return;
        QAccessible::State changed;
        changed.focused = true;
        QAccessibleStateChangeEvent event(item, changed);
        QAccessible::updateAccessibility(&event);
    }

    QComboBox* m_combo;
};
} // namespace

void FollowShownEntry(QComboBox* combo) {
    new CClosedListFocus(combo);
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo](int index) {
        // The opened list's selection is what assistive technology reads as
        // the chosen entry: the shown one, and none when the box shows none.
        if (QItemSelectionModel* selection = combo->view()->selectionModel()) {
            if (index < 0)
                selection->clear();
            else
                selection->select(combo->model()->index(index, combo->modelColumn()),
                                  QItemSelectionModel::ClearAndSelect);
        }
        // Up and Down in a closed list change the shown entry and nothing
        // else a screen reader would speak; an editable one has its field.
        if (index >= 0 && !combo->isEditable() && combo->hasFocus() && !combo->view()->isVisible())
            CAnnouncer::Of(combo->window())->Announce(combo->currentText());
    });
}
