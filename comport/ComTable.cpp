/*
 * Maps COM numbers to Linux device paths and picks a number for a new port. FreeComNumber walks
 * the candidates and asks two questions of each through the same Exists test: whether its default
 * device is present, and whether the port directory holds a link by its name. Nothing is cached,
 * so each call sees the file system as it is then.
 */
#include "comport/ComTable.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
bool Exists(const fs::path& path) {
    std::error_code ec;
    // Any failure other than "not found", such as a folder that may not be searched, counts as
    // existing, so a doubtful number is passed over.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}
} // namespace

std::string ComLinkName(int n) {
    return "COM" + std::to_string(n);
}

std::string DefaultComDevice(int n) {
    if (n >= 1 && n <= 2)
        return "/dev/ttyS" + std::to_string(n - 1);
    if (n >= 3 && n <= 10)
        return "/dev/ttyUSB" + std::to_string(n - 3);
    if (n >= 11 && n <= COM_PORT_LAST)
        return "/dev/ttyACM" + std::to_string(n - 11);
    return {};
}

std::string DefaultComPortDirectory() {
    if (const char* dir = NonEmptyEnv("QLN72T_PORT_DIR"))
        return dir;
    fs::path config;
    if (const char* xdg = NonEmptyEnv("XDG_CONFIG_HOME"))
        config = xdg;
    else if (const char* home = NonEmptyEnv("HOME"))
        config = fs::path(home) / ".config";
    else
        config = fs::path("/") / ".config";
    return (config / "qln72t" / "ports").string();
}

bool ComLinkTaken(const std::string& portDirectory, int n) {
    return Exists(fs::path(portDirectory) / ComLinkName(n));
}

int FreeComNumber(const std::string& portDirectory) {
    // The USB and ACM names first: the on-board ttyS nodes exist on most
    // machines whether or not a UART sits behind them.
    for (int n = 3; n <= COM_PORT_LAST + 2; ++n) {
        // The last two steps wrap round: 17 - 16 gives COM1 and 18 - 16 gives COM2.
        const int com = n <= COM_PORT_LAST ? n : n - COM_PORT_LAST;
        if (!Exists(DefaultComDevice(com)) && !ComLinkTaken(portDirectory, com))
            return com;
    }
    return 0;
}
