#pragma once

#include "platform/res/WindowStyles.h"

// The platform's version service, as the owner-drawn menu asks it.
//
// This layer answers as a platform of the NT family, version 4.0: a desktop
// whose texts are Unicode at heart (wide measuring and drawing calls exist),
// with the new shell's 3-D menu and button colours. Those are exactly the
// services the menu's NT 4 path uses, and the Qt layers below provide them
// on every system the program builds for, so the answer does not depend on
// the machine it runs on.

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize = 0;
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    char szCSDVersion[128] = {};
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// Major version in the low byte, minor in the next; the top bit is set only
// on a non-NT platform, which this one never is.
DWORD GetVersion();
// Fills a structure whose size field is 148; false for any other size.
bool GetVersionExA(OSVERSIONINFOA* info);
