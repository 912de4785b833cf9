#pragma once

class QWidget;

// Disabled standard controls stay readable, as on the classic desktop: their
// text is drawn at least as dark as the classic grey RGB(128,128,128) on a
// light face (a style's fainter grey is replaced, a darker one kept), in solid
// pixels rather than smoothed ones, which at the dialog font's size would
// never reach that grey. Owner-drawn controls paint their own disabled look
// and read neither.

// The grey for the window's disabled texts; its other colours keep following
// the application.
void KeepDisabledTextLegible(QWidget* window);

// Draws the control's text without smoothing while it is disabled.
void DrawDisabledTextSolid(QWidget* control);
