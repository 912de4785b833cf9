/*
 * Gives Qt widgets the Windows side of a dialog control: id, style bits, caption and pushed state
 * live in dynamic properties on the widget, and controllers in one table for the whole process.
 * Text, check state and dialog code are answered from these together with the widget's own Qt
 * state. The Query and Send functions pass a call to the attached controller if there is one and
 * otherwise to the matching Default function, which works on the widget directly.
 */
#include "platform/window/ControlProperties.h"

#include "platform/window/CMultiLineEdit.h"
#include "platform/window/CWndController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariant>

namespace {
// The mere presence of this property marks a widget as a dialog control; IsDialogControl does not
// look at its value.
constexpr const char* kId = "qlnControlId";
constexpr const char* kStyle = "qlnControlStyle";

} // namespace

QString StripPrefix(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the prefix and takes the next character as it is, so "&File" gives "File" and
        // "A&&B" gives "A&B". An ampersand at the very end has nothing to mark and is dropped.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        else if (text[i] == QLatin1Char('&'))
            continue;
        shown += text[i];
    }
    return shown;
}

bool IsPushedState(const QWidget* control) {
    return control && control->property("qlnPushed").toBool();
}

void SetPushedState(QWidget* control, bool pushed) {
    if (!control || IsPushedState(control) == pushed)
        return;
    control->setProperty("qlnPushed", pushed);
    control->update();
}

bool IsDialogControl(const QWidget* control) {
    return control && control->property(kId).isValid();
}

int ControlId(const QWidget* control) {
    const QVariant id = control ? control->property(kId) : QVariant();
    // A null widget, or one without an id, counts as IDC_STATIC.
    return id.isValid() ? id.toInt() : IDC_STATIC;
}

void SetControlId(QWidget* control, int id) {
    control->setProperty(kId, id);
}

DWORD ControlStyle(const QWidget* control) {
    if (!control)
        return 0;
    // The stored copies of these two bits may be out of date, so they are masked off and rebuilt.
    // isHidden is used because isVisible would be false for all controls of a dialog not yet
    // shown. isEnabled is also false while a parent is disabled, so WS_DISABLED then appears on
    // its children too.
    DWORD style = control->property(kStyle).toUInt() & ~(WS_VISIBLE | WS_DISABLED);
    if (!control->isHidden())
        style |= WS_VISIBLE;
    if (!control->isEnabled())
        style |= WS_DISABLED;
    return style;
}

void SetControlStyle(QWidget* control, DWORD style) {
    control->setProperty(kStyle, static_cast<uint>(style));
}

namespace {
// The controller of each control that has one. The data exchange asks every
// check box on every event; a widget property would cost a search through
// all the properties of the widget's classes each time.
QHash<const QWidget*, CWndController*>& Controllers() {
    static QHash<const QWidget*, CWndController*> controllers;
    return controllers;
}
} // namespace

CWndController* AttachedController(const QWidget* control) {
    return control ? Controllers().value(control, nullptr) : nullptr;
}

// A null controller detaches the current one. The table holds plain pointers and deletes no
// controller.
void SetAttachedController(QWidget* control, CWndController* controller) {
    if (!controller) {
        Controllers().remove(control);
        return;
    }
    // The entry must go when the widget does, or a later widget at the same address would find a
    // stale controller. The lambda uses the pointer only as a key. Attaching again after a detach
    // adds a second connection, which is harmless since removing a missing key does nothing.
    if (!Controllers().contains(control))
        QObject::connect(control, &QObject::destroyed,
                         [control] { Controllers().remove(control); });
    Controllers().insert(control, controller);
}

// Captions come from the stored property, not from what is drawn, because group boxes and labels
// may show them with the ampersands stripped. Edits and combos answer with their live text, and
// null gives an empty string.
QString GetWindowText(const QWidget* control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->property("qlnCaption").toString();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (const auto* edit = qobject_cast<const CMultiLineEdit*>(control))
        return edit->Text();
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (const auto* group = qobject_cast<const QGroupBox*>(control))
        return group->property("qlnCaption").toString();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->property("qlnCaption").toString();
    return control ? control->property("qlnCaption").toString() : QString();
}

void SetWindowText(QWidget* control, const QString& text) {
    if (!control)
        return;
    // An edit's text is its own; the exchange sets every box on every event,
    // so a box that already holds the text is neither set nor repainted.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // Setting an equal text would still move the cursor to the end and drop the selection and
        // undo history.
        if (edit->text() != text)
            edit->setText(text);
        return;
    }
    if (auto* edit = qobject_cast<CMultiLineEdit*>(control)) {
        // Comparing costs a copy of the text: worth it for the short ones.
        if (text.size() > 4096 || !(edit->Content() == text))
            edit->SetText(text);
        return;
    }
    control->setProperty("qlnCaption", text);
    const bool noPrefix = (ControlStyle(control) & SS_NOPREFIX) != 0;
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // A drop-down list keeps its selected entry; only an editable combo takes the text.
        if (combo->isEditable())
            combo->setEditText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(StripPrefix(text));
    else if (auto* label = qobject_cast<QLabel*>(control)) {
        // A label holds either text or a pixmap, so setting text would wipe out the icon.
        if (label->pixmap().isNull())
            label->setText(noPrefix ? text : StripPrefix(text));
    }
    control->update();
}

// A push button of another type, such as an owner-drawn one, reports neither the default nor the
// undefault code. Combos, other widgets and null give 0.
UINT DefaultDlgCode(const QWidget* control) {
    const DWORD type = ControlStyle(control) & BS_TYPEMASK;
    if (qobject_cast<const QPushButton*>(control)) {
        if (type == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    }
    if (qobject_cast<const QAbstractButton*>(control))
        return DLGC_BUTTON;
    if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const CMultiLineEdit*>(control))
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (qobject_cast<const QLabel*>(control) || qobject_cast<const QGroupBox*>(control))
        return DLGC_STATIC;
    return 0;
}

UINT QueryDlgCode(QWidget* control) {
    if (CWndController* controller = AttachedController(control))
        return controller->OnGetDlgCode();
    return DefaultDlgCode(control);
}

int DefaultGetCheck(const QWidget* control) {
    const auto* button = qobject_cast<const QAbstractButton*>(control);
    if (!button || !button->isCheckable())
        return BST_UNCHECKED;
    if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
        // Qt also calls a partially checked box checked, so this test has to come first.
        if (box->checkState() == Qt::PartiallyChecked)
            return BST_INDETERMINATE;
    }
    return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void DefaultSetCheck(QWidget* control, int check) {
    // The exchange sets every box on every event: a box already in that state
    // is left alone rather than repainted, with the group boxes around it.
    if (DefaultGetCheck(control) == check)
        return;
    // A check box turns any value but the two named ones into unchecked. Other checkable buttons
    // have no third state, so BST_INDETERMINATE unchecks them.
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        box->setCheckState(check == BST_CHECKED ? Qt::Checked
                                                : (check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                                              : Qt::Unchecked));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        if (button->isCheckable())
            button->setChecked(check == BST_CHECKED);
    }
}

void DefaultSetStyle(QWidget* control, DWORD style, bool redraw) {
    if (!control)
        return;
    const DWORD type = style & BS_TYPEMASK;
    // Only the type bits are replaced: a control with WS_TABSTOP keeps it when its type turns from
    // BS_PUSHBUTTON to BS_DEFPUSHBUTTON.
    SetControlStyle(control, (ControlStyle(control) & ~BS_TYPEMASK) | type);
    if (auto* button = qobject_cast<QPushButton*>(control))
        button->setDefault(type == BS_DEFPUSHBUTTON);
    if (redraw)
        control->update();
}

int QueryCheck(QWidget* control) {
    if (CWndController* controller = AttachedController(control))
        return controller->OnGetCheck();
    return DefaultGetCheck(control);
}

// An attached controller takes over entirely: the default handling does not run here besides it.
void SendCheck(QWidget* control, int check) {
    if (CWndController* controller = AttachedController(control))
        controller->OnSetCheck(check);
    else
        DefaultSetCheck(control, check);
}

LRESULT SendSetStyle(QWidget* control, DWORD style, bool redraw) {
    if (CWndController* controller = AttachedController(control))
        return controller->OnSetStyle(style, redraw);
    DefaultSetStyle(control, style, redraw);
    return 0;
}
