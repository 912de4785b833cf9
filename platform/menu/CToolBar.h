#pragma once

#include "platform/draw/Bitmap.h"
#include "platform/draw/GdiTypes.h"
#include "platform/window/WindowMessages.h"

#include <vector>

class CDialog;

// Control-bar styles and the toolbar's default window id.
inline constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
inline constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
inline constexpr UINT AFX_IDW_TOOLBAR = 0xE800;

// Button styles
inline constexpr UINT TBBS_BUTTON = 0x0000;
inline constexpr UINT TBBS_SEPARATOR = 0x0001;

// A toolbar as far as menus use one: the buttons of a toolbar resource with
// their commands and image indices, and the toolbar's bitmap. It is never shown,
// so it makes no window of its own: parent, style and id are accepted as a
// toolbar takes them and change nothing.
class CToolBar {
public:
    CToolBar() = default;
    ~CToolBar();
    CToolBar(const CToolBar&) = delete;
    CToolBar& operator=(const CToolBar&) = delete;

    bool Create(CDialog* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT id = AFX_IDW_TOOLBAR);
    // Reads the toolbar resource and its bitmap (through the system-colour
    // mapping); false, with no buttons, when either is missing or damaged.
    bool LoadToolBar(UINT id);
    bool DestroyWindow();

    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    SIZE GetButtonSize() const { return m_buttonSize; }
    // The index of the first button with the command, or -1; separators are not
    // buttons of any command.
    int CommandToIndex(UINT command) const;
    // A button's command, style and image index: the number of buttons before
    // it that are not separators (-1 for a separator). Zeros for a bad index.
    void GetButtonInfo(int index, UINT& command, UINT& style, int& image) const;
    HBITMAP GetBitmap() const { return m_bitmap.GetSafeHandle(); }

private:
    struct Button {
        UINT command;
        UINT style;
        int image;
    };
    bool m_bCreated = false;
    SIZE m_buttonSize;
    std::vector<Button> m_buttons;
    Bitmap m_bitmap;
};
