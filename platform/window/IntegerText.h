#pragma once

#include <QString>
#include <optional>

// Reads a dialog box's text as a decimal integer the way the data exchange
// does: only the first 31 characters count, blanks and tabs may surround the
// number, one optional sign, at least one digit, nothing else. A value outside
// the signed 32-bit range is refused rather than wrapped.
std::optional<int> ParseDialogInteger(const QString& text);
