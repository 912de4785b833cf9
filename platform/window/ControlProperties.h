#pragma once

#include "platform/res/DialogTemplate.h"
#include "platform/window/WindowMessages.h"

#include <QString>

class QWidget;
class CWndController;

// What a control widget carries besides its Qt state: its template id, its
// style bits (the type bits may change, for example to owner-drawn), and the
// controller attached to it. Kept on the widget so any layer can read them.

// Whether the widget is a control of a dialog template (it carries an id).
bool IsDialogControl(const QWidget* control);
int ControlId(const QWidget* control);
void SetControlId(QWidget* control, int id);

// The style bits as the template gave them, with WS_VISIBLE and WS_DISABLED
// following the widget's current state.
DWORD ControlStyle(const QWidget* control);
void SetControlStyle(QWidget* control, DWORD style);

CWndController* AttachedController(const QWidget* control);
void SetAttachedController(QWidget* control, CWndController* controller);

// The control's window text: a button's caption, an edit's or editable
// combo's text, a drop-down list's selected entry, a label's text.
QString GetWindowText(const QWidget* control);
void SetWindowText(QWidget* control, const QString& text);

// The dialog code a control answers without a controller, from its kind and
// current type bits.
UINT DefaultDlgCode(const QWidget* control);

// The dialog code the dialog manager sees: the controller's answer if one is
// attached, else the default.
UINT QueryDlgCode(QWidget* control);

// The control's own handling of BM_GETCHECK, BM_SETCHECK and BM_SETSTYLE
// (the new type bits; a push button shows the default frame for type 1).
int DefaultGetCheck(const QWidget* control);
void DefaultSetCheck(QWidget* control, int check);
void DefaultSetStyle(QWidget* control, DWORD style, bool redraw);

// Check state and style through BM_GETCHECK / BM_SETCHECK, so that an attached
// controller answers in its place.
int QueryCheck(QWidget* control);
void SendCheck(QWidget* control, int check);
LRESULT SendSetStyle(QWidget* control, DWORD style, bool redraw);

// A button's pushed state as BM_SETSTATE sets it: drawn pressed while no
// pointer or key holds it down, until it is cleared again.
bool IsPushedState(const QWidget* control);
void SetPushedState(QWidget* control, bool pushed);

// A caption as a static without SS_NOPREFIX shows it: '&' is the mnemonic
// prefix, "&&" shows one ampersand and a single one is not shown.
QString StripPrefix(const QString& text);
