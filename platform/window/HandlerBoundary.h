#pragma once

#include <exception>
#include <functional>

// The dialog layer's boundary for handlers: every command, timer, system
// command, control notification and receive event of a window runs inside
// RunHandler, so an error a handler raises is shown to the operator and never
// reaches the event loop.

// The report for an error raised inside a handler: its text in a message box
// with the application's name and the exclamation icon.
void ReportError(const std::exception& error);

// Runs a handler at a handler boundary: an exception it raises ends it and is
// reported; nothing propagates into the event loop.
void RunHandler(const std::function<void()>& handler);
