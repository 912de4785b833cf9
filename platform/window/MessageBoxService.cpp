/*
 * Asks the operator through a message box and returns the id of the chosen button. The public
 * functions fill a request and pass it to Show, which completes caption and owner and then calls
 * the installed answerer or, without one, opens a modal Qt box.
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
    static MessageBoxAnswerer answerer;
    return answerer;
}

QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Exclamation:
        break;
    }
    return QMessageBox::Warning;
}

int ShowProductionBox(const MessageBoxRequest& request) {
    QMessageBox box(BoxIcon(request.icon), request.caption, request.text, QMessageBox::NoButton,
                    request.owner);
    if (request.buttons == MessageButtons::YesNo) {
        QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        // Any default other than IDYES selects No. Escape or closing the box also counts as No.
        box.setDefaultButton(request.defaultButton == IDYES ? yes : no);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? IDYES : IDNO;
    }
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return IDOK;
}
} // namespace

// Returns the previous answerer, so a caller can put it back later; an empty one restores the real
// box.
MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
    return std::exchange(Answerer(), std::move(answerer));
}

QString ApplicationName() {
    // Only the last suffix is dropped: "a.b.exe" gives "a.b".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

namespace {
int Show(MessageBoxRequest request) {
    if (request.caption.isEmpty())
        request.caption = ApplicationName();
    // The owner is the caller's, else the active modal dialog, else the main window, so that the
    // box opens over the dialog now blocking the others. With none of them it has no parent.
    if (!request.owner)
        request.owner = QApplication::activeModalWidget();
    if (!request.owner && AfxGetMainWnd())
        request.owner = AfxGetMainWnd()->GetWindow();
    // A copy, so that an answerer that replaces itself is not destroyed while it runs.
    const MessageBoxAnswerer answerer = Answerer();
    return answerer ? answerer(request) : ShowProductionBox(request);
}
} // namespace

int ShowMessageBox(const QString& text, const QString& caption, MessageIcon icon, QWidget* owner) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = caption;
    request.icon = icon;
    request.owner = owner;
    return Show(request);
}

int AfxMessageBox(const QString& text, MessageIcon icon) {
    return ShowMessageBox(text, {}, icon);
}

int AfxQuestionBox(const QString& text, int defaultButton) {
    MessageBoxRequest request;
    request.text = text;
    request.icon = MessageIcon::Question;
    request.buttons = MessageButtons::YesNo;
    request.defaultButton = defaultButton;
    return Show(request);
}
