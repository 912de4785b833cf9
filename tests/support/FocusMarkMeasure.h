#pragma once

#include "platform/window/CFocusMark.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

// How well the focus on a control is seen, measured as an accessibility
// checker does: the pixels that change by at least 3:1 between the window with
// the focus on the control and with it elsewhere, against the area of a 2 px
// outline of the control.
struct FocusMarkFigure {
    int changed = 0;    // pixels around or on the control changed by >= 3:1
    int outline = 0;    // area of a 2 px outline of the control
    int ownChanged = 0; // the control's own pixels that the mark changed
};

inline double RelativeLuminance(QRgb rgb) {
    const auto channel = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

inline double ContrastRatio(QRgb a, QRgb b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline QImage GrabWindow(QWidget* window) {
    QApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The tab stops of a dialog window, in the order Tab visits them.
inline std::vector<QWidget*> TabStops(QWidget* window) {
    std::vector<QWidget*> stops;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w->parentWidget() == window && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
            w->isEnabled() && std::find(stops.begin(), stops.end(), w) == stops.end())
            stops.push_back(w);
    }
    return stops;
}

// The stop farthest from control: its own mark cannot reach control's.
inline QWidget* FarthestStop(const std::vector<QWidget*>& stops, const QWidget* control) {
    QWidget* far = nullptr;
    int distance = -1;
    for (QWidget* other : stops) {
        const int d = (other->geometry().center() - control->geometry().center()).manhattanLength();
        if (d > distance) {
            distance = d;
            far = other;
        }
    }
    return far;
}

inline FocusMarkFigure MeasureFocusMark(QWidget* window, QWidget* control, QWidget* elsewhere) {
    elsewhere->setFocus(Qt::TabFocusReason);
    const QImage unfocused = GrabWindow(window);
    control->setFocus(Qt::TabFocusReason);
    const QImage focused = GrabWindow(window);
    auto* mark = window->findChild<CFocusMark*>();
    if (mark)
        mark->hide();
    const QImage unmarked = GrabWindow(window);
    if (mark)
        mark->show();

    FocusMarkFigure figure;
    const QRect own = control->geometry();
    figure.outline = 4 * own.width() + 4 * own.height() - 16;
    const QRect around = own.adjusted(-8, -8, 8, 8).intersected(focused.rect());
    for (int y = around.top(); y <= around.bottom(); ++y) {
        for (int x = around.left(); x <= around.right(); ++x) {
            if (ContrastRatio(unfocused.pixel(x, y), focused.pixel(x, y)) >= 3.0)
                ++figure.changed;
            if (own.contains(x, y) && focused.pixel(x, y) != unmarked.pixel(x, y))
                ++figure.ownChanged;
        }
    }
    return figure;
}

// Every stop's mark: around it, changing at least its outline's pixels by
// 3:1, and none of the control's own.
inline void ExpectEveryStopMarked(QWidget* window, const std::vector<QWidget*>& stops) {
    for (QWidget* control : stops) {
        SCOPED_TRACE(control->accessibleName().toStdString());
        const FocusMarkFigure figure =
            MeasureFocusMark(window, control, FarthestStop(stops, control));
        EXPECT_GE(figure.changed, figure.outline);
        EXPECT_EQ(figure.ownChanged, 0);
    }
}
