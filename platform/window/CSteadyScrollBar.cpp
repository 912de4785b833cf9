#include "platform/window/CSteadyScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

CSteadyScrollBar::Look CSteadyScrollBar::CurrentLook() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        value() == minimum(), value() == maximum()};
}

void CSteadyScrollBar::sliderChange(SliderChange change) {
    const Look look = CurrentLook();
    if (change == SliderRangeChange && look == m_shown)
        return;
    m_shown = look;
    QScrollBar::sliderChange(change);
}
