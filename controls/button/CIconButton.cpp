/*
 * Paints an owner-drawn button or check box with up to two icons, masked bitmaps and a caption,
 * and reacts to hovering and clicks. PreSubclassWindow turns the button's original style into mode
 * flags and installs the event hook, so it must run before painting or clicks rely on them. Mouse,
 * focus and check handlers only change state fields and ask for a repaint; DrawItem copies the
 * item state into further fields and runs the paint steps in a fixed order. A click toggles the
 * check, drops the menu or opens the link, whichever applies first. The button owns the icon
 * handles it is given.
 */
#include "controls/button/CIconButton.h"

#include "controls/button/CMessageHook.h"
#include "platform/draw/DeviceScale.h"
#include "platform/draw/Pen.h"
#include "platform/draw/SysColors.h"
#include "platform/menu/NativeMenu.h"
#include "platform/res/ResourceModule.h"
#include "platform/res/WindowStyles.h"
#include "platform/text/CGbkCodec.h"
#include "platform/window/CDialog.h"
#include "platform/window/CMessageTarget.h"
#include "platform/window/WindowMessages.h"

#include <QDesktopServices>
#include <QEvent>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr std::size_t kLinkTargetSize = 260;

// Weighted grey level of the pixel, cut rather than rounded: pure red gives 0.299 * 255 = 76.245,
// so 76.
COLORREF GreyPixel(COLORREF pixel) {
    const double r = GetRValue(pixel), g = GetGValue(pixel), b = GetBValue(pixel);
    // Summed in this order, as the weighted sum of some neutral levels falls
    // just below the level and truncates one lower.
    double sum = 0.587 * g + 0.114 * b;
    sum = sum + 0.299 * r;
    const int grey = static_cast<int>(std::trunc(sum));
    return RGB(grey, grey, grey);
}

COLORREF DimPixel(COLORREF pixel) {
    return CIconButton::DimColor(pixel, 0.25);
}

// Takes the size as twice the hotspot, which relies on the hotspot lying at the icon's centre: a
// hotspot of 16, 16 gives 32 by 32. GetIconInfo hands out bitmaps that belong to the caller, so
// both are deleted here once the size is read.
bool SizeFromHotspot(HICON icon, CIconButton::IconEntry* entry) {
    ICONINFO info;
    if (!GetIconInfo(icon, &info))
        return false;
    entry->width = static_cast<std::int32_t>(info.xHotspot * 2);
    entry->height = static_cast<std::int32_t>(info.yHotspot * 2);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return true;
}

// The event types PreTranslateMessage accepts even when the event is not spontaneous.
bool IsQueuedInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Timer:
        return true;
    default:
        return false;
    }
}

// The right and bottom edges are exclusive here, while QRect::right() is left + width - 1, so they
// are worked out from the size: left 0 and width 80 give right 80, not 79.
RECT ToRect(const QRect& rect) {
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

} // namespace

CIconButton::CIconButton() {
    // Passing false only empties the tables; there is no handle to destroy yet. The calls below
    // skip the repaint for a like reason, as no window is attached.
    ReleaseImages(false);
    ResetColors(false);
    SetPressedShift(0, false);
    SetLinkTarget();
}

CIconButton::~CIconButton() {
    // The context gets its first bitmap back, so that the cached background is no longer selected
    // when the members are destroyed.
    if (m_dcBackground.HasContext() && m_pOldBackgroundBitmap != nullptr)
        m_dcBackground.SelectObject(m_pOldBackgroundBitmap);
    ReleaseImages(true);
    if (m_hCursor != nullptr) {
        DestroyIcon(m_hCursor);
        m_hCursor = nullptr;
    }
    if (m_menu.GetSafeHmenu() != nullptr)
        m_menu.DestroyMenu();
    // The hook goes before the window is let go, so no event reaches a
    // half-destroyed button.
    if (m_hook && GetWidget())
        GetWidget()->removeEventFilter(m_hook.get());
    m_hook.reset();
}

// ---- Appearance --------------------------------------------------------------

int CIconButton::SetIcon(int inId, int outId) {
    return SetIcon(inId, 0, 0, outId, 0, 0);
}

int CIconButton::SetIcon(int inId, int inWidth, int inHeight, int outId, int outWidth,
                         int outHeight) {
    // The icon keeps its own size; its rendering for the screen's density goes
    // with it, so that a dense screen shows it sharp.
    const double ratio = GetDevicePixelRatio();
    HICON in = LoadIconResource(inId & 0xFFFF, inWidth, inHeight, ratio);
    // The grey and dim ids are not resources. They become marker handles, and the overload taking
    // handles builds the real icon once it has the in icon to derive it from.
    HICON out = nullptr;
    if (outId == OutIconGrey || outId == OutIconDim)
        out = DerivedOutIcon(outId);
    else if (outId != 0)
        out = LoadIconResource(outId & 0xFFFF, outWidth, outHeight, ratio);
    return SetIcon(in, out);
}

bool CIconButton::StoreIcon(int index, HICON icon) {
    IconEntry& entry = m_icons[static_cast<std::size_t>(index)];
    // The handle is stored before its size is read, so when the reading fails the entry still
    // holds it and the caller's ReleaseImages(true) destroys it.
    entry.hIcon = icon;
    return SizeFromHotspot(icon, &entry);
}

// Replaces all images, the bitmaps included, and returns 0, or 1 on failure. The set is all or
// nothing: if either icon cannot be stored the button ends up with none. A null in icon is a valid
// way to clear the button and returns 0.
int CIconButton::SetIcon(HICON in, HICON out) {
    const bool outDerived = out == DerivedOutIcon(OutIconGrey) || out == DerivedOutIcon(OutIconDim);
    // A handle the button holds now is destroyed by the release below, so one
    // handed in again is gone before it could be stored.
    auto held = [this](HICON icon) {
        return icon != nullptr && std::any_of(m_icons.begin(), m_icons.end(),
                                              [icon](const auto& e) { return e.hIcon == icon; });
    };
    // Both answers must be taken before ReleaseImages empties the table they are looked up in.
    const bool inGone = held(in);
    const bool outGone = !outDerived && held(out);
    ReleaseImages(true);
    // The button owns both icons from here on, so an out icon that is never
    // stored is destroyed rather than lost.
    auto dropOut = [&] {
        // Marker handles are not icons, a handle held before is already destroyed, and one equal
        // to the in icon goes with it; destroying any of these here would be wrong or a second
        // time.
        if (out != nullptr && !outDerived && !outGone && out != in)
            DestroyIcon(out);
    };
    if (in == nullptr) {
        dropOut();
        Repaint();
        return 0;
    }
    if (inGone) {
        dropOut();
        return 1;
    }
    if (!StoreIcon(0, in)) {
        ReleaseImages(true);
        dropOut();
        return 1;
    }
    if (out != nullptr) {
        // The in icon was stored just above, so it is released again rather than shown without its
        // partner.
        if (outGone) {
            ReleaseImages(true);
            return 1;
        }
        // The marker is swapped for a new icon made from the in icon; from StoreIcon on, the
        // button owns it like a loaded one.
        if (out == DerivedOutIcon(OutIconDim))
            out = MakeDimIcon(in);
        else if (out == DerivedOutIcon(OutIconGrey))
            out = MakeGreyIcon(in);
        if (!StoreIcon(1, out)) {
            ReleaseImages(true);
            return 1;
        }
    }
    Repaint();
    return 0;
}

// Returns 3 for a slot outside the table and changes nothing; the colour is used from the next
// paint on.
int CIconButton::SetColor(BYTE slot, COLORREF color, bool repaint) {
    if (slot >= ColorCount)
        return 3;
    m_colors[slot] = color;
    if (repaint)
        Repaint();
    return 0;
}

// Lightens or darkens a slot by one common amount. Returns 3 for a bad slot and 5 for an amount
// outside -255..255.
int CIconButton::OffsetColor(BYTE slot, std::int16_t amount, bool repaint) {
    if (slot >= ColorCount)
        return 3;
    if (amount < -255 || amount > 255)
        return 5;
    const COLORREF color = m_colors[slot];
    const int channels[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    // The channel with the least room limits the shift for all three, which keeps their
    // differences and so the tint. Adding 20 to (200, 100, 250) is cut to 5 by the last channel
    // and gives (205, 105, 255); adding -30 to (10, 50, 90) is cut to -10 and gives (0, 40, 80).
    int applied = amount;
    for (const int c : channels) {
        if (amount > 0)
            applied = std::min(applied, c + amount <= 255 ? static_cast<int>(amount) : 255 - c);
        else
            applied = std::max(applied, c + amount >= 0 ? static_cast<int>(amount) : -c);
    }
    m_colors[slot] =
        RGB(channels[0] + applied, channels[1] + applied, channels[2] + applied) & 0xFFFFFFu;
    if (repaint)
        Repaint();
    return 0;
}

int CIconButton::ResetColors(bool repaint) {
    // Even slots take the face colour and odd slots the text colour, so the slot numbering has to
    // keep backgrounds even and text colours odd.
    for (BYTE slot = 0; slot < ColorCount; ++slot)
        m_colors[slot] = GetSysColor(slot % 2 == 0 ? COLOR_BTNFACE : COLOR_BTNTEXT);
    if (repaint)
        Repaint();
    return 0;
}

// Chooses how far the content moves while pressed: one pixel right and down, or two pixels down
// only. Another style returns 6 and leaves the present shift in force.
int CIconButton::SetPressedShift(BYTE style, bool repaint) {
    switch (style) {
    case 0:
        m_nPressShiftX = 1;
        m_nPressShiftY = 1;
        break;
    case 1:
        m_nPressShiftX = 0;
        m_nPressShiftY = 2;
        break;
    default:
        return 6;
    }
    if (repaint)
        Repaint();
    return 0;
}

// Outside check box mode the call is ignored but still returns 0, so a plain button never becomes
// checked through it.
int CIconButton::SetChecked(std::int32_t check, bool repaint) {
    if (m_bCheckBoxMode) {
        m_bChecked = check != 0;
        if (repaint)
            Repaint();
    }
    return 0;
}

int CIconButton::IsChecked() const {
    return m_bChecked ? 1 : 0;
}

// Keeps the target as GBK bytes. The buffer is zeroed first and at most 260 - 1 = 259 bytes are
// asked for, which leaves a terminating zero. A null string leaves the target empty, and OnClicked
// then opens nothing.
int CIconButton::SetLinkTarget(const QString& text) {
    std::memset(m_szLinkTarget, 0, sizeof m_szLinkTarget);
    if (!text.isNull()) {
        const QByteArray gbk = CGbkCodec().Encode(text);
        const std::size_t length = CGbkCodec::PrefixLength(gbk, kLinkTargetSize - 1);
        std::memcpy(m_szLinkTarget, gbk.constData(), length);
    }
    return 0;
}

QByteArray CIconButton::GetLinkTarget() const {
    return QByteArray(m_szLinkTarget,
                      static_cast<qsizetype>(::strnlen(m_szLinkTarget, kLinkTargetSize)));
}

// Creates the tooltip on first need and does nothing afterwards. If creation fails no window
// handle exists, so the next message tries again. It starts out inactive.
void CIconButton::EnsureToolTip() {
    if (m_toolTip.GetSafeHwnd() != nullptr)
        return;
    if (!m_toolTip.Create(GetWidget(), WS_POPUP | m_dwToolTipStyle))
        return;
    m_toolTip.Activate(false);
    m_toolTip.SetMaxTipWidth(400);
}

// With true, destroys the handles and empties the tables; with false, only empties them.
void CIconButton::ReleaseImages(bool release) {
    if (release) {
        // One handle may stand in two entries (the same icon given as in and
        // out icon); it is destroyed once.
        for (auto entry = m_icons.begin(); entry != m_icons.end(); ++entry)
            if (entry->hIcon != nullptr &&
                std::none_of(m_icons.begin(), entry,
                             [&](const IconEntry& e) { return e.hIcon == entry->hIcon; }))
                DestroyIcon(entry->hIcon);
        // Bitmaps and masks are deleted entry by entry with no check for repeats, so two entries
        // must not share a handle.
        for (const BitmapEntry& entry : m_bitmaps) {
            if (entry.hBitmap != nullptr)
                DeleteObject(entry.hBitmap);
            if (entry.hMask != nullptr)
                DeleteObject(entry.hMask);
        }
    }
    m_icons.fill(IconEntry{});
    m_bitmaps.fill(BitmapEntry{});
}

COLORREF CIconButton::DimColor(COLORREF color, double factor) {
    // Written as a negated test so that NaN is refused too; the colour then comes back unchanged.
    if (!(factor > 0.0 && factor <= 1.0))
        return color;
    auto dim = [factor](int c) {
        const double value = c;
        // With a factor of 0.25, a channel of 200 becomes 150, and 255 becomes 191.25, cut to 191.
        return static_cast<int>(std::trunc(value - value * factor));
    };
    return RGB(dim(GetRValue(color)), dim(GetGValue(color)), dim(GetBValue(color)));
}

HICON CIconButton::MakeGreyIcon(HICON icon) {
    return MakeDerivedIcon(icon, GreyPixel);
}

HICON CIconButton::MakeDimIcon(HICON icon) {
    return MakeDerivedIcon(icon, DimPixel);
}

// Builds a new icon by passing the colour bitmap's pixels through the rule and reusing the mask,
// so the shape stays the same. The caller owns the result, which is null when a step before or at
// its creation fails; the source icon is not altered.
HICON CIconButton::MakeDerivedIcon(HICON icon, COLORREF (*pixelRule)(COLORREF)) {
    ICONINFO info;
    if (!GetIconInfo(icon, &info))
        return nullptr;
    HICON result = nullptr;
    // Both surfaces are compatible with the screen; they are deleted when
    // they go out of scope, whatever step failed.
    Surface source;
    Surface target;
    BITMAP description;
    if (source.CreateCompatibleDC(nullptr) && target.CreateCompatibleDC(nullptr) &&
        GetObject(info.hbmColor, &description)) {
        const int width = static_cast<int>(info.xHotspot * 2);
        const int height = static_cast<int>(info.yHotspot * 2);
        HBITMAP made = CreateBitmap(width, height, description.bmPlanes, description.bmBitsPixel);
        if (made != nullptr) {
            HBITMAP oldSource = source.SelectObject(info.hbmColor);
            HBITMAP oldTarget = target.SelectObject(made);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const COLORREF pixel = source.GetPixel(x, y);
                    // Pixels of value 0 stay black whatever the rule does. The transparent part of
                    // an icon's colour bitmap is normally black, and another value there would
                    // show through the mask.
                    target.SetPixel(x, y, pixel == 0 ? RGB(0, 0, 0) : pixelRule(pixel));
                }
            // Both bitmaps are taken out of their contexts before they are used for the new icon
            // and deleted, since a bitmap should not be deleted while selected.
            source.SelectObject(oldSource);
            target.SelectObject(oldTarget);
            ICONINFO made_info;
            made_info.fIcon = true;
            made_info.hbmColor = made;
            made_info.hbmMask = info.hbmMask;
            result = CreateIconIndirect(&made_info);
            // CreateIconIndirect works from copies of the bitmaps, so the one made here is still
            // ours to delete, whether or not the icon was created.
            DeleteObject(made);
            if (result != nullptr && !icon->deviceColor.isNull()) {
                // The rendering for a denser screen follows the same rule.
                QImage dense = icon->deviceColor.copy();
                for (int y = 0; y < dense.height(); ++y) {
                    // The line is walked as 32-bit pixels, so deviceColor has to be in a 32-bit
                    // format.
                    auto* line = reinterpret_cast<QRgb*>(dense.scanLine(y));
                    for (int x = 0; x < dense.width(); ++x) {
                        const COLORREF pixel = RgbToColor(line[x]);
                        line[x] = ColorToRgb(pixel == 0 ? RGB(0, 0, 0) : pixelRule(pixel));
                    }
                }
                result->deviceColor = std::move(dense);
                result->deviceMask = icon->deviceMask.copy();
            }
        }
    }
    // Reached on every path after GetIconInfo succeeded, as these two bitmaps belong to this call.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return result;
}

void CIconButton::Repaint() {
    Invalidate(true);
}

// ---- Painting ----------------------------------------------------------------

void CIconButton::DrawItem(CDrawItemRequest& request) {
    const bool selected = (request.itemState & ODS_SELECTED) != 0;
    // The fields are set before any paint step, because the steps read them. A check box also
    // looks pressed while checked, a plain button while its menu is open.
    m_bPressed = m_bCheckBoxMode ? (selected || m_bChecked) : (selected || m_bMenuPushed);
    m_bFocused = (request.itemState & ODS_FOCUS) != 0;
    m_bDisabled = (request.itemState & ODS_DISABLED) != 0;

    Surface dc(request.image);
    dc.SelectObject(request.font);
    const RECT item = ToRect(request.rcItem);
    // PaintBackground may shrink this rectangle by its black border, and the frame and focus
    // rectangle follow it. The image and caption are placed in the full item, so they do not move
    // when the border appears.
    RECT work = item;
    dc.SetBkMode(TRANSPARENT);
    if (m_bTransparent)
        CopyParentBackground(&dc);
    else
        PaintBackground(&dc, &work);
    PaintFrame(&dc, &work);

    const QString caption = GetWindowText();
    // Starts as the whole item; PlaceImage takes the image's share out of it, so the images must
    // be painted before the caption.
    RECT captionRect = item;
    if (m_icons[0].hIcon != nullptr)
        PaintIcon(&dc, !caption.isEmpty(), &item, &captionRect, m_bPressed, m_bDisabled);
    if (m_bitmaps[0].hBitmap != nullptr) {
        // Set bits of a monochrome mask are drawn in the background colour; white leaves the
        // pixels under them as they are when the mask is ANDed in PaintBitmap.
        dc.SetBkColor(RGB(255, 255, 255));
        PaintBitmap(&dc, !caption.isEmpty(), &item, &captionRect, m_bPressed, m_bDisabled);
    }
    if (!caption.isEmpty())
        PaintCaption(&dc, caption, &item, &captionRect, m_bPressed, m_bDisabled);
    if ((!m_bFlat || m_bFlatFocus) && m_bFocused) {
        // For an 80 by 24 button with the black border, work is (1, 1)-(79, 23) and the focus
        // rectangle (4, 4)-(76, 20), clear of the frame lines.
        RECT focus = work;
        focus.Inflate(-3, -3);
        dc.DrawFocusRect(focus);
    }
}

// A focused or default button that is not flat gets a black outline first, and the caller's
// rectangle shrinks by one pixel so that the frame is drawn inside it.
int CIconButton::PaintBackground(Surface* dc, RECT* rect) {
    if (!m_bFlat && (m_bFocused || m_bIsDefault)) {
        dc->FrameRect(*rect, Brush::Solid(RGB(0, 0, 0)));
        rect->Inflate(-1, -1);
    }
    COLORREF color = m_colors[ColorBackOut];
    // Hovering or pressing wins over focus. PaintCaption picks its text colour in the same order,
    // so the two have to change together.
    if (m_bPointerOver || m_bPressed)
        color = m_colors[ColorBackIn];
    else if (m_bFocused)
        color = m_colors[ColorBackFocus];
    dc->FillRect(*rect, Brush::Solid(color));
    return 0;
}

int CIconButton::PaintFrame(Surface* dc, RECT* rect) {
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // Pressed, a flat button swaps highlight and shadow to look sunken, while a standard one gets
    // a single shadow line.
    if (m_bPressed) {
        if (!m_bFlat)
            dc->FrameRect(*rect, Brush::Solid(shadow));
        else if (m_bDrawBorder)
            dc->Draw3dRect(*rect, shadow, highlight);
        return 0;
    }
    if (m_bFlat) {
        if (m_bPointerOver && m_bDrawBorder)
            dc->Draw3dRect(*rect, highlight, shadow);
        return 0;
    }
    const int l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
    struct Edge {
        int color;
        POINT points[3];
    };
    // Each edge is one line through three points, and LineTo leaves out the last point, so the
    // ends lie one pixel beyond the last one drawn: an end at r stops at r - 1. The order counts,
    // as the dark edges overwrite the light ones at the shared corners.
    const Edge edges[] = {
        {COLOR_BTNHIGHLIGHT, {{l, b - 1}, {l, t}, {r, t}}},
        {COLOR_3DLIGHT, {{l + 1, b - 1}, {l + 1, t + 1}, {r, t + 1}}},
        {COLOR_3DDKSHADOW, {{l, b - 1}, {r - 1, b - 1}, {r - 1, t - 1}}},
        {COLOR_BTNSHADOW, {{l + 1, b - 2}, {r - 2, b - 2}, {r - 2, t}}},
    };
    const Pen previous = dc->GetCurrentPen();
    for (const Edge& edge : edges) {
        dc->SelectObject(Pen::Solid(GetSysColor(edge.color)));
        dc->MoveToEx(edge.points[0].x, edge.points[0].y);
        dc->LineTo(edge.points[1].x, edge.points[1].y);
        dc->LineTo(edge.points[2].x, edge.points[2].y);
    }
    dc->SelectObject(previous);
    return 0;
}

// Finds the image's place and cuts the caption's area to match. Only the image's left and top are
// set here; its right and bottom start as the item's, so its width is not the image's width. A
// layout other than 0, 1 or 2 leaves the image at the item's corner and the caption area
// untouched.
void CIconButton::PlaceImage(bool hasCaption, const RECT* item, RECT* caption, bool pressed,
                             int imageWidth, int imageHeight, RECT* image) const {
    *image = *item;
    const int w = item->Width(), h = item->Height();
    switch (m_nImageLayout) {
    case 0:
        if (!hasCaption) {
            image->left += (w - imageWidth) / 2;
        } else {
            // Image at the left: in an item of 100 by 30 with a 16-pixel image and a margin of 4,
            // the image lands at 4, 7 and the caption starts at 20.
            image->left += m_nImageMarginX;
            caption->left += imageWidth + m_nImageMarginX;
        }
        image->top += (h - imageHeight) / 2;
        break;
    case 1:
        image->left += (w - imageWidth) / 2;
        if (!hasCaption) {
            image->top += (h - imageHeight) / 2;
        } else {
            image->top = m_nImageMarginY;
            caption->top += imageHeight;
        }
        break;
    case 2:
        if (!hasCaption) {
            image->left += (w - imageWidth) / 2;
        } else {
            // Image at the right, with the same numbers: the caption runs from 4 to 100 - 20 = 80
            // and the image starts at 80. The right edge comes first because it needs the
            // caption's old left edge.
            caption->right -= caption->left + m_nImageMarginX + imageWidth;
            caption->left = m_nImageMarginX;
            image->left = GetClientRect().width() - m_nImageMarginX - imageWidth;
            image->top += (h - imageHeight) / 2;
        }
        break;
    default:
        break;
    }
    // A check box keeps its image still, since for it pressed may just mean checked.
    if (pressed && !m_bCheckBoxMode)
        image->Offset(m_nPressShiftX, m_nPressShiftY);
}

void CIconButton::PaintIcon(Surface* dc, bool hasCaption, const RECT* item, RECT* caption,
                            bool pressed, bool disabled) {
    // The in icon stands for checked on a check box, where hovering makes no difference; on a
    // plain button it stands for pressed or hovered. Without an out icon the in icon serves both
    // states.
    const bool inIcon = m_bCheckBoxMode ? pressed : (pressed || m_bPointerOver);
    const IconEntry& entry = (inIcon || m_icons[1].hIcon == nullptr) ? m_icons[0] : m_icons[1];
    RECT image;
    PlaceImage(hasCaption, item, caption, pressed, entry.width, entry.height, &image);
    dc->DrawState(entry.hIcon, image.left, image.top, image.Width(), image.Height(),
                  DST_ICON | (disabled ? DSS_DISABLED : DSS_NORMAL));
}

void CIconButton::PaintBitmap(Surface* dc, bool hasCaption, const RECT* item, RECT* caption,
                              bool pressed, bool disabled) {
    const bool inBitmap = m_bCheckBoxMode ? pressed : (pressed || m_bPointerOver);
    const BitmapEntry* entry =
        (inBitmap || m_bitmaps[1].hBitmap == nullptr) ? &m_bitmaps[0] : &m_bitmaps[1];
    if (disabled && m_bShowDisabledBitmap)
        entry = &m_bitmaps[2];
    RECT image;
    PlaceImage(hasCaption, item, caption, pressed, entry->width, entry->height, &image);
    // Checked only after PlaceImage, so the caption is laid out even when there is nothing to
    // draw.
    if (entry->hBitmap == nullptr || entry->hMask == nullptr)
        return;
    Surface colorDc;
    Surface maskDc;
    if (!colorDc.CreateCompatibleDC(dc) || !maskDc.CreateCompatibleDC(nullptr))
        return;
    HBITMAP oldColor = colorDc.SelectObject(entry->hBitmap);
    HBITMAP oldMask = maskDc.SelectObject(entry->hMask);
    // The AND with the mask blacks out the image's shape and keeps the surroundings; the OR then
    // lays the colours into that hole. This order is needed, and the colour bitmap must be black
    // outside the shape.
    dc->BitBlt(image.left, image.top, entry->width, entry->height, &maskDc, 0, 0, SRCAND);
    dc->BitBlt(image.left, image.top, entry->width, entry->height, &colorDc, 0, 0, SRCPAINT);
    colorDc.SelectObject(oldColor);
    maskDc.SelectObject(oldMask);
}

void CIconButton::PaintCaption(Surface* dc, const QString& text, const RECT*, RECT* caption, bool,
                               bool) {
    // The fields of this paint decide, as the other steps read them too.
    if (m_bPressed && !m_bCheckBoxMode)
        caption->Offset(m_nPressShiftX, m_nPressShiftY);
    const RECT frame = *caption;
    // DT_CALCRECT draws nothing and only fits the rectangle to the wrapped text, which is then
    // centred in the old frame: text 40 wide in a frame of 76 moves right by (76 - 40) / 2 = 18.
    dc->DrawText(text, *caption, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    caption->Offset((frame.Width() - caption->Width()) / 2,
                    (frame.Height() - caption->Height()) / 2);
    dc->SetBkMode(TRANSPARENT);
    // Disabled text looks engraved: a light copy one pixel right and down, then the dark copy over
    // it at the true place.
    if (m_bDisabled) {
        caption->Offset(1, 1);
        dc->SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
        dc->DrawText(text, *caption, DT_WORDBREAK | DT_CENTER);
        caption->Offset(-1, -1);
        dc->SetTextColor(GetSysColor(COLOR_BTNSHADOW));
        dc->DrawText(text, *caption, DT_WORDBREAK | DT_CENTER);
        return;
    }
    COLORREF color = m_colors[ColorForeOut];
    if (m_bPointerOver || m_bPressed)
        color = m_colors[ColorForeIn];
    else if (m_bFocused)
        color = m_colors[ColorForeFocus];
    dc->SetTextColor(color);
    dc->DrawText(text, *caption, DT_WORDBREAK | DT_CENTER);
}

// Stands in for PaintBackground on a transparent button. Without a parent nothing is copied.
void CIconButton::CopyParentBackground(Surface* dc) {
    QWidget* button = GetWidget();
    QWidget* parent = button != nullptr ? button->parentWidget() : nullptr;
    if (parent == nullptr)
        return;
    const int width = button->width(), height = button->height();
    // The picture is taken at the first paint and reused by later ones, until OnSysColorChange
    // drops it and the next paint takes it again.
    if (!m_dcBackground.HasContext()) {
        // The parent's own pixels under the button, without its children (the
        // button among them), as the parent's context would show them.
        const QPoint at = button->geometry().topLeft();
        QImage parentPixels =
            NewDeviceImage(width, height, button->devicePixelRatioF(), QImage::Format_RGB32);
        parentPixels.fill(parent->palette().color(parent->backgroundRole()));
        parent->render(&parentPixels, QPoint(), QRegion(QRect(at, QSize(width, height))),
                       QWidget::DrawWindowBackground);
        Surface parentDc(parentPixels);
        m_dcBackground.CreateCompatibleDC(&parentDc);
        m_bmpBackground.CreateCompatibleBitmap(&parentDc, width, height);
        // The context's first bitmap is kept so that the destructor can put it back.
        m_pOldBackgroundBitmap = m_dcBackground.SelectObject(m_bmpBackground);
        m_dcBackground.BitBlt(0, 0, width, height, &parentDc, 0, 0, SRCCOPY);
    }
    dc->BitBlt(0, 0, width, height, &m_dcBackground, 0, 0, SRCCOPY);
}

// ---- Behaviour ---------------------------------------------------------------

void CIconButton::PreSubclassWindow() {
    // The style is read before BS_OWNERDRAW replaces its type bits. Afterwards only
    // m_bCheckBoxMode and m_bIsDefault still tell what kind of button was asked for.
    const DWORD style = GetStyle();
    const DWORD low = style & 0xFFu;
    const DWORD type = low & BS_TYPEMASK;
    if (low & 0x02u)
        m_bCheckBoxMode = true;
    if (type == BS_DEFPUSHBUTTON)
        m_bIsDefault = true;
    // Setting the style repaints the control, which recomputes its frame.
    SetStyle((style & ~BS_TYPEMASK) | BS_OWNERDRAW);
    CButton::PreSubclassWindow();
    // Once the control is let go again, its messages are no longer the button's.
    m_hook = std::make_unique<CMessageHook>(
        [this](QEvent* event) { return GetWidget() != nullptr && PreTranslateMessage(event); });
    // PreTranslateMessage returns false on every path, so the filter only watches and the widget
    // still gets its events.
    GetWidget()->installEventFilter(m_hook.get());
}

bool CIconButton::PreTranslateMessage(QEvent* message) {
    // Only what comes through the event queue is pre-translated; events the
    // toolkit sends straight to the widget (such as the tooltip window being
    // added as its child) are not messages of the loop.
    if (!message->spontaneous() && !IsQueuedInput(message->type()))
        return false;
    EnsureToolTip();
    m_toolTip.RelayEvent(message);
    // Double clicks arrive here already rewritten into presses by the window
    // layer, so a fast second click gives a second click notification.
    return false;
}

void CIconButton::OnMouseMove(UINT flags, const QPoint& point) {
    CButton::OnMouseMove(flags, point);
    // While a button is held the mouse is captured and moves arrive from outside too, so the
    // window really under the pointer is looked up.
    QWidget* under = WindowFromPoint(ClientToScreen(point));
    // A drag that comes in with the left button down does not start hovering. One that began while
    // hovering goes on, so that leaving the button can end it.
    if ((flags & MK_LBUTTON) && !m_bPointerOver)
        return;
    if (!m_bFlat)
        return;
    const bool allowed = m_bTrackWhenInactive || GetActiveWindow() != nullptr;
    if (under != nullptr && under == GetWidget() && allowed) {
        if (m_bPointerOver)
            return;
        m_bPointerOver = true;
        Repaint();
        PlaySoundEntry(m_hoverSound);
        // Asked for each time hovering starts, so that OnMouseLeave can end it when the pointer
        // goes without a further move.
        TrackMouseLeave();
        return;
    }
    ClearHover();
}

// The common way out of hovering, used by the leave, focus, cancel, activation and disable
// handlers. It repaints only when the state really changes, so calling it twice costs nothing.
void CIconButton::ClearHover() {
    if (m_bFlat && m_bPointerOver) {
        m_bPointerOver = false;
        Repaint();
    }
}

void CIconButton::OnMouseLeave() {
    ClearHover();
}

void CIconButton::OnKillFocus(QWidget* newFocus) {
    CButton::OnKillFocus(newFocus);
    ClearHover();
}

void CIconButton::OnCancelMode() {
    CButton::OnCancelMode();
    ClearHover();
}

void CIconButton::OnActivate(UINT state, QWidget* other, bool minimized) {
    CButton::OnActivate(state, other, minimized);
    if (state == WA_INACTIVE)
        ClearHover();
}

void CIconButton::OnEnable(bool enable) {
    CButton::OnEnable(enable);
    if (enable)
        return;
    // Disabling passes the keyboard focus to the dialog's next tab item, or to the parent when
    // there is no dialog or no such item, so that it does not stay on a dead control.
    QWidget* next = nullptr;
    if (CDialog* dialog = GetParentDialog())
        next = dialog->GetNextDlgTabItem(GetWidget());
    if (next == nullptr && GetWidget() != nullptr)
        next = GetWidget()->parentWidget();
    if (next != nullptr)
        next->setFocus(Qt::TabFocusReason);
    ClearHover();
}

bool CIconButton::OnSetCursor(QWidget* wnd, UINT hitTest, UINT message) {
    // Returning true ends the handling, so the base class does not replace the button's own
    // cursor.
    if (m_hCursor != nullptr) {
        SetCursor(QCursor(IconToPixmap(m_hCursor), m_hCursor->xHotspot, m_hCursor->yHotspot));
        return true;
    }
    return CButton::OnSetCursor(wnd, hitTest, message);
}

// The window style says owner-drawn and no longer shows which button is the default one, so the
// answer comes from m_bIsDefault.
UINT CIconButton::OnGetDlgCode() {
    return CButton::OnGetDlgCode() | (m_bIsDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

// The default mark is followed here as the dialog moves it from button to button; a type other
// than default or plain push button leaves it as it was.
LRESULT CIconButton::OnSetStyle(DWORD style, bool redraw) {
    const DWORD type = style & BS_TYPEMASK;
    if (type == BS_DEFPUSHBUTTON)
        m_bIsDefault = true;
    else if (type == BS_PUSHBUTTON)
        m_bIsDefault = false;
    // The control stays owner-drawn whatever type the dialog manager asks for.
    return CButton::OnSetStyle((style & ~0x14u) | BS_OWNERDRAW, redraw);
}

LRESULT CIconButton::OnSetCheck(int check) {
    // The indeterminate state is stored as checked, as there are only two states here.
    SetChecked(check == BST_CHECKED || check == BST_INDETERMINATE ? 1 : 0, true);
    return 0;
}

int CIconButton::OnGetCheck() {
    return IsChecked();
}

void CIconButton::OnClicked() {
    SetFocus();
    PlaySoundEntry(m_clickSound);
    // One action per click: a check box toggles and ignores any menu or link, and a menu takes
    // precedence over a link.
    if (m_bCheckBoxMode) {
        m_bChecked = !m_bChecked;
        Repaint();
    } else if (m_menu.GetSafeHmenu() != nullptr) {
        DropDownMenu();
    } else if (m_szLinkTarget[0] != '\0') {
        // The target is stored as GBK bytes and must be decoded before it becomes a URL.
        const QString target = CGbkCodec().Decode(GetLinkTarget());
        QDesktopServices::openUrl(QUrl::fromUserInput(target));
    }
    // Not handled here: the parent's handler for the same click runs next.
}

// ---- Drop-down menu ------------------------------------------------------------

int CIconButton::SetMenuCallback(QWidget* window, UINT message, std::intptr_t lParam) {
    // DropDownMenu sends this message just before the menu appears, with the sub-menu as first
    // parameter and lParam as second, so the window can adjust the items. A null window turns it
    // off.
    m_menuCallback.hWnd = window;
    m_menuCallback.message = message;
    m_menuCallback.lParam = lParam;
    return 0;
}

// Sets where the command chosen from the drop-down menu is posted.
int CIconButton::SetMenuCommandTarget(QWidget* target) {
    m_hMenuCommandTarget = target;
    return 0;
}

void CIconButton::DropDownMenu() {
    const QRect window = GetWindowRect();
    // Keeps the button drawn as pressed while the menu is open; both ways out of this method must
    // clear it.
    m_bMenuPushed = true;
    Repaint();
    // A menu whose first item opens no sub-menu has nothing to drop down.
    if (CMenu* sub = m_menu.GetSubMenu(0)) {
        // The handle is kept rather than the wrapper, which may not outlive the callback.
        HMENU handle = sub->m_hMenu;
        if (m_menuCallback.hWnd != nullptr)
            SendMessage(m_menuCallback.hWnd, m_menuCallback.message, reinterpret_cast<WPARAM>(sub),
                        m_menuCallback.lParam);
        // Looked up again: the callback may have run the event loop, which
        // releases a temporary wrapper, or changed the menu.
        int chosen = 0;
        if (CMenu* shown = CMenu::FromHandle(handle))
            chosen = shown->TrackPopupMenu(
                TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_NONOTIFY | TPM_RETURNCMD, window.left(),
                window.top() + window.height(), GetWidget());
        m_bMenuPushed = false;
        Repaint();
        // With TPM_RETURNCMD the call returns the chosen command instead of sending it, and 0 when
        // the menu was dismissed. Only the low 16 bits are passed on as the command id.
        if (chosen != 0)
            PostCommandMessage(m_hMenuCommandTarget, static_cast<UINT>(chosen) & 0xFFFFu);
        return;
    }
    m_bMenuPushed = false;
    Repaint();
}

// Menus registered with the owner-drawn menu code look up their own mnemonics; others take the
// usual route.
LRESULT CIconButton::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu) {
    if (IsRegisteredMenu(pMenu) == 1)
        return COwnerDrawMenu::FindMnemonic(nChar, nFlags, pMenu);
    return CMenuOwner::OnMenuChar(nChar, nFlags, pMenu);
}

void CIconButton::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT measureItem) {
    if (measureItem != nullptr && measureItem->CtlType == ODT_MENU) {
        // The request carries an item id but no menu, so the menu is found from the id and must be
        // both valid and registered before m_menu measures the item.
        HMENU handle = IdToMenu(measureItem->itemID);
        if (IsMenu(handle) && IsRegisteredMenuHandle(handle) == 1) {
            m_menu.MeasureItem(measureItem);
            return;
        }
    }
    CMenuOwner::OnMeasureItem(nIDCtl, measureItem);
}

void CIconButton::OnSysColorChange() {
    CButton::OnSysColorChange();
    if (m_dcBackground.HasContext()) {
        // The context goes first, as the cached bitmap is still selected in it. Clearing the old
        // bitmap's pointer keeps the destructor from selecting it again.
        m_dcBackground.DeleteDC();
        m_pOldBackgroundBitmap = nullptr;
    }
    m_bmpBackground.DeleteObject();
    // This also replaces colours set through SetColor or OffsetColor with the new system colours.
    ResetColors(true);
}

void CIconButton::PlaySoundEntry(const SoundEntry& sound) {
    // This platform offers no sound service to hand a set entry to; nothing in
    // the program sets one, and a sound that cannot play is ignored anyway.
    static_cast<void>(sound);
}
