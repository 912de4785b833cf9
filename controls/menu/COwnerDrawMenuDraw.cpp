/*
 * Paints one owner-drawn menu item per draw request, in a classic or an XP look. DrawItem picks
 * the look from the device and the system colours; both painters then look up the item's record,
 * combine request and record into an ItemRequest, and paint from back to front: background, image
 * or check box, text. A separator ends after its line. The geometry hangs on m_iconWidth and
 * m_iconHeight, so the helpers and both painters must agree on the image column they derive from
 * them.
 */
#include "controls/menu/CMenuMemDC.h"
#include "controls/menu/COwnerDrawMenu.h"
#include "controls/menu/MenuDrawing.h"
#include "controls/menu/MenuItemImages.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Surface.h"
#include "platform/draw/SysColors.h"
#include "platform/menu/NativeMenu.h"

#include <algorithm>
#include <memory>

namespace {

// What one draw request is about, read once from the request and the record.
struct ItemRequest {
    Surface* dc;
    RECT r;
    int dy;
    bool hasImage, selected, grayed, checked;
};

// dy centres the image frame, which is 4 pixels taller than the icon, in the row and does not go
// below 0. A 16-pixel icon in a 26-pixel row gives (26 - 16 - 4) / 2 = 3; in an 18-pixel row the
// result of -1 becomes 0, and the frame starts at the top of the row.
ItemRequest ReadRequest(const DRAWITEMSTRUCT& drawItem, const COwnerDrawMenuItem& record,
                        int iconHeight) {
    const RECT& r = drawItem.rcItem;
    return {drawItem.hDC,
            r,
            std::max(0, (r.bottom - r.top - iconHeight - 4) / 2),
            record.m_imageId != -1,
            (drawItem.itemState & ODS_SELECTED) != 0,
            (drawItem.itemState & ODS_GRAYED) != 0,
            (drawItem.itemState & ODS_CHECKED) != 0};
}

// A radio item is one whose checked-state bitmap the command-update mechanism
// has set (a dot).
bool IsRadioItem(const DRAWITEMSTRUCT& drawItem) {
    MENUITEMINFOA info;
    info.fMask = MIIM_CHECKMARKS;
    return GetMenuItemInfoA(drawItem.hwndItem, drawItem.itemID, false, &info) &&
           info.hbmpChecked != nullptr;
}

// The item text as drawn: everything before the first tab on the left and,
// when there is a tab, everything after the last one right-aligned.
struct ItemText {
    QString left, right;
    bool hasTab = false;
};

// Three parts A, B and C with tabs between them give A on the left and C on the right; B is
// dropped. Text without a tab goes whole into the left part.
ItemText SplitText(const COwnerDrawMenuItem& record) {
    const QString text = QString::fromUtf8(record.GetText());
    const qsizetype firstTab = text.indexOf(u'\t');
    if (firstTab < 0)
        return {text, QString(), false};
    return {text.left(firstTab), text.mid(text.lastIndexOf(u'\t') + 1), true};
}

// Leaves the text colour changed; WithItemText puts the old one back. Both parts share one box and
// differ only in alignment, so they can overlap in a box too narrow for the two.
void DrawTextParts(Surface* dc, const ItemText& text, RECT box, COLORREF color) {
    dc->SetTextColor(color);
    dc->DrawText(text.left, box, DT_SINGLELINE | DT_VCENTER);
    if (text.hasTab)
        dc->DrawText(text.right, box, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
}

// Runs `draw` with the item's split text and its text rectangle, the menu font
// and a transparent background selected and restored afterwards; nothing when
// the item has no text. The rectangle leaves IX pixels on the right for a
// right part.
template <typename Draw>
void WithItemText(Surface* dc, const COwnerDrawMenuItem& record, const RECT& r, int iconWidth,
                  Draw draw) {
    if (record.GetText().isEmpty())
        return;
    const ItemText text = SplitText(record);
    // For a 16-pixel icon and a row 200 wide and 22 high at the origin, the box runs from 25 to
    // 200 across, or to 184 with a tab, and from -1 to 21 down.
    RECT box{r.left + iconWidth + 9, r.top - 1, r.right, r.bottom - 1};
    if (text.hasTab)
        box.right -= iconWidth;
    const QFont previousFont = dc->SelectObject(MenuFont());
    const int previousMode = dc->SetBkMode(TRANSPARENT);
    // Read before draw runs, because each DrawTextParts call sets a colour of its own.
    const COLORREF previousColor = dc->GetTextColor();
    draw(text, box);
    dc->SetTextColor(previousColor);
    dc->SetBkMode(previousMode);
    dc->SelectObject(previousFont);
}

// The grayed image: rendered on the menu colour, then embossed on the face.
void DrawGrayedImage(const ItemRequest& q, const COwnerDrawMenuItem& record, const RECT& frame,
                     COLORREF face, int iconWidth, int iconHeight) {
    q.dc->Draw3dRect(frame, face, face);
    if (record.m_imageList == nullptr)
        return;
    // The bitmap is made anew for each paint: DrawDisabledImage uses up its pixels, so it could
    // not serve a second time. This function owns it and deletes it after drawing.
    HBITMAP bitmap = nullptr;
    GetBitmapFromImageList(q.dc, *record.m_imageList, record.m_imageIndex, bitmap, iconWidth,
                           iconHeight);
    DrawDisabledImage(q.dc, q.r.left + 2, q.r.top + q.dy + 2, iconWidth, iconHeight, bitmap, 0, 0,
                      face);
    DeleteObject(bitmap);
}

// The caller gives x because the looks differ: the classic one passes L + 2, the XP one L + 3.
void DrawImage(const ItemRequest& q, const COwnerDrawMenuItem& record, int x) {
    if (record.m_imageList != nullptr)
        record.m_imageList->Draw(q.dc, record.m_imageIndex, {x, q.r.top + q.dy + 2},
                                 ILD_TRANSPARENT);
}

} // namespace

void COwnerDrawMenu::DrawItem(LPDRAWITEMSTRUCT drawItem) {
    if (drawItem == nullptr || drawItem->hDC == nullptr)
        return;
    // A palette device keeps this classic mode, whatever the two mode settings hold.
    int mode = DRAWMODE_CLASSIC;
    if ((drawItem->hDC->GetDeviceCaps(RASTERCAPS) & RC_PALETTE) == 0) {
        // Without the new shell, face is the menu colour itself, so the comparison below finds
        // them equal and s_drawModeColorsEqual decides. Only a new shell whose button face differs
        // from its menu colour uses s_drawModeColorsDiffer.
        const COLORREF face = GetSysColor(IsNewShell() ? COLOR_BTNFACE : COLOR_MENU);
        mode = face != GetSysColor(COLOR_MENU) ? s_drawModeColorsDiffer : s_drawModeColorsEqual;
    }
    if (mode == DRAWMODE_XP)
        DrawItemXP(drawItem);
    else
        DrawItemClassic(drawItem);
}

void COwnerDrawMenu::DrawItemClassic(LPDRAWITEMSTRUCT drawItem) {
    const COwnerDrawMenuItem* record = COwnerDrawMenuItem::FromItemData(drawItem->itemData);
    if (record == nullptr || drawItem->hDC == nullptr)
        return;
    ItemRequest q = ReadRequest(*drawItem, *record, m_iconHeight);
    // This has to happen before anything reads q.selected: a grayed item then takes the plain
    // background and the embossed text. With s_classicSelectDisabled set it keeps the highlight.
    if (q.grayed && !s_classicSelectDisabled)
        q.selected = false;
    Surface* dc = q.dc;
    const int L = q.r.left, T = q.r.top, R = q.r.right, B = q.r.bottom;
    const int IX = m_iconWidth, IY = m_iconHeight, dy = q.dy;
    const bool newShell = IsNewShell();
    const COLORREF face = GetSysColor(newShell ? COLOR_BTNFACE : COLOR_MENU);

    if (record->m_flags & MF_SEPARATOR) {
        dc->FillSolidRect(q.r, face);
        // BF_TOP draws along the top of the rectangle, so the rectangle starts at half height: in
        // a row from 0 to 10 the line lies at 5.
        RECT edge{L, T + (B - T) / 2, R, B};
        dc->DrawEdge(edge, EDGE_ETCHED, BF_TOP);
        return;
    }
    const bool selectedImage = q.hasImage && q.selected && !q.grayed;
    const bool grayedImage = q.hasImage && q.grayed;

    COLORREF textColor = 0;
    // textColor serves items that are not grayed; the text step picks other colours for grayed
    // ones. With a 16-pixel icon and an image or check mark, the highlight starts at L + 21, clear
    // of the frame F, whose right edge is L + 20.
    if (!q.selected) {
        dc->FillSolidRect(q.r, face);
        dc->Draw3dRect(q.r, face, face);
        textColor = GetSysColor(COLOR_MENUTEXT);
    } else {
        // The image column keeps what it shows.
        dc->FillSolidRect(q.hasImage || q.checked ? RECT{L + IX + 5, T, R, B} : q.r,
                          GetSysColor(COLOR_HIGHLIGHT));
        textColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }

    if (q.hasImage) {
        // S is the image with one pixel around it, and F adds one more on each side: 18 x 18 and
        // 20 x 20 for a 16 x 16 icon. F's extra 4 pixels are the 4 that ReadRequest subtracts when
        // it centres the image.
        const RECT S{L + 1, T + dy + 1, L + IX + 3, T + dy + IY + 3};
        const RECT F{L, T + dy, L + IX + 4, T + dy + IY + 4};
        const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
        const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
        dc->Draw3dRect(S, face, face);
        if (grayedImage) {
            DrawGrayedImage(q, *record, F, face, IX, IY);
        } else {
            if (selectedImage) {
                dc->FillSolidRect(S, face);
                // Light on the top and left with shadow on the bottom and right looks raised, the
                // reverse pressed. A selected item is therefore raised when unchecked and pressed
                // when checked.
                if (newShell)
                    dc->Draw3dRect(F, q.checked ? shadow : light, q.checked ? light : shadow);
            } else if (q.checked) {
                dc->FillSolidRect(S, GetSysColor(COLOR_3DLIGHT));
                if (newShell)
                    dc->Draw3dRect(F, shadow, light);
            } else {
                dc->FillSolidRect(S, face);
                dc->Draw3dRect(F, face, face);
            }
            DrawImage(q, *record, L + 2);
        }
    }

    // AttachImage sets m_imageId back to -1 when the bitmap cannot be added, so such an item also
    // gets its check mark here.
    if (record->m_imageId < 0 && q.checked)
        DrawClassicCheckBox(dc, {L + 1, T + dy + 2, L + IX + 1, T + dy + IY + 2}, q.selected,
                            IsRadioItem(*drawItem));

    WithItemText(dc, *record, q.r, IX, [&](const ItemText& text, const RECT& box) {
        if (!q.grayed) {
            DrawTextParts(dc, text, box, textColor);
        } else if (!q.selected) {
            // The light copy goes first, one pixel down and right, so that the gray text drawn
            // next lies over it and leaves only a light rim.
            RECT embossed = box;
            embossed.Offset(1, 1);
            DrawTextParts(dc, text, embossed, GetSysColor(COLOR_BTNHIGHLIGHT));
            DrawTextParts(dc, text, box, GetSysColor(COLOR_GRAYTEXT));
        } else {
            DrawTextParts(dc, text, box, face);
        }
    });
}

void COwnerDrawMenu::DrawItemXP(LPDRAWITEMSTRUCT drawItem) {
    const COwnerDrawMenuItem* record = COwnerDrawMenuItem::FromItemData(drawItem->itemData);
    if (record == nullptr || drawItem->hDC == nullptr)
        return;
    ItemRequest q = ReadRequest(*drawItem, *record, m_iconHeight);
    // A grayed item is drawn off-screen and reaches the menu in one copy.
    std::unique_ptr<CMenuMemDC> memory;
    if (q.grayed) {
        if (!s_xpSelectDisabled)
            q.selected = false;
        // q.dc is replaced before dc is read from it, so the steps below, the separator included,
        // draw on the memory surface at the item's own coordinates. The pointer is declared at
        // function level because the surface has to outlive the text step.
        memory = std::make_unique<CMenuMemDC>(q.dc, q.r);
        q.dc = memory.get();
    }
    Surface* dc = q.dc;
    const int L = q.r.left, T = q.r.top, R = q.r.right, B = q.r.bottom;
    const int IX = m_iconWidth, IY = m_iconHeight, dy = q.dy;
    const COLORREF menu = GetSysColor(COLOR_MENU);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
    // Both tints come from the highlight colour, the check tint being the paler one: a channel of
    // 0 becomes 178 here and 216 in checkFill.
    const COLORREF selectionFill = LightenColor(hl, 0.7);
    const COLORREF checkFill = LightenColor(hl, 0.85);
    const RECT bar{L, T, L + IX + 5, B};

    if (record->m_flags & MF_SEPARATOR) {
        dc->FillSolidRect(q.r, menu);
        // Starts at the same x as the item text, 4 pixels after the bar, so the line does not
        // cross the image column.
        RECT edge{L + IX + 9, T + (B - T) / 2, R, B};
        dc->DrawEdge(edge, EDGE_ETCHED, BF_TOP);
        dc->FillSolidRect(bar, face);
        dc->Draw3dRect(bar, face, face);
        return; // the memory surface, if any, copies itself out
    }

    if (q.selected) {
        dc->FillSolidRect(q.r, selectionFill);
        dc->Draw3dRect(q.r, hl, hl);
    } else {
        dc->FillSolidRect(q.r, menu);
        dc->FillSolidRect(bar, face);
        // This outline also runs over the left, top and bottom edges of the bar; the next call
        // gives them the face colour again, so the order matters.
        dc->Draw3dRect(q.r, menu, menu);
        dc->Draw3dRect(bar, face, face);
    }
    const bool selectedImage = q.hasImage && q.selected && !q.grayed;
    const bool grayedImage = q.hasImage && q.grayed;

    if (q.hasImage) {
        const RECT S{L + 1, T + dy + 1, L + IX + 3, T + dy + IY + 3};
        const RECT F{L, T + dy, L + IX + 4, T + dy + IY + 4};
        dc->Draw3dRect(S, face, face);
        if (grayedImage) {
            DrawGrayedImage(q, *record, F, face, IX, IY);
        } else {
            if (selectedImage) {
                // Also covers the face-coloured outline just drawn around S, which would otherwise
                // show as a square on the selection tint.
                dc->FillSolidRect(S, selectionFill);
                if (q.checked)
                    dc->Draw3dRect({L, T, L + IX + 4, B}, hl, hl);
            } else if (q.checked) {
                // The check tint takes almost the full height of the row rather than the image
                // square: for a 16-pixel icon it spans L + 1 to L + 20 and stops one pixel above
                // the bottom.
                const RECT K{L + 1, T, L + IX + 4, B - 1};
                dc->FillSolidRect(K, checkFill);
                dc->Draw3dRect(K, hl, hl);
            } else {
                dc->FillSolidRect(S, face);
                dc->Draw3dRect(F, face, face);
            }
            DrawImage(q, *record, L + 3);
        }
    }

    if (record->m_imageId < 0 && q.checked)
        DrawXPCheckBox(dc, {L + 2, T + dy + 2, L + IX + 2, T + dy + IY + 3}, IsRadioItem(*drawItem),
                       hl);

    WithItemText(dc, *record, q.r, IX, [&](const ItemText& text, const RECT& box) {
        DrawTextParts(dc, text, box, GetSysColor(q.grayed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    });
}
