/*
 * Draws a hollow ring around the focused control, from a widget that is a sibling of the window's
 * controls. Follow settles which control that is and listens to it through an event filter; Place
 * then fits the ring's widget around it, and does so again when the control moves, resizes, shows
 * or hides. Painting fills four bars in a colour picked from the palette by contrast.
 */
#include "platform/window/CFocusMark.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// Relative luminance as WCAG defines it, from 0 for black to 1 for white: the channels are made
// linear before they are weighted.
double Luminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

CFocusMark::CFocusMark(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

QColor CFocusMark::Colour() const {
    // The highlight where it stands out well from both the face and an edit's
    // field around which the ring may lie; else the text colour.
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor face = palette().color(QPalette::Window);
    const QColor field = palette().color(QPalette::Base);
    if (std::min(Contrast(highlight, face), Contrast(highlight, field)) >= 4.5)
        return highlight;
    const QColor text = palette().color(QPalette::WindowText);
    return Contrast(text, face) >= Contrast(highlight, face) ? text : highlight;
}

void CFocusMark::Follow(QWidget* focus) {
    // Climbs to the direct child of the window, because Place needs a geometry in the window's
    // coordinates.
    QWidget* target = focus;
    while (target && target->parentWidget() != parentWidget())
        target = target->parentWidget();
    if (target == this)
        target = nullptr;
    if (target != m_target) {
        if (m_target)
            m_target->removeEventFilter(this);
        m_target = target;
        if (m_target)
            m_target->installEventFilter(this);
    }
    Place();
}

void CFocusMark::Place() {
    if (!m_target || m_target->isHidden()) {
        hide();
        return;
    }
    // With a gap of 1 and a width of 2 the margin is 3: an 80 by 20 control at (10, 10) gets an 86
    // by 26 mark at (7, 7).
    const int margin = GAP + WIDTH;
    setGeometry(m_target->geometry().adjusted(-margin, -margin, margin, margin));
    raise();
    show();
    update();
}

bool CFocusMark::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            Place();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CFocusMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor colour = Colour();
    const QRect all = rect();
    painter.fillRect(QRect(0, 0, all.width(), WIDTH), colour);
    painter.fillRect(QRect(0, all.height() - WIDTH, all.width(), WIDTH), colour);
    // The side bars run between the other two, so no corner is filled twice.
    painter.fillRect(QRect(0, WIDTH, WIDTH, all.height() - 2 * WIDTH), colour);
    painter.fillRect(QRect(all.width() - WIDTH, WIDTH, WIDTH, all.height() - 2 * WIDTH), colour);
}
