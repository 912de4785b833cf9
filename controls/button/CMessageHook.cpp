/*
 * Passes filtered events to a stored callable; an empty one swallows nothing.
 */
#include "controls/button/CMessageHook.h"

CMessageHook::CMessageHook(std::function<bool(QEvent*)> handler) : m_handler(std::move(handler)) {}

bool CMessageHook::eventFilter(QObject*, QEvent* event) {
    return m_handler && m_handler(event);
}
