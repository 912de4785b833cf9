#pragma once

#include "platform/draw/BitmapHandle.h"
#include "platform/draw/GdiTypes.h"
#include "platform/window/WindowMessages.h"

#include <cstdint>

class Surface;

// Native menus are named by opaque handles. A handle's value is a 32-bit
// number above every 16-bit command id, so that an item id can carry either a
// command or a sub-menu handle, as pop-up items do; values are never handed
// out twice while the program runs.
struct NativeMenu;
using HMENU = NativeMenu*;

inline UINT_PTR MenuToId(HMENU menu) {
    return reinterpret_cast<UINT_PTR>(menu);
}
inline HMENU IdToMenu(UINT_PTR id) {
    return reinterpret_cast<HMENU>(id);
}

// Item flags (MF_), as menu templates and the menu calls carry them.
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_BITMAP = 0x0004;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_END = 0x0080;
inline constexpr UINT MF_HILITE = 0x0080;
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_DEFAULT = 0x1000;
inline constexpr UINT MF_SYSMENU = 0x2000;
inline constexpr UINT MF_HELP = 0x4000;
inline constexpr UINT MF_RIGHTJUSTIFY = 0x4000;
inline constexpr UINT MF_MOUSESELECT = 0x8000;

// Pop-up tracking (TPM_)
inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// Menu-character answers: the action in the high 16 bits, a position in the low.
inline constexpr LRESULT MNC_IGNORE = 0;
inline constexpr LRESULT MNC_CLOSE = 1;
inline constexpr LRESULT MNC_EXECUTE = 2;
inline constexpr LRESULT MNC_SELECT = 3;

// Item information (GetMenuItemInfoA)
inline constexpr UINT MIIM_STATE = 0x0001;
inline constexpr UINT MIIM_ID = 0x0002;
inline constexpr UINT MIIM_SUBMENU = 0x0004;
inline constexpr UINT MIIM_CHECKMARKS = 0x0008;
inline constexpr UINT MIIM_TYPE = 0x0010;
inline constexpr UINT MIIM_DATA = 0x0020;

struct MENUITEMINFOA {
    UINT cbSize = sizeof(MENUITEMINFOA);
    UINT fMask = 0;
    UINT fType = 0;  // MF_ type bits: MF_OWNERDRAW, MF_SEPARATOR, breaks
    UINT fState = 0; // MF_GRAYED, MF_CHECKED
    UINT wID = 0;
    HMENU hSubMenu = nullptr;
    HBITMAP hbmpChecked = nullptr;
    HBITMAP hbmpUnchecked = nullptr;
    ULONG_PTR dwItemData = 0;
};

// Window messages of the owner-drawn menu protocol.
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_MENUCHAR = 0x0120;

// What the owner of a tracked menu is asked for each owner-drawn item before
// the menu shows: its size in pixels.
struct MEASUREITEMSTRUCT {
    UINT CtlType = ODT_MENU;
    UINT CtlID = 0;
    UINT itemID = 0; // the command id, or the sub-menu handle of a pop-up item
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    ULONG_PTR itemData = 0; // what the item was appended with
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// What the owner is asked to draw whenever an owner-drawn item is shown or its
// state changes. The surface draws into the pop-up's back buffer; the item
// rectangle is in its coordinates.
struct DRAWITEMSTRUCT {
    UINT CtlType = ODT_MENU;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;       // ODS_SELECTED, ODS_GRAYED, ODS_CHECKED
    HMENU hwndItem = nullptr; // the menu that holds the item
    Surface* hDC = nullptr;
    RECT rcItem;
    ULONG_PTR itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;
