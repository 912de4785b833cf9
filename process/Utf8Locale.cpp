#include "process/Utf8Locale.h"

#include <clocale>
#include <langinfo.h>
#include <strings.h>

namespace {
// The handler the filter passes every other message on to.
QtMessageHandler g_passOn = nullptr;

void FilterMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && CLocaleNoticeFilter::IsLocaleNotice(message))
        return;
    g_passOn(type, context, message);
}
} // namespace

CLocaleNoticeFilter::CLocaleNoticeFilter() : m_previous(qInstallMessageHandler(FilterMessage)) {
    g_passOn = m_previous;
}

void CLocaleNoticeFilter::End() {
    if (!m_bActive)
        return;
    m_bActive = false;
    qInstallMessageHandler(m_previous);
}

bool CLocaleNoticeFilter::IsLocaleNotice(const QString& message) {
    // Its first two lines, as Qt words them; the failed switch is not held back.
    return message.startsWith(QLatin1String("Detected locale \"")) &&
           message.contains(QLatin1String("\", which is not UTF-8.\n")) &&
           message.contains(
               QLatin1String("\nQt depends on a UTF-8 locale, and has switched to \""));
}

void UseUtf8CharacterType() {
    const char* codeset = nl_langinfo(CODESET);
    if (strcasecmp(codeset, "UTF-8") != 0 && strcasecmp(codeset, "utf8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}
