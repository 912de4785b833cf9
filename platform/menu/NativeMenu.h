#pragma once

#include "platform/menu/MenuTypes.h"

class QWidget;

// Native menus: lists of items (text, owner-drawn, separator, pop-up) behind
// opaque handles. A handle that was destroyed, or never made, is refused by
// every call (false, -1, 0 or null) and IsMenu says false for it.
//
// Texts of the A calls are in the ANSI code page, which is UTF-8 here. An
// owner-drawn item keeps the item data it was given and no text.

HMENU CreateMenu();
HMENU CreatePopupMenu();
bool IsMenu(HMENU menu);
// Destroys the menu and the sub-menus of its pop-up items, depth first.
bool DestroyMenu(HMENU menu);

// `newItem` is the item's text (null: empty) for a text item, the item data
// for an owner-drawn one (MF_OWNERDRAW), and unused for a separator. With
// MF_POPUP the id is a sub-menu handle (MenuToId).
bool AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, const void* newItem);
// Replaces the item named by `position` (a position with MF_BYPOSITION, else
// the first item with that command id, searched depth first through the
// sub-menus) with a new one built as AppendMenuA builds it.
bool ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, const void* newItem);

int GetMenuItemCount(HMENU menu); // -1 for a refused handle
// The item's flags (MF_ state and type bits, MF_POPUP for a sub-menu item);
// -1 (as UINT) when there is no such item.
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
// The command id at a position; -1 (as UINT) for a sub-menu item or none.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// Copies at most maxCount - 1 bytes of the item's text and a terminating 0;
// with a null buffer returns the text's length. Returns the bytes copied
// (0 for an item without text or when there is no such item).
int GetMenuStringA(HMENU menu, UINT id, char* buffer, int maxCount, UINT flags);
// Fills what fMask asks for: MIIM_STATE, MIIM_ID, MIIM_SUBMENU,
// MIIM_CHECKMARKS, MIIM_TYPE (type bits only), MIIM_DATA.
bool GetMenuItemInfoA(HMENU menu, UINT item, bool byPosition, MENUITEMINFOA* info);
// Gives an item its check-mark bitmaps, as the command-update mechanism does
// for a radio item (a dot as the checked-state bitmap). The caller keeps the
// bitmaps and deletes them after the menu.
bool SetMenuItemBitmaps(HMENU menu, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked);

// Shows the menu as a pop-up at the screen point and runs a nested event loop
// until it closes. With TPM_RETURNCMD returns the command chosen (0 when none);
// otherwise returns whether one was, and without TPM_NONOTIFY posts the owner
// WM_COMMAND with it. The owner receives the measure, draw and menu-character
// requests of the menu's owner-drawn items (CMenuOwner). Fails (0) when a menu
// is being tracked already.
int TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, QWidget* owner,
                   const RECT* rect);
// The pop-up menu being tracked now, or null.
HMENU GetTrackedPopupMenu();
// Closes the menu being tracked without a choice (as a cancel-mode does).
bool EndMenu();
