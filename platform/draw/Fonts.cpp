/*
 * Builds Qt fonts from face names, first registering the families to fall back on when a named
 * face is not installed. TemplateFont does that registration itself, so callers need no set-up
 * call.
 */
#include "platform/draw/Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace {
const QStringList& SongFamilies() {
    // The order is the preference: Qt tries the earlier families first.
    static const QStringList families = {"AR PL UMing CN",   "AR PL UMing TW",
                                         "AR PL UMing HK",   "Noto Serif CJK SC",
                                         "Noto Sans CJK SC", "WenQuanYi Zen Hei"};
    return families;
}
} // namespace

void InstallFontSubstitutions() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (const QString& face : {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                QStringLiteral("System"), QStringLiteral("MS Shell Dlg")})
        QFont::insertSubstitutions(face, SongFamilies());
}

QFont TemplateFont(const QString& faceName, int pointSize) {
    InstallFontSubstitutions();
    QFont font(faceName);
    font.setPointSize(pointSize);
    font.setStyleStrategy(QFont::PreferMatch);
    return font;
}

QFont MenuFont() {
    // Going through TemplateFont makes sure the substitutions for this face are in place.
    return TemplateFont(QStringLiteral("宋体"), 9);
}
