#pragma once

#include "controls/button/CIconButton.h"
#include "platform/draw/Surface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <functional>
#include <memory>

// A button whose fixed settings a test can change, and whose paint steps can
// be watched.
class TestButton : public CIconButton {
public:
    using CIconButton::CopyParentBackground;
    using CIconButton::m_bCheckBoxMode;
    using CIconButton::m_bChecked;
    using CIconButton::m_bDrawBorder;
    using CIconButton::m_bFlat;
    using CIconButton::m_bFlatFocus;
    using CIconButton::m_bIsDefault;
    using CIconButton::m_bitmaps;
    using CIconButton::m_bmpBackground;
    using CIconButton::m_bPointerOver;
    using CIconButton::m_bPressed;
    using CIconButton::m_bTrackWhenInactive;
    using CIconButton::m_bTransparent;
    using CIconButton::m_clickSound;
    using CIconButton::m_colors;
    using CIconButton::m_dcBackground;
    using CIconButton::m_hCursor;
    using CIconButton::m_hoverSound;
    using CIconButton::m_icons;
    using CIconButton::m_menuCallback;
    using CIconButton::m_nImageLayout;
    using CIconButton::m_nImageMarginX;
    using CIconButton::m_nImageMarginY;
    using CIconButton::m_toolTip;
    using CIconButton::PlaceImage;

    // Counts of repaint-relevant events: every paint request the button made.
    int DrawCount() const { return m_nDraws; }
    // The back buffer's top left pixel as the last paint request found it.
    QRgb EntryPixel() const { return m_entryPixel; }
    void DrawItem(CDrawItemRequest& request) override {
        ++m_nDraws;
        m_entryPixel = request.image.pixel(0, 0);
        CIconButton::DrawItem(request);
    }

private:
    int m_nDraws = 0;
    QRgb m_entryPixel = 0;
};

// An icon of one colour all over (opaque), `size` pixels square.
inline HICON SolidIcon(QRgb color, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color | 0xFF000000u);
    return CreateIconFromImage(image);
}

// A bare push button with a caption, for painting tests that need a window
// only for its text and size.
struct PaintFixture {
    std::unique_ptr<QPushButton> widget;
    TestButton button;

    PaintFixture(const QString& caption, int width, int height)
        : widget(std::make_unique<QPushButton>(caption)) {
        widget->resize(width, height);
        button.SubclassWindow(widget.get());
        button.SetWindowText(caption);
    }
    ~PaintFixture() { button.UnsubclassWindow(); }

    // Paints the button in the given state bits into a fresh image.
    QImage Paint(UINT state) {
        QImage image(widget->size(), QImage::Format_RGB32);
        image.fill(0xFF123456u);
        CDrawItemRequest request{ODT_BUTTON,   0,     ODA_DRAWENTIRE, state,
                                 widget.get(), image, widget->rect()};
        button.DrawItem(request);
        return image;
    }
};

inline COLORREF Pixel(const QImage& image, int x, int y) {
    return RgbToColor(image.pixel(x, y));
}

// The smallest rectangle holding every pixel of the area that is not `color`;
// empty when there is none.
inline RECT BoundsOfOther(const QImage& image, COLORREF color, const RECT& area) {
    RECT bounds{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (Pixel(image, x, y) != color) {
                bounds.left = std::min(bounds.left, x);
                bounds.top = std::min(bounds.top, y);
                bounds.right = std::max(bounds.right, x + 1);
                bounds.bottom = std::max(bounds.bottom, y + 1);
            }
    return bounds;
}

// Processes events until the condition holds or two seconds pass.
inline bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 2000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
