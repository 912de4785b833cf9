#pragma once

#include "platform/res/WindowStyles.h"

#include <QString>
#include <vector>

// A dialog template as data: the dialog's frame and its controls in template
// order, which is also the tab order. Positions and sizes are dialog units.

enum class DialogItemClass {
    Button,   // push button, check box or group box, by the BS_ type bits
    Edit,     // single- or multi-line edit, by ES_MULTILINE
    Static,   // label (SS_LEFT, SS_CENTER) or icon (SS_ICON)
    ComboBox, // CBS_DROPDOWN (editable) or CBS_DROPDOWNLIST, CBS_SORT
    ListView, // report-mode list view
    ActiveX,  // placeholder of a hosted control; never visible while running
};

inline constexpr int IDC_STATIC = -1;

struct DialogItem {
    int id = IDC_STATIC;
    DialogItemClass itemClass = DialogItemClass::Static;
    QString caption;  // window text; for SS_ICON the icon resource id in decimal
    int x = 0, y = 0; // dialog units
    int cx = 0, cy = 0;
    DWORD style = 0; // WS_VISIBLE marks the controls that are shown
};

struct DialogTemplate {
    int id = 0;
    QString caption;
    QString fontName;
    int pointSize = 9;
    int cx = 0, cy = 0; // dialog units
    DWORD style = 0;
    DWORD exStyle = 0;
    std::vector<DialogItem> items;

    const DialogItem* FindItem(int itemId) const {
        for (const DialogItem& item : items)
            if (item.id == itemId)
                return &item;
        return nullptr;
    }
};
