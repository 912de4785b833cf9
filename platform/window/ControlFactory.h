#pragma once

#include "platform/res/DialogTemplate.h"

#include <QSize>

class QWidget;

// Creates the widget for one template item on its dialog window, with its
// kind, id, style bits, text, position in pixels, focus policy, visibility
// and enabled state as the template gives them.
QWidget* CreateDialogControl(const DialogItem& item, QWidget* window, const QSize& baseUnits);

// Whether the control takes the focus by Tab.
bool HasTabStop(const QWidget* control);
