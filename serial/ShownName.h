#pragma once

#include <QString>

// A name the operator gave, or one found on the system (a port, a device, a
// link's target, a URL), as a message shows it: control characters (C0, DEL,
// C1, the bidirectional overrides and the line and paragraph separators) and
// the backslash written as escapes (\x1b, \u202e, \\), so that no name can
// move the terminal's cursor or recolour it, and cut after
// SHOWN_NAME_MAX characters with "…" and the length, so that a huge name
// does not flood the message.
inline constexpr int SHOWN_NAME_MAX = 256;
QString ShownName(const QString& name);
