#pragma once

#include <QPointer>
#include <QWidget>

// The mark that shows which control of a dialog has the focus: a ring drawn
// a pixel outside the control, so that it touches none of the control's own
// pixels, in a colour that stands out from the window's face. One mark a
// window serves every control alike, custom-drawn ones included.
class CFocusMark : public QWidget {
    Q_OBJECT

public:
    // Free space between the control and the ring, and the ring's width.
    static constexpr int GAP = 1;
    static constexpr int WIDTH = 2;

    explicit CFocusMark(QWidget* window);

    // Rings the control of this window that holds focus (focus itself or the
    // control it lies in); anything else hides the mark.
    void Follow(QWidget* focus);
    QWidget* Target() const { return m_target; }
    QColor Colour() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Place();

    QPointer<QWidget> m_target;
};
