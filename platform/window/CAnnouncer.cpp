#include "platform/window/CAnnouncer.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QWidget>
#include <mutex>

namespace {
// Announcements a screen reader may still be about to read.
constexpr std::size_t KEPT_ANNOUNCEMENTS = 8;

// A notification with the announcement's text as its name. Screen readers
// speak a notification when it starts showing; an announcement event would
// do as well, but not every screen reader of the releases we run on knows it.
// It hangs from the application, as a desktop notification does, not from
// the window: a screen reader would read the window's title before each one.
class CAnnouncementAccessible : public QAccessibleObject {
public:
    explicit CAnnouncementAccessible(CAnnouncement* announcement)
        : QAccessibleObject(announcement) {}

    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(qApp);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text type) const override {
        return type == QAccessible::Name ? Announcement()->Text() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !Announcement()->IsShown();
        return state;
    }

private:
    CAnnouncement* Announcement() const { return static_cast<CAnnouncement*>(object()); }
};

QAccessibleInterface* CreateAnnouncementAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("CAnnouncement"))
        return nullptr;
    auto* announcement = qobject_cast<CAnnouncement*>(object);
    return announcement ? new CAnnouncementAccessible(announcement) : nullptr;
}
} // namespace

void CAnnouncement::SetShown(bool shown) {
    m_bShown = shown;
    QAccessibleEvent event(this, shown ? QAccessible::ObjectShow : QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&event);
}

CAnnouncer::CAnnouncer(QWidget* window) : QObject(window) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&CreateAnnouncementAccessible); });
}

CAnnouncer* CAnnouncer::Of(QWidget* window) {
    auto* announcer = window->findChild<CAnnouncer*>(QString(), Qt::FindDirectChildrenOnly);
    return announcer ? announcer : new CAnnouncer(window);
}

void CAnnouncer::Announce(const QString& text) {
    if (CAnnouncement* previous = Current())
        previous->SetShown(false);
    m_recent.push_back(new CAnnouncement(this, text));
    ++m_nCount;
    if (m_recent.size() > KEPT_ANNOUNCEMENTS) {
        delete m_recent.front();
        m_recent.pop_front();
    }
    m_recent.back()->SetShown(true);
}

QString CAnnouncer::Text() const {
    return m_recent.empty() ? QString() : m_recent.back()->Text();
}

CAnnouncement* CAnnouncer::Current() const {
    return m_recent.empty() ? nullptr : m_recent.back();
}
