#pragma once

#include "platform/menu/MenuTypes.h"

class CMenu;
class QWidget;

// The handlers of a window that owns a tracked pop-up menu. A controller or
// dialog that derives from this class receives its menu's requests; every
// other owner gets the default handling, which these base versions are.
class CMenuOwner {
public:
    virtual ~CMenuOwner() = default;

    // WM_MENUCHAR: a typed character that no plain item's mnemonic took;
    // flags carry MF_POPUP for a pop-up menu. Default: MNC_IGNORE (0).
    virtual LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);
    // WM_MEASUREITEM for ODT_MENU. Default: finds, in the pop-up menu being
    // tracked and its sub-menus, the menu that holds the item (by sub-menu
    // handle or command id) and calls that menu object's MeasureItem.
    virtual void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT measureItem);
    // WM_DRAWITEM for ODT_MENU. Default: the menu object of the item's menu
    // (CMenu::FromHandle) draws it.
    virtual void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT drawItem);

    // The handlers of a window: its attached controller or its dialog when
    // that derives from this class, else the default handling.
    static CMenuOwner* Of(QWidget* window);
};

// Posts WM_COMMAND with the command id (low 16 bits) to a window: its dialog
// runs the command from the event loop, as for a click. A window without a
// dialog, or gone by then, receives nothing.
bool PostCommandMessage(QWidget* window, UINT id);
