/*
 * Holds back range changes that would leave a scroll bar looking the same. A cheap test on sizes
 * cached from the last measurement comes first, then a comparison with the look last passed on;
 * other kinds of change go on to QScrollBar.
 */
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

bool CSteadyScrollBar::StaysAtLeastLength() const {
    if (value() != minimum() || maximum() <= minimum() || m_nGroove <= 0)
        return false;
    // The proportional length, as the common style works it out; a margin
    // keeps rounding on the safe side.
    const qint64 span = qint64(maximum()) - minimum() + pageStep();
    // Groove 400, page step 20 and range 0 to 9980 give 8000 / 10000 = 0; 64 bits keep the product
    // from overflowing.
    const qint64 length = qint64(m_nGroove) * pageStep() / span;
    return length + 2 < m_nSliderMin;
}

void CSteadyScrollBar::sliderChange(SliderChange change) {
    if (change == SliderRangeChange && m_bShownAtLeast && StaysAtLeastLength())
        return;
    const Look look = CurrentLook();
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
    m_nGroove = orientation() == Qt::Vertical ? groove.height() : groove.width();
    m_nSliderMin = style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, &option, this);
    // Kept for the next range change, whose shortcut needs both states.
    m_bShownAtLeast = StaysAtLeastLength();
    if (change == SliderRangeChange && look == m_shown)
        return;
    m_shown = look;
    QScrollBar::sliderChange(change);
}
