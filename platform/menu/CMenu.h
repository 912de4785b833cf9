#pragma once

#include "platform/menu/MenuTypes.h"

class QWidget;

// A native menu wrapped in an object. Attaching a handle records the pair in
// the permanent handle map, so FromHandle on that handle gives the object
// back. For a handle without an object FromHandle gives a temporary wrapper
// that the layer releases by itself once control is back in the event loop
// that was running when it was made (never inside a nested loop, so a wrapper
// held across a pop-up's tracking stays valid).
class CMenu {
public:
    CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    // Destroys the native menu still attached.
    virtual ~CMenu();

    HMENU m_hMenu = nullptr;

    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }

    // False when this object holds a menu already, the handle is no menu, or
    // another object holds it.
    bool Attach(HMENU menu);
    HMENU Detach();
    bool CreateMenu();
    bool CreatePopupMenu();
    // DestroyMenu on the handle, then detach; false when there was none.
    // Derived menus that keep state per item tear it down here too.
    virtual bool DestroyMenu();

    // The attached object, else a temporary wrapper; null for a handle that
    // is no menu.
    static CMenu* FromHandle(HMENU menu);
    // The attached object only.
    static CMenu* FromHandlePermanent(HMENU menu);

    int GetMenuItemCount() const;
    // The object FromHandle gives for the sub-menu at the position, or null.
    CMenu* GetSubMenu(int position) const;
    bool AppendMenu(UINT flags, UINT_PTR idNewItem = 0, const void* newItem = nullptr);
    int TrackPopupMenu(UINT flags, int x, int y, QWidget* owner, const RECT* rect = nullptr);

    // Owner-drawn items: the owner's default handling of the measure and draw
    // requests calls these on the menu object that holds the item. The base
    // class measures and draws nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT measureItem);

    // Temporary wrappers alive now, for tests.
    static int TemporaryCount();
};
