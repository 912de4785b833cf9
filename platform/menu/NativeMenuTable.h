#pragma once

#include "platform/menu/MenuTypes.h"

#include <string>
#include <vector>

// The native menus of the process, inside the menu layer.

struct NativeMenuItem {
    UINT flags = 0;     // MF_ bits without MF_BYPOSITION
    UINT_PTR id = 0;    // command id, or the sub-menu handle of a pop-up item
    ULONG_PTR data = 0; // item data of an owner-drawn item
    std::string text;   // ANSI code page
    HBITMAP checked = nullptr;
    HBITMAP unchecked = nullptr;
};

struct NativeMenuData {
    bool popup = false;
    std::vector<NativeMenuItem> items;
};

// A new empty menu; null once the handle values are used up.
HMENU MakeNativeMenu(bool popup);
NativeMenuData* FindNativeMenu(HMENU menu);
void EraseNativeMenu(HMENU menu);
int NativeMenuCount();

// The menu, `root` or one below it, that holds an owner-drawn item with this
// id (command id or sub-menu handle) and item data; searched level by level,
// the root's own items first.
HMENU FindMenuHoldingItem(HMENU root, UINT id, ULONG_PTR data);

// Asks the event loop to release the temporary menu wrappers that are due,
// after a nested loop of this layer has ended.
void ScheduleTemporaryRelease();
