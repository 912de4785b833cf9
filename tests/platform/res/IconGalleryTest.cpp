#include "platform/draw/Surface.h"
#include "platform/res/ResourceModule.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

// Draws every program icon at 32 and 16 pixels on a light and a dark
// background, the way the controls draw them, and writes the picture next to
// the test program so that it can be looked at.
TEST(IconGallery, WritesEveryIconOnLightAndDarkBackgrounds) {
    const int ids[] = {128, 129, 131, 132, 135, 136, 137, 139, 140, 141};
    const int cell = 44;
    const int columns = static_cast<int>(std::size(ids));
    QImage image(columns * cell, 4 * cell, QImage::Format_RGB32);
    Surface dc(image);
    const COLORREF backgrounds[] = {RGB(236, 233, 216), RGB(48, 48, 56)};
    for (int row = 0; row < 4; ++row) {
        const COLORREF back = backgrounds[row % 2];
        dc.FillSolidRect({0, row * cell, columns * cell, (row + 1) * cell}, back);
        const int size = row < 2 ? 32 : 16;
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
