/*
 * Holds one COMn symbolic link for as long as the object lives. The constructor chooses or checks
 * the number and makes the link, Retarget swaps it, and the destructor removes it if it still
 * points at the target last recorded.
 */
#include "sim/PortLink.h"

#include "comport/ComTable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
std::string LinkPath(const std::string& directory, int n) {
    return (fs::path(directory) / ComLinkName(n)).string();
}
} // namespace

CPortLink::CPortLink(const std::string& directory, int comNumber, const std::string& target)
    : m_strTarget(target) {
    fs::create_directories(directory);
    if (comNumber == 0) {
        for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST && comNumber == 0; ++n) {
            // A dangling link holds its name too: another simulator may be starting.
            if (!ComLinkTaken(directory, n))
                comNumber = n;
        }
        if (comNumber == 0)
            throw std::runtime_error("every name COM1..COM16 is taken in " + directory);
    }
    if (comNumber < COM_PORT_FIRST || comNumber > COM_PORT_LAST)
        throw std::runtime_error("COM number must be 1..16");
    const std::string path = LinkPath(directory, comNumber);
    // symlink fails if the name exists, so a name that another process took since the search above
    // raises an error instead of being overwritten.
    if (symlink(target.c_str(), path.c_str()) != 0)
        throw std::runtime_error(path + ": " + std::strerror(errno));
    m_nCom = comNumber;
    m_strPath = path;
}

CPortLink::~CPortLink() {
    std::error_code ec;
    if (fs::read_symlink(m_strPath, ec) == fs::path(m_strTarget))
        fs::remove(m_strPath, ec);
}

void CPortLink::Retarget(const std::string& target) {
    const std::string next = m_strPath + ".next";
    std::error_code ec;
    // A leftover from an interrupted run would make the symlink call below fail.
    fs::remove(next, ec);
    if (symlink(target.c_str(), next.c_str()) != 0 || rename(next.c_str(), m_strPath.c_str()) != 0)
        throw std::runtime_error(m_strPath + ": " + std::strerror(errno));
    // Recorded only after the rename has succeeded, because the destructor compares the link with
    // this value.
    m_strTarget = target;
}
