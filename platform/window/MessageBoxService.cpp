/*
 * Fills in a request's caption and owner, then hands it to the installed answerer or, without one,
 * to a modal box. The answerer is process-wide state, reached only through Answerer().
 */
#include "platform/window/MessageBoxService.h"

#include "platform/window/CDialog.h"
#include "platform/window/WindowMessages.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace {
MessageBoxAnswerer& Answerer() {
    // Built on first use, so it is ready even for a call made during static initialisation.
    static MessageBoxAnswerer answerer;
    return answerer;
}

int ShowProductionBox(const MessageBoxRequest& request) {
    QMessageBox box(request.icon == MessageIcon::Information ? QMessageBox::Information
                                                             : QMessageBox::Warning,
                    request.caption, request.text, QMessageBox::NoButton, request.owner);
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // Escape and closing the box count as OK too, so IDOK holds however the box ends.
    box.setEscapeButton(ok);
    box.exec();
    return IDOK;
}
} // namespace

MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
    // The caller can keep the old answerer and put it back later.
    return std::exchange(Answerer(), std::move(answerer));
}

QString ApplicationName() {
    // Only the last suffix is dropped: tool.v2.exe gives tool.v2.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

int ShowMessageBox(const QString& text, const QString& caption, MessageIcon icon, QWidget* owner) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = caption.isEmpty() ? ApplicationName() : caption;
    request.icon = icon;
    request.owner = owner;
    // The modal window comes before the main window, which it may be blocking.
    if (!request.owner)
        request.owner = QApplication::activeModalWidget();
    if (!request.owner && AfxGetMainWnd())
        request.owner = AfxGetMainWnd()->GetWindow();
    // A copy, so that an answerer that replaces itself is not destroyed while it runs.
    const MessageBoxAnswerer answerer = Answerer();
    return answerer ? answerer(request) : ShowProductionBox(request);
}

int AfxMessageBox(const QString& text, MessageIcon icon) {
    return ShowMessageBox(text, {}, icon);
}
