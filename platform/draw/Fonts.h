#pragma once

#include <QFont>
#include <QString>

// The fonts that dialog templates and menus name, as Qt fonts. "宋体" and
// "System" have no Linux face of their own; they map to a Song-style family
// (AR PL UMing, installed by set-up) so Latin letters and digits come from the
// same family as the Chinese text.
QFont TemplateFont(const QString& faceName, int pointSize);

// The font menus are drawn with.
QFont MenuFont();

// Installs the family substitutions once per process; TemplateFont calls it.
void InstallFontSubstitutions();
