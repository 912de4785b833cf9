#pragma once

#include "platform/draw/BitmapHandle.h"
#include "platform/draw/Color.h"
#include "platform/draw/GdiTypes.h"
#include "platform/draw/IconHandle.h"

#include <QImage>
#include <vector>

class Surface;

inline constexpr unsigned ILC_MASK = 0x0001;
inline constexpr unsigned ILC_COLOR = 0x0000;
inline constexpr unsigned ILC_COLORDDB = 0x00FE;
inline constexpr unsigned ILC_COLOR4 = 0x0004;
inline constexpr unsigned ILC_COLOR8 = 0x0008;
inline constexpr unsigned ILC_COLOR24 = 0x0018;
inline constexpr unsigned ILC_COLOR32 = 0x0020;

inline constexpr unsigned ILD_NORMAL = 0x0000;
inline constexpr unsigned ILD_TRANSPARENT = 0x0001;
inline constexpr unsigned ILD_MASK = 0x0010;

// A row of equally sized images, each with its mask, drawn transparently or
// taken out as an icon.
class ImageList {
public:
    ImageList() = default;
    ~ImageList();
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;

    bool Create(int cx, int cy, unsigned flags, int initial, int grow);
    bool DeleteImageList();

    // Cuts the bitmap into images of the list's width, left to right; pixels of
    // the mask colour become transparent. Returns the index of the first image
    // added, or -1. The caller keeps the bitmap.
    int AddMasked(HBITMAP bitmap, COLORREF maskColor);
    bool Remove(int index); // -1 removes every image
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    SIZE GetIconSize() const { return {m_cx, m_cy}; }

    // Leaves the transparent pixels alone (ILD_NORMAL, ILD_TRANSPARENT), or
    // draws the mask alone (ILD_MASK: white where transparent).
    bool Draw(Surface* surface, int index, POINT point, unsigned style) const;
    // A new icon of the image; the caller destroys it.
    HICON ExtractIcon(int index) const;

private:
    struct Image {
        QImage color; // black where transparent
        QImage mask;  // white where transparent
    };

    bool m_bCreated = false;
    int m_cx = 0;
    int m_cy = 0;
    unsigned m_nFlags = 0;
    std::vector<Image> m_images;
};
