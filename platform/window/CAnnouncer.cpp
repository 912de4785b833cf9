#include "platform/window/CAnnouncer.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QWidget>
#include <mutex>

namespace {
// A notification with the announcer's text as its name. Screen readers speak a
// notification when it starts showing, so each announcement hides it and
// shows it again; an announcement event would do, but the screen readers of
// every release we run on do not all know it.
class CAnnouncerAccessible : public QAccessibleObject {
public:
    explicit CAnnouncerAccessible(CAnnouncer* announcer) : QAccessibleObject(announcer) {}

    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text type) const override {
        return type == QAccessible::Name ? Announcer()->Text() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !Announcer()->IsShown();
        return state;
    }

private:
    CAnnouncer* Announcer() const { return static_cast<CAnnouncer*>(object()); }
};

QAccessibleInterface* CreateAnnouncerAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("CAnnouncer"))
        return nullptr;
    auto* announcer = qobject_cast<CAnnouncer*>(object);
    return announcer ? new CAnnouncerAccessible(announcer) : nullptr;
}
} // namespace

CAnnouncer::CAnnouncer(QWidget* window) : QObject(window) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&CreateAnnouncerAccessible); });
}

void CAnnouncer::Announce(const QString& text) {
    if (m_bShown) {
        m_bShown = false;
        QAccessibleEvent hide(this, QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&hide);
    }
    m_text = text;
    m_bShown = true;
    QAccessibleEvent show(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&show);
}
