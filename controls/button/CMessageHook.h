#pragma once

#include <QObject>
#include <functional>

class QEvent;

// Sees every event of one widget before the widget handles it, the place
// where a control pre-translates its messages. The handler returns true to
// swallow the event.
class CMessageHook : public QObject {
public:
    explicit CMessageHook(std::function<bool(QEvent*)> handler);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(QEvent*)> m_handler;
};
