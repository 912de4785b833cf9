#pragma once

#include "platform/window/CWndController.h"

#include <QIcon>

// The static-control controller class custom statics derive from.
class CStatic : public CWndController {
public:
    // Shows an icon in an icon static (SS_ICON).
    void SetIcon(const QIcon& icon);
    // Shows an icon that stands for a state, and tells assistive technology
    // what it says (a picture has no text to read).
    void SetIcon(const QIcon& icon, const QString& meaning);
};
