#pragma once

#include <QObject>
#include <QString>
#include <deque>

class QWidget;

// One thing said by a CAnnouncer; its text never changes, so that a screen
// reader that reads it late still reads what was said.
class CAnnouncement : public QObject {
    Q_OBJECT

public:
    CAnnouncement(QObject* announcer, const QString& text) : QObject(announcer), m_text(text) {}

    const QString& Text() const { return m_text; }
    bool IsShown() const { return m_bShown; }
    void SetShown(bool shown);

private:
    const QString m_text;
    bool m_bShown = false;
};

// Tells assistive technology a short outcome of a window without showing
// anything: a notification that appears on the accessibility bus each time it
// has something to say, which screen readers read as it appears. It has no
// pixels, no focus and no place in the tab order.
class CAnnouncer : public QObject {
    Q_OBJECT

public:
    // window: the dialog window it speaks for, which owns it.
    explicit CAnnouncer(QWidget* window);
    // The window's announcer, made at the first use.
    static CAnnouncer* Of(QWidget* window);

    // Said again even when the text is the same as last time.
    void Announce(const QString& text);

    // The last text said; empty before the first.
    QString Text() const;
    // What is on the bus now: the last announcement; none before the first.
    CAnnouncement* Current() const;
    // How many announcements were made.
    int Count() const { return m_nCount; }

private:
    // The last few stay readable after the next one replaces them.
    std::deque<CAnnouncement*> m_recent;
    int m_nCount = 0;
};
