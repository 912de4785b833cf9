#pragma once

#include "controls/button/CToolTipCtrl.h"
#include "controls/menu/COwnerDrawMenu.h"
#include "platform/draw/BasicTypes.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/BitmapHandle.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Color.h"
#include "platform/draw/GdiTypes.h"
#include "platform/draw/IconHandle.h"
#include "platform/draw/Surface.h"
#include "platform/menu/CMenu.h"
#include "platform/menu/CMenuOwner.h"
#include "platform/menu/MenuTypes.h"
#include "platform/window/CButton.h"
#include "platform/window/CWndController.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class CMessageHook;
class QEvent;
class QWidget;

// The owner-drawn push button of this program: it takes over a template push
// button, paints a background colour by state, a thin edge on hover (raised)
// and when pressed (sunken), an optional icon left of the caption and the
// caption centred in the space that is left.
//
// A button can carry a drop-down menu: once its menu holds a native menu, a
// click drops down the menu's first sub-menu under the button, and the menu's
// measure and menu-character requests are answered by the menu.
class CIconButton : public CButton, public CMenuOwner {
public:
    // Colour slots.
    enum : BYTE {
        ColorBackIn = 0,
        ColorForeIn = 1,
        ColorBackOut = 2,
        ColorForeOut = 3,
        ColorBackFocus = 4,
        ColorForeFocus = 5,
        ColorCount = 6
    };
    // Out icons made from the in icon.
    static constexpr int OutIconGrey = -2;
    static constexpr int OutIconDim = -3;
    // The out-icon handle that stands for OutIconGrey or OutIconDim.
    static HICON DerivedOutIcon(int kind) {
        return reinterpret_cast<HICON>(static_cast<std::intptr_t>(kind));
    }

    // A cursor handle is an icon handle with a hot spot of its own.
    using HCURSOR = HICON;

    struct IconEntry {
        HICON hIcon = nullptr;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };
    struct BitmapEntry {
        HBITMAP hBitmap = nullptr;
        std::int32_t width = 0;
        std::int32_t height = 0;
        HBITMAP hMask = nullptr;
        DWORD reserved = 0;
    };
    struct SoundEntry {
        char soundName[260] = {};
        const void* soundRef = nullptr;
        void* soundModule = nullptr;
        DWORD soundFlags = 0;
    };
    struct MenuCallback {
        QWidget* hWnd = nullptr;
        UINT message = 0;
        DWORD reserved = 0;
        std::intptr_t lParam = 0;
    };

    CIconButton();
    ~CIconButton() override;

    // Appearance. Return codes: 0 done, 1 icon information unreadable, 3 colour
    // slot above 5, 5 amount outside -255..255, 6 unknown pressed-shift style.
    int SetIcon(int inId, int outId);
    int SetIcon(int inId, int inWidth, int inHeight, int outId, int outWidth, int outHeight);
    // Takes ownership of both icons; the out icon may be null or DerivedOutIcon.
    int SetIcon(HICON in, HICON out);
    int SetColor(BYTE slot, COLORREF color, bool repaint = true);
    int OffsetColor(BYTE slot, std::int16_t amount, bool repaint = true);
    int ResetColors(bool repaint = true);
    int SetPressedShift(BYTE style, bool repaint = true);
    int SetChecked(std::int32_t check, bool repaint = true);
    int IsChecked() const;
    // The text is stored in GBK, cut to at most 259 bytes between characters;
    // a null string clears the target.
    int SetLinkTarget(const QString& text = QString());
    void EnsureToolTip();
    void ReleaseImages(bool release);

    COLORREF GetColor(BYTE slot) const { return slot < ColorCount ? m_colors[slot] : 0; }
    const IconEntry& GetIconEntry(int index) const { return m_icons.at(index); }
    POINT GetPressedShift() const { return {m_nPressShiftX, m_nPressShiftY}; }
    // The link target as stored: GBK bytes up to the terminating zero.
    QByteArray GetLinkTarget() const;
    bool IsCheckBoxMode() const { return m_bCheckBoxMode; }
    bool IsDefault() const { return m_bIsDefault; }
    bool IsPointerOver() const { return m_bPointerOver; }

    static HICON MakeGreyIcon(HICON icon);
    static HICON MakeDimIcon(HICON icon);
    static COLORREF DimColor(COLORREF color, double factor);

    // Handlers of the button's messages.
    void PreSubclassWindow() override;
    // Runs for every event of the button before it is handled; false lets it
    // through.
    virtual bool PreTranslateMessage(QEvent* message);
    void DrawItem(CDrawItemRequest& request) override;
    // The null brush: nothing erases the button before it paints itself.
    Brush OnCtlColor() override { return GetStockBrush(NULL_BRUSH); }

    // Painting steps, overridable in this order.
    virtual int PaintBackground(Surface* dc, RECT* rect);
    virtual int PaintFrame(Surface* dc, RECT* rect);
    virtual void PaintIcon(Surface* dc, bool hasCaption, const RECT* item, RECT* caption,
                           bool pressed, bool disabled);
    virtual void PaintBitmap(Surface* dc, bool hasCaption, const RECT* item, RECT* caption,
                             bool pressed, bool disabled);
    virtual void PaintCaption(Surface* dc, const QString& text, const RECT* item, RECT* caption,
                              bool pressed, bool disabled);

    void OnMouseMove(UINT flags, const QPoint& point) override;
    void OnMouseLeave() override;
    void OnKillFocus(QWidget* newFocus) override;
    void OnCancelMode() override;
    void OnActivate(UINT state, QWidget* other, bool minimized) override;
    void OnEnable(bool enable) override;
    bool OnSetCursor(QWidget* wnd, UINT hitTest, UINT message) override;
    UINT OnGetDlgCode() override;
    LRESULT OnSetStyle(DWORD style, bool redraw) override;
    LRESULT OnSetCheck(int check) override;
    int OnGetCheck() override;
    void OnClicked() override;
    void OnSysColorChange() override;

    void ClearHover();

    // Drop-down menu. The callback window is sent `message` with the sub-menu
    // object and `lParam` before the menu opens; the target window receives
    // WM_COMMAND with the command chosen from it. Both return 0.
    COwnerDrawMenu& GetDropDownMenu() { return m_menu; }
    int SetMenuCallback(QWidget* window, UINT message, std::intptr_t lParam);
    int SetMenuCommandTarget(QWidget* target);
    LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu) override;
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT measureItem) override;

protected:
    void PlaceImage(bool hasCaption, const RECT* item, RECT* caption, bool pressed, int imageWidth,
                    int imageHeight, RECT* image) const;
    void CopyParentBackground(Surface* dc);
    void Repaint();
    void DropDownMenu();

    COwnerDrawMenu m_menu;
    CToolTipCtrl m_toolTip;
    Surface m_dcBackground;
    Bitmap m_bmpBackground;
    HBITMAP m_pOldBackgroundBitmap = nullptr;

    bool m_bFlat = true;
    bool m_bDrawBorder = true;
    bool m_bFlatFocus = false;
    bool m_bTransparent = false;
    bool m_bTrackWhenInactive = true;
    BYTE m_nImageLayout = 0;
    std::int32_t m_nImageMarginX = 3;
    std::int32_t m_nImageMarginY = 3;
    std::int32_t m_nPressShiftX = 1;
    std::int32_t m_nPressShiftY = 1;
    std::array<COLORREF, ColorCount> m_colors{};
    std::array<IconEntry, 3> m_icons{};
    std::array<BitmapEntry, 3> m_bitmaps{};
    bool m_bShowDisabledBitmap = true;
    HCURSOR m_hCursor = nullptr;
    DWORD m_dwToolTipStyle = 0;
    char m_szLinkTarget[260] = {};
    SoundEntry m_hoverSound;
    SoundEntry m_clickSound;
    MenuCallback m_menuCallback;
    QWidget* m_hMenuCommandTarget = nullptr;
    bool m_bPointerOver = false;
    bool m_bPressed = false;
    bool m_bFocused = false;
    bool m_bDisabled = false;
    bool m_bIsDefault = false;
    bool m_bCheckBoxMode = false;
    bool m_bChecked = false;
    bool m_bMenuPushed = false;

private:
    static HICON MakeDerivedIcon(HICON icon, COLORREF (*pixelRule)(COLORREF));
    bool StoreIcon(int index, HICON icon);
    static void PlaySoundEntry(const SoundEntry& sound);

    std::unique_ptr<CMessageHook> m_hook;
};
