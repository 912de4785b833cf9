/*
 * Answers size queries by index, mixing fixed classic sizes with values taken from the primary
 * screen and the menu font. Those are asked for on each call, so a changed font or screen shows at
 * once, and fixed fallbacks stand in when no GUI application is running.
 */
#include "platform/draw/SystemMetrics.h"

#include "platform/draw/Fonts.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace {
// A font height of 15 gives 22; a height of 10 would give 17 and is raised to 19.
int MenuHeight() {
    // A menu bar line is the menu font's height plus the classic padding, and
    // never lower than the classic 19 pixels.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return 19;
    return std::max(19, QFontMetrics(MenuFont()).height() + 7);
}

int ScreenSize(bool width) {
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    // Covers both a missing application and an application without a screen.
    if (screen == nullptr)
        return width ? 1024 : 768;
    return width ? screen->geometry().width() : screen->geometry().height();
}
} // namespace

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return ScreenSize(true);
    case SM_CYSCREEN:
        return ScreenSize(false);
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    case SM_CYMENU:
        return MenuHeight();
    default:
        return 0;
    }
}
