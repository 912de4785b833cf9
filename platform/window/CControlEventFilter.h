#pragma once

#include <QImage>
#include <QObject>

class CWndController;
class QMouseEvent;
class QWidget;

// Turns the Qt events of one subclassed control into its controller's
// handlers, and paints an owner-drawn control through the controller's
// DrawItem into a back buffer that is copied to the screen in one drawImage.
class CControlEventFilter : public QObject {
    Q_OBJECT
public:
    explicit CControlEventFilter(CWndController* controller);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Whether the control is painted by its controller's DrawItem: a button or
    // static whose type bits say owner-drawn.
    static bool IsOwnerDrawn(const QWidget* control);

private:
    bool PaintOwnerDrawn(QWidget* control);
    bool PaintByController(QWidget* control);
    bool RewriteDoubleClick(QWidget* control, QMouseEvent* event);

    CWndController* m_pController;
    QImage m_backBuffer;  // kept between paints: nothing erases the control first
    qint64 m_nPaletteKey; // the application palette last told to the controller
};
