#pragma once

#include "platform/draw/Surface.h"
#include "platform/draw/SysColors.h"
#include "tests/support/LiveDrawObjects.h"
#include "tests/support/SurfaceText.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A colour back buffer and a surface over it, filled with one colour.
struct Canvas {
    Canvas(int w, int h, COLORREF fill) : image(w, h, QImage::Format_RGB32), dc(image) {
        image.fill(ToQColor(fill));
    }
    COLORREF At(int x, int y) const { return dc.GetPixel(x, y); }
    QImage image;
    Surface dc;
};

// Checks that a test leaves no bitmap, icon, surface or image list behind, and
// gives the system colours back as they were.
class MenuDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_palette = QGuiApplication::palette();
        m_live = LiveDrawObjects();
    }
    void TearDown() override {
        EXPECT_EQ(LiveDrawObjects(), m_live);
        QGuiApplication::setPalette(m_palette);
    }
    static void SetColor(int index, COLORREF color) { SetSysColors(1, &index, &color); }

    QPalette m_palette;
    LiveDrawObjects m_live;
};

// A picture of an area: one letter per pixel from the legend of colours, '?'
// for any other colour; rows joined by '|'.
inline std::string Picture(const Surface& dc, const RECT& area,
                           const std::vector<std::pair<char, COLORREF>>& legend) {
    std::string picture;
    for (int y = area.top; y < area.bottom; ++y) {
        if (y != area.top)
            picture += '|';
        for (int x = area.left; x < area.right; ++x) {
            char letter = '?';
            for (const auto& [each, color] : legend)
                if (dc.GetPixel(x, y) == color) {
                    letter = each;
                    break;
                }
            picture += letter;
        }
    }
    return picture;
}
