#include "process/Utf8Locale.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
// The notice as Qt words it, for a locale and its character set.
QString Notice(const char* locale, const char* codeset, const char* outcome) {
    return QStringLiteral("Detected locale \"%1\" with character encoding \"%2\", which is not "
                          "UTF-8.\nQt depends on a UTF-8 locale, %3.\nIf this causes problems, "
                          "reconfigure your locale. See the locale(1) manual\nfor more "
                          "information.")
        .arg(QLatin1String(locale), QLatin1String(codeset), QLatin1String(outcome));
}

QStringList g_passed;
void Collect(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_passed.append(message);
}
} // namespace

// Only Qt's notice of a switch it made is held back while the filter is in
// place; a failed switch, other warnings, and everything after End pass.
TEST(LocaleNoticeFilter, HoldsBackOnlyTheSwitchNoticeWhileInPlace) {
    const QString switched =
        Notice("C", "ANSI_X3.4-1968", "and has switched to \"C.UTF-8\" instead");
    const QString legacy =
        Notice("de_DE@euro", "ISO-8859-15", "and has switched to \"de_DE.UTF-8\" instead");
    const QString failed = Notice("C", "ANSI_X3.4-1968", "but has failed to switch to one");
    const QString other = QStringLiteral("Detected locale \"C\": something else");
    EXPECT_TRUE(CLocaleNoticeFilter::IsLocaleNotice(switched));
    EXPECT_TRUE(CLocaleNoticeFilter::IsLocaleNotice(legacy));
    EXPECT_FALSE(CLocaleNoticeFilter::IsLocaleNotice(failed));
    EXPECT_FALSE(CLocaleNoticeFilter::IsLocaleNotice(other));

    g_passed.clear();
    const QtMessageHandler before = qInstallMessageHandler(Collect);
    {
        CLocaleNoticeFilter filter;
        qWarning("%s", qPrintable(switched));
        qWarning("%s", qPrintable(legacy));
        qWarning("%s", qPrintable(failed));
        qWarning("%s", qPrintable(other));
        qInfo("%s", qPrintable(switched)); // not Qt's warning
        filter.End();
        qWarning("%s", qPrintable(switched));
    }
    qInstallMessageHandler(before);
    EXPECT_EQ(g_passed, QStringList({failed, other, switched, switched}));
}
