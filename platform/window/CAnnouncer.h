#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Tells assistive technology a short outcome without showing anything: a
// notification of the window that appears on the accessibility bus each time
// it has something to say, which screen readers read as it appears. It has no
// pixels, no focus and no place in the tab order.
class CAnnouncer : public QObject {
    Q_OBJECT

public:
    // window: the dialog window it speaks for, which owns it.
    explicit CAnnouncer(QWidget* window);

    // Said again even when the text is the same as last time.
    void Announce(const QString& text);

    // The last text said; empty before the first.
    const QString& Text() const { return m_text; }
    // Shown on the bus from the first announcement on.
    bool IsShown() const { return m_bShown; }

private:
    QString m_text;
    bool m_bShown = false;
};
