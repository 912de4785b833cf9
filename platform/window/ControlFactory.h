#pragma once

#include "platform/res/DialogTemplate.h"

#include <QSize>

class QIcon;
class QWidget;

// Creates the widget for one template item on its dialog window, with its
// kind, id, style bits, text, position in pixels, focus policy, visibility
// and enabled state as the template gives them.
QWidget* CreateDialogControl(const DialogItem& item, QWidget* window, const QSize& baseUnits);

// Shows the icon in an icon static: the control takes the icon's size (the
// system icon size at most) at its top-left corner.
void ShowStaticIcon(QWidget* control, const QIcon& icon);

// Whether the control takes the focus by Tab.
bool HasTabStop(const QWidget* control);
