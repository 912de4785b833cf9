/*
 * Answers version queries from fixed constants, so both calls agree.
 */
#include "platform/menu/PlatformVersion.h"

namespace {
constexpr DWORD kMajor = 4;
constexpr DWORD kMinor = 0;
constexpr DWORD kBuild = 1381;
} // namespace

DWORD GetVersion() {
    // Gives 0x05650004: build 1381 is 0x565 in the high word, major 4 in the low byte.
    return kMajor | (kMinor << 8) | (kBuild << 16);
}

bool GetVersionExA(OSVERSIONINFOA* info) {
    if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA))
        return false;
    info->dwMajorVersion = kMajor;
    info->dwMinorVersion = kMinor;
    info->dwBuildNumber = kBuild;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = '\0';
    return true;
}
