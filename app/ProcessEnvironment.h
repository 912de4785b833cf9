#pragma once

// What the window system needs of the process, whatever the login set up.

// Before Qt starts: a session without XDG_RUNTIME_DIR (root on a console, a
// container, a chroot) gets the private folder Qt would pick itself, made if
// missing, so that Qt does not warn on every start. Qt still checks the
// folder's owner and mode and says so when they are wrong.
void ProvideRuntimeFolder();

// After Qt has set the locale from the environment: Qt hands Xlib UTF-8 text,
// so Xlib must read it as such. Without a UTF-8 locale (none set, "C", a
// legacy encoding) the window's WM_NAME would carry the UTF-8 bytes as
// Latin-1. Only the character type changes; the language of messages and
// every other category stay as the environment chose them.
void UseUtf8CharacterType();
