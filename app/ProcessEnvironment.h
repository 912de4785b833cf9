#pragma once

// What the window system needs of the process, whatever the login set up.

// Before Qt starts: a session without XDG_RUNTIME_DIR (root on a console, a
// container, a chroot) gets the private folder Qt would pick itself, made if
// missing, so that Qt does not warn on every start. Qt still checks the
// folder's owner and mode and says so when they are wrong.
void ProvideRuntimeFolder();
