#pragma once

#include <QRect>
#include <QScrollBar>

// A scroll bar that repaints on a change of range only when it looks
// different afterwards. A box that grows on every event changes its range
// every time, while the slider, once at its least length, stays as it was.
class CSteadyScrollBar : public QScrollBar {
    Q_OBJECT

public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override;

private:
    struct Look {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look CurrentLook() const;
    // True when the slider, at the top, is shorter than the style lets it be
    // both before and after the change: it then looks the same without asking
    // the style where it lies.
    bool StaysAtLeastLength() const;

    Look m_shown;
    int m_nGroove = 0;
    int m_nSliderMin = 0;
    bool m_bShownAtLeast = false;
};
