#include "platform/window/CSteadyCaret.h"

#include <QEvent>
#include <QLineEdit>

CSteadyCaret::CSteadyCaret(QLineEdit* edit) : QObject(edit), m_pEdit(edit) {}

void CSteadyCaret::Install(QLineEdit* edit) {
    // The caret blinks on timer events of the edit's line control, a child
    // object of Qt's own.
    for (QObject* child : edit->children()) {
        if (qstrcmp(child->metaObject()->className(), "QWidgetLineControl") == 0) {
            child->installEventFilter(new CSteadyCaret(edit));
            return;
        }
    }
}

bool CSteadyCaret::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Timer && m_pEdit->text().size() > LONG_TEXT)
        return true;
    return QObject::eventFilter(watched, event);
}
