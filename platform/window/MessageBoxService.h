#pragma once

#include "platform/window/WindowMessages.h"

#include <QString>
#include <functional>

class QWidget;

// The one road every message box takes. Production shows a modal QMessageBox
// (a nested event loop: timers and serial events go on while it is open);
// tests install an answerer that records the box and answers at once.

enum class MessageIcon { Exclamation, Information, Question };
enum class MessageButtons { Ok, YesNo };

struct MessageBoxRequest {
    QString text;
    QString caption; // already resolved: never empty
    MessageIcon icon = MessageIcon::Exclamation;
    QWidget* owner = nullptr;
    MessageButtons buttons = MessageButtons::Ok;
    // The button Enter presses (IDOK, or IDYES or IDNO); Escape gives IDNO
    // for a question.
    int defaultButton = IDOK;
};

// Returns the button pressed (IDOK, IDYES, IDNO).
using MessageBoxAnswerer = std::function<int(const MessageBoxRequest&)>;

// Replaces the process-wide answerer and returns the previous one; an empty
// function restores the production box.
MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

// The application's name: the executable's file name without its extension.
QString ApplicationName();

// Shows text with an OK button. An empty caption shows the application's name.
// The owner defaults to the active modal window, else the main window.
int ShowMessageBox(const QString& text, const QString& caption = QString(),
                   MessageIcon icon = MessageIcon::Exclamation, QWidget* owner = nullptr);

// The classic short form: no caption, exclamation icon.
int AfxMessageBox(const QString& text, MessageIcon icon = MessageIcon::Exclamation);

// A question with 是 and 否, no caption, the question icon; IDYES or IDNO.
int AfxQuestionBox(const QString& text, int defaultButton = IDNO);
