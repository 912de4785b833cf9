/*
 * Catches standard exceptions at the edge of the event loop and turns their text into a message
 * box.
 */
#include "platform/window/HandlerBoundary.h"

#include "platform/window/MessageBoxService.h"

#include <QString>

void ReportError(const std::exception& error) {
    ShowMessageBox(QString::fromUtf8(error.what()), {}, MessageIcon::Exclamation);
}

void RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ReportError(error);
    }
}
