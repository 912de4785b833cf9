#pragma once

#include "controls/menu/COwnerDrawMenuItem.h"
#include "platform/menu/CMenu.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

// Platform generations.
inline constexpr int PLATFORM_WIN32S = 0;
inline constexpr int PLATFORM_WIN9X = 1;
inline constexpr int PLATFORM_NT3 = 2;
inline constexpr int PLATFORM_NT4_OR_LATER = 3;

// Drawing looks.
inline constexpr int DRAWMODE_CLASSIC = 0;
inline constexpr int DRAWMODE_XP = 1;

// Computed once at start-up, before any window exists.
extern const int g_platformGeneration;
// Every sub-menu handle appended as a pop-up item by any owner-drawn menu, in
// order; duplicates allowed, removal takes every occurrence.
extern std::vector<HMENU> g_ownerDrawnSubMenus;

bool IsNewShell();
// 1 when the menu's (or the handle's) native handle is in g_ownerDrawnSubMenus.
int IsRegisteredMenu(const CMenu* menu);
int IsRegisteredMenuHandle(HMENU handle);

// A menu whose pop-up items are owner-drawn, each with a record that holds
// its text, flags, command id and image. Built from a menu template or item by
// item; owns its records and the menu objects of the sub-menus it appended.
class COwnerDrawMenu : public CMenu {
public:
    // The look chosen when the system menu colour differs from the face
    // colour, and when it equals it; whether a grayed item is shown
    // highlighted under the pointer in each look.
    static constexpr int s_drawModeColorsDiffer = DRAWMODE_XP;
    static constexpr int s_drawModeColorsEqual = DRAWMODE_CLASSIC;
    static constexpr bool s_classicSelectDisabled = true;
    static constexpr bool s_xpSelectDisabled = false;

    COwnerDrawMenu();
    // Runs DestroyMenu.
    ~COwnerDrawMenu() override;

    // Draws the item in the look the system colours choose: the XP look when
    // the surface is not palette-based and the menu colour differs from the
    // face colour, else the classic look.
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
    void DrawItemClassic(LPDRAWITEMSTRUCT drawItem);
    void DrawItemXP(LPDRAWITEMSTRUCT drawItem);
    void MeasureItem(LPMEASUREITEMSTRUCT measureItem) override;
    // Builds the whole tree from the menu template resource; false, with
    // nothing built, when the resource is missing or malformed, no native menu
    // can be made, or this object holds a menu already.
    virtual bool LoadMenu(UINT id);
    virtual bool LoadMenu(LPCSTR name);
    // Destroys the sub-menu objects, the records and the native menu; the
    // result of destroying the native menu (false when there was none).
    bool DestroyMenu() override;

    // Appends one owner-drawn item and its record. Command id 0 makes a
    // separator; with MF_POPUP the id is a sub-menu handle, registered in
    // g_ownerDrawnSubMenus and m_subMenuHandles. Image id -1: no image.
    void AppendOwnerDrawnItem(const char16_t* text, UINT flags, UINT_PTR commandId,
                              std::int32_t imageId);
    // Pads the texts of the direct items so their accelerator parts (after a
    // tab) start at one common width.
    void AlignAccelerators();

    // The menu, this one or a sub-menu at any depth, that holds an item with
    // the command id, and the item's position there; null and -1 when none.
    COwnerDrawMenu* FindMenuContaining(UINT commandId, int* position);
    // The record's text, by position with MF_BYPOSITION, else by command id.
    bool GetItemText(UINT id, QByteArray* text, UINT flags);
    // The first unclaimed record with that command id, now claimed.
    COwnerDrawMenuItem* ClaimItem(UINT_PTR id);
    // A new record for the native item at the position (not added to m_items).
    COwnerDrawMenuItem* MakeItemOwnerDrawn(int position, UINT flags, UINT_PTR id, const char* text);
    // Rebuilds m_items from the native menu.
    void SynchronizeItems();
    // The answer to a menu character: 0 (MNC_IGNORE) or MNC_EXECUTE in the
    // high 16 bits and the position of the first item whose lower-cased text
    // holds "&" and the lower-cased character.
    static LRESULT FindMnemonic(UINT nChar, UINT nFlags, CMenu* pMenu);

    std::vector<COwnerDrawMenuItem*> m_items; // owned; record i is native item i
    std::vector<HMENU> m_subMenuHandles;      // their attached objects are owned
    std::int32_t m_iconWidth = 16;
    std::int32_t m_iconHeight = 15;

protected:
    // Gives a new record the image of its command from the toolbar resource
    // imageId; on any failure the record keeps no image (ids -1, no list).
    void AttachImage(COwnerDrawMenuItem* item, UINT_PTR commandId, std::int32_t imageId);
};
