#pragma once

#include "platform/window/CWndController.h"

#include <QIcon>

// The static-control controller class custom statics derive from.
class CStatic : public CWndController {
public:
    // Shows an icon in an icon static (SS_ICON).
    void SetIcon(const QIcon& icon);
};
