/*
 * Draws the check marks and mixes the tints for the menu looks. The two check-box functions fill
 * and frame their box first and then put a tick or a dot on top in the menu text colour; the mark
 * helpers put back the pens and brushes they replace.
 */
#include "controls/menu/MenuDrawing.h"

#include "controls/menu/COwnerDrawMenu.h"
#include "platform/draw/Surface.h"
#include "platform/draw/SysColors.h"

COLORREF LightenColor(COLORREF color, double fraction) {
    // The negated comparison also turns away a NaN fraction.
    if (!(fraction > 0.0) || fraction > 1.0)
        return color;
    auto lighten = [fraction](BYTE channel) {
        // A fraction of 0.7 takes a channel of 100 to 100 + 108.5, cut to 208.
        return static_cast<int>(channel + fraction * (255 - channel));
    };
    return RGB(lighten(GetRValue(color)), lighten(GetGValue(color)), lighten(GetBValue(color)));
}

void DrawCheckTick(Surface* surface, int x, int y, COLORREF color) {
    static constexpr int kColumnTops[] = {2, 3, 4, 3, 2, 1, 0};
    const Pen previous = surface->SelectObject(Pen::Solid(color));
    for (int k = 0; k < 7; ++k) {
        surface->MoveToEx(x + k, y + kColumnTops[k]);
        // LineTo leaves out its end point, so + 3 paints exactly three pixels: rows y + 2 to y + 4
        // in the first column.
        surface->LineTo(x + k, y + kColumnTops[k] + 3);
    }
    surface->SelectObject(previous);
}

void DrawRadioDot(Surface* surface, int x, int y, COLORREF color) {
    const Pen previousPen = surface->SelectObject(Pen::Solid(color));
    const Brush previousBrush = surface->SelectObject(Brush::Solid(color));
    surface->Ellipse({x, y, x + 6, y + 6});
    surface->SelectObject(previousBrush);
    surface->SelectObject(previousPen);
}

bool DrawClassicCheckBox(Surface* surface, const RECT& box, bool selected, bool radio) {
    const bool newShell = IsNewShell();
    surface->FillSolidRect(box, GetSysColor(selected || !newShell ? COLOR_MENU : COLOR_3DLIGHT));
    if (newShell) {
        RECT edge = box;
        surface->DrawEdge(edge, BDR_SUNKENOUTER, BF_RECT);
    }
    if (radio)
        DrawRadioDot(surface, box.left + 5, box.top + 4, GetSysColor(COLOR_MENUTEXT));
    else
        DrawCheckTick(surface, box.left + 4, box.top + 4, GetSysColor(COLOR_MENUTEXT));
    return true;
}

bool DrawXPCheckBox(Surface* surface, const RECT& box, bool radio, COLORREF frame) {
    surface->FillSolidRect(box, LightenColor(frame, 0.85));
    surface->Draw3dRect(box, frame, frame);
    if (radio)
        DrawRadioDot(surface, box.left + 5, box.top + 4, GetSysColor(COLOR_MENUTEXT));
    else
        DrawCheckTick(surface, box.left + 5, box.top + 4, GetSysColor(COLOR_MENUTEXT));
    return true;
}
