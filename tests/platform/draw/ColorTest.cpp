/*
 * Pins down the channel order of colour values, the two-way link between system colours and the Qt
 * application palette, and some system metrics. The palette is shared by the whole process, so its
 * test saves it first and puts it back before the last check.
 */
#include "platform/draw/SysColors.h"
#include "platform/draw/SystemMetrics.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

TEST(Color, ChannelsSitRedLowThenGreenThenBlue) {
    // 208 + 100 * 256 + 208 * 65536 = 13657296.
    EXPECT_EQ(RGB(208, 100, 208), 13657296u);
    EXPECT_EQ(RGB(208, 208, 208), 13684944u);
    EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
    EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
    EXPECT_EQ(RgbToColor(ColorToRgb(RGB(9, 8, 7))), RGB(9, 8, 7));
}

TEST(SysColors, FollowTheApplicationPaletteAndItsChanges) {
    const QPalette saved = QGuiApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Button, QColor(236, 233, 216));
    palette.setColor(QPalette::ButtonText, QColor(1, 2, 3));
    palette.setColor(QPalette::Highlight, QColor(10, 36, 106));
    QGuiApplication::setPalette(palette);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(236, 233, 216));
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), RGB(1, 2, 3));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(10, 36, 106));
    EXPECT_EQ(GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_BTNFACE));

    const int elements[] = {COLOR_MENU, COLOR_GRAYTEXT};
    const COLORREF values[] = {RGB(255, 251, 240), RGB(109, 109, 109)};
    // The arrays pair up by index and the count says how many pairs to apply. The change is
    // written to the application palette, where COLOR_MENU is the Window role.
    EXPECT_TRUE(SetSysColors(2, elements, values));
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(255, 251, 240));
    EXPECT_EQ(GetSysColor(COLOR_MENU), RGB(255, 251, 240));
    EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), RGB(109, 109, 109));
    // Indexes outside the range at either end give 0, which equals black, so the result alone does
    // not reveal a bad index.
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(COLOR_COUNT), 0u);
    QGuiApplication::setPalette(saved);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), FromQColor(saved.color(QPalette::Button)));
}

TEST(SystemMetrics, IconSizesAndMenuHeight) {
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
    EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), 16);
    EXPECT_GE(GetSystemMetrics(SM_CYMENU), 19);
    EXPECT_EQ(GetSystemMetrics(9999), 0);
}
