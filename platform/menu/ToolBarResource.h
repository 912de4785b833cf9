#pragma once

#include "platform/window/WindowMessages.h"

#include <QByteArray>
#include <optional>
#include <vector>

// A toolbar resource (RT_TOOLBAR): little-endian 16-bit words giving the
// version, the width and height of one button image, the number of buttons and
// then each button's command, 0 for a separator. The bitmap resource of the same
// id holds the button images side by side.
struct ToolBarResource {
    int version = 0;
    int buttonWidth = 0;
    int buttonHeight = 0;
    std::vector<UINT> commands;
};

// The resource read from its bytes; none when they are shorter than the header
// or than the button list the header announces, or give an empty button size.
std::optional<ToolBarResource> ParseToolBarResource(const QByteArray& bytes);
