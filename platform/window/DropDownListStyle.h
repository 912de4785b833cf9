#pragma once

class QStyle;

// The look of a drop-down list that cannot be typed into: as in a classic
// dialog, the focused list shows its text in the selection colours, which is
// how the operator sees where the focus is. Everything else is the
// application style's. One style serves every such list; it lives as long as
// the process.
QStyle* DropDownListStyle();
