#pragma once

#include "platform/res/DialogTemplate.h"

// Short builders for dialog templates written as data, so that a template reads
// like the classic resource script: one line a control, in tab order. The
// program's templates and the tests' own templates are written with these.

namespace dlg {

inline DialogItem Item(int id, DialogItemClass kind, const char* caption, int x, int y, int cx,
                       int cy, DWORD style) {
    return DialogItem{id, kind, QString::fromUtf8(caption), x, y, cx, cy, style};
}

inline DialogItem Button(int id, const char* caption, int x, int y, int cx, int cy, DWORD style) {
    return Item(id, DialogItemClass::Button, caption, x, y, cx, cy, style);
}

inline DialogItem Edit(int id, int x, int y, int cx, int cy, DWORD style) {
    return Item(id, DialogItemClass::Edit, "", x, y, cx, cy, style);
}

inline DialogItem Static(int id, const char* caption, int x, int y, int cx, int cy, DWORD style) {
    return Item(id, DialogItemClass::Static, caption, x, y, cx, cy, style);
}

inline DialogItem Combo(int id, int x, int y, int cx, int cy, DWORD style) {
    return Item(id, DialogItemClass::ComboBox, "", x, y, cx, cy, style);
}

// The dialog's own frame; its controls are assigned to `items` afterwards.
inline DialogTemplate Frame(int id, const char* caption, const char* font, int pointSize, int cx,
                            int cy, DWORD style, DWORD exStyle = 0) {
    DialogTemplate t;
    t.id = id;
    t.caption = QString::fromUtf8(caption);
    t.fontName = QString::fromUtf8(font);
    t.pointSize = pointSize;
    t.cx = cx;
    t.cy = cy;
    t.style = style;
    t.exStyle = exStyle;
    return t;
}

} // namespace dlg
