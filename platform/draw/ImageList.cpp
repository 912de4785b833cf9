/*
 * Cuts bitmaps into equal cells, keeps each as a black-and-white mask plus a colour image that is
 * black where transparent, and draws them or turns them into icons. Create must succeed before
 * AddMasked accepts anything; a second Create fails until DeleteImageList has run. The destructor
 * releases the list, and the live count moves only in Create and DeleteImageList.
 */
#include "platform/draw/ImageList.h"

#include "platform/draw/LiveCounts.h"
#include "platform/draw/Surface.h"

namespace {
int g_liveImageLists = 0;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;
} // namespace

ImageList::~ImageList() {
    DeleteImageList();
}

bool ImageList::Create(int cx, int cy, unsigned flags, int /*initial*/, int /*grow*/) {
    if (m_bCreated || cx <= 0 || cy <= 0)
        return false;
    m_bCreated = true;
    m_cx = cx;
    m_cy = cy;
    m_nFlags = flags;
    ++g_liveImageLists;
    return true;
}

bool ImageList::DeleteImageList() {
    // A second call, such as the destructor's after an explicit one, stops here, so the count
    // drops once per successful Create.
    if (!m_bCreated)
        return false;
    m_images.clear();
    m_bCreated = false;
    --g_liveImageLists;
    return true;
}

int ImageList::AddMasked(HBITMAP bitmap, COLORREF maskColor) {
    if (bitmap == nullptr || !m_bCreated || bitmap->image.width() < m_cx)
        return -1;
    const QImage& source = bitmap->image;
    const bool masked = (m_nFlags & ILC_MASK) != 0;
    const int first = GetImageCount();
    // Only whole cells are cut: a source 50 wide with m_cx 16 gives three images and its last 2
    // columns are dropped.
    for (int left = 0; left + m_cx <= source.width(); left += m_cx) {
        Image image{QImage(m_cx, m_cy, QImage::Format_RGB32),
                    QImage(m_cx, m_cy, QImage::Format_RGB32)};
        for (int y = 0; y < m_cy; ++y)
            for (int x = 0; x < m_cx; ++x) {
                // Rows below a short bitmap are black, and transparent if the list has masks.
                const bool inside = y < source.height();
                const QRgb pixel = inside ? (source.pixel(left + x, y) | kBlack) : kBlack;
                bool transparent = !inside || RgbToColor(pixel) == (maskColor & 0xFFFFFFu);
                if (!masked)
                    transparent = false;
                image.color.setPixel(x, y, transparent ? kBlack : pixel);
                image.mask.setPixel(x, y, transparent ? kWhite : kBlack);
            }
        m_images.push_back(std::move(image));
    }
    return first;
}

bool ImageList::Remove(int index) {
    // Clears the images but keeps the list created, so AddMasked still works.
    if (index == -1) {
        m_images.clear();
        return m_bCreated;
    }
    if (index < 0 || index >= GetImageCount())
        return false;
    m_images.erase(m_images.begin() + index);
    return true;
}

bool ImageList::Draw(Surface* surface, int index, POINT point, unsigned style) const {
    if (surface == nullptr || index < 0 || index >= GetImageCount())
        return false;
    const Image& image = m_images[static_cast<std::size_t>(index)];
    for (int y = 0; y < m_cy; ++y)
        for (int x = 0; x < m_cx; ++x) {
            const bool transparent = (image.mask.pixel(x, y) & 0xFFFFFFu) != 0;
            if (style & ILD_MASK)
                surface->SetPixel(point.x + x, point.y + y,
                                  transparent ? RGB(255, 255, 255) : RGB(0, 0, 0));
            else if (!transparent)
                surface->SetPixel(point.x + x, point.y + y, RgbToColor(image.color.pixel(x, y)));
        }
    return true;
}

HICON ImageList::ExtractIcon(int index) const {
    if (index < 0 || index >= GetImageCount())
        return nullptr;
    const Image& image = m_images[static_cast<std::size_t>(index)];
    // Both images already follow the icon convention, black colour under white mask, so no
    // conversion is needed.
    return CreateIconFromMaskedImages(image.color, image.mask);
}

int LiveImageListCount() {
    return g_liveImageLists;
}
