#pragma once

#include "platform/res/DialogTemplate.h"

#include <QString>
#include <vector>

class QWidget;

// What assistive technology reads for a template control besides its kind and
// its value. A control without text of its own (an edit, a list, a picture)
// takes the text of the label to its left on the same row inside the same
// group box; without one, the caption of the innermost group box that holds
// it, numbered by reading order when several such controls share the box.
// Every control inside a group box has the box's caption as its description,
// unless its name came from that caption already.
struct AccessibleNaming {
    QString name;        // empty: the control's own text names it
    QString description; // empty: none
    QString box;         // the caption of the innermost group box around it
};

// One entry per template item, in template order; read from the template's
// positions alone, as a person reads the window, not from its order.
std::vector<AccessibleNaming> NameTemplateControls(const DialogTemplate& dialogTemplate);

// Gives each control (in template order) its name and description.
void ApplyAccessibleNames(const DialogTemplate& dialogTemplate,
                          const std::vector<QWidget*>& controls);

// A name the window gives a control itself, for a picture that stands for a
// state: the control's box caption becomes its description. (Qt tells
// assistive technology of the change.)
void RenameAccessible(QWidget* control, const QString& name);
