#include "platform/draw/Surface.h"
#include "platform/res/ResourceModule.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

// Draws every program icon at 64, 32 and 16 pixels on a light and a dark
// background, the way the controls draw them, and writes the picture next to
// the test program so that it can be looked at.
TEST(IconGallery, WritesEveryIconOnLightAndDarkBackgrounds) {
    const int ids[] = {128, 129, 131, 132, 135, 136, 137, 139, 140, 141};
    // Each size on a light and on a dark row: 64 is the rendering of the 32-pixel
    // icons on a screen at twice the density.
    const int sizes[] = {64, 32, 16};
    const int cell = 72;
    const int columns = static_cast<int>(std::size(ids));
    const int rows = 2 * static_cast<int>(std::size(sizes));
    QImage image(columns * cell, rows * cell, QImage::Format_RGB32);
    Surface dc(image);
    const COLORREF backgrounds[] = {RGB(236, 233, 216), RGB(48, 48, 56)};
    for (int row = 0; row < rows; ++row) {
        const COLORREF back = backgrounds[row % 2];
        dc.FillSolidRect({0, row * cell, columns * cell, (row + 1) * cell}, back);
        const int size = sizes[row / 2];
        for (int column = 0; column < columns; ++column) {
            HICON icon = LoadIconResource(ids[column], size, size);
            ASSERT_NE(icon, nullptr);
            const int x = column * cell + (cell - size) / 2;
            const int y = row * cell + (cell - size) / 2;
            dc.DrawState(icon, x, y, size, size, DST_ICON | DSS_NORMAL);
            DestroyIcon(icon);
        }
    }
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("icon-gallery.png"));
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}
