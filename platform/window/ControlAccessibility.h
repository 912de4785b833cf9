#pragma once

// What assistive technology sees of a dialog and its standard controls where
// Qt's own view of the widget differs from the dialog's: a list box is named
// by its label (Qt names it by its value on Linux), a read-only edit is read
// only (Qt reports every line edit editable), and an empty static, which
// shows nothing, is left out of the window's children.
//
// Installs the accessibility factory once; later calls do nothing.
void InstallControlAccessibility();

class QComboBox;

// Keeps a drop-down's chosen entry the selected item of its list, and tells a
// screen reader the entry that Up or Down shows in a closed list.
void FollowShownEntry(QComboBox* combo);
