#pragma once

#include <QString>
#include <QtMessageHandler>

// The character type the programs of this tool run under, whatever the login
// set up: always UTF-8, since Qt reads and writes text as UTF-8 in any locale.

// Made just before Qt's application object and ended just after it: newer Qt
// versions find a character type that is not UTF-8 (no locale set, "C", or a
// locale that is not installed) and switch it themselves, saying so in a
// four-line notice on every start. These programs work in any locale (see
// UseUtf8CharacterType), so the notice gives an operator nothing to do: it
// alone is held back, and every other message passes as before.
class CLocaleNoticeFilter {
public:
    CLocaleNoticeFilter();
    ~CLocaleNoticeFilter() { End(); }
    CLocaleNoticeFilter(const CLocaleNoticeFilter&) = delete;
    CLocaleNoticeFilter& operator=(const CLocaleNoticeFilter&) = delete;

    // Puts back the message handler that was in place before.
    void End();
    // Whether a message is Qt's notice of the character type it switched to.
    static bool IsLocaleNotice(const QString& message);

private:
    QtMessageHandler m_previous = nullptr;
    bool m_bActive = true;
};

// After Qt has applied the environment's locale: a character type that is
// still not UTF-8 becomes C.UTF-8; nothing else changes. Xlib reads the window
// titles Qt hands it under this character type.
void UseUtf8CharacterType();
