#include "serial/PortHolder.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// One holding line of /proc/locks, "1: FLOCK  ADVISORY  WRITE 25428 00:1e:4 0 EOF":
// the holder's id and the node as file system major:minor (hex) and inode.
// A waiter's line ("1: -> FLOCK ...") holds nothing.
struct KernelLock {
    long long pid = 0;
    unsigned long long major = 0;
    unsigned long long minor = 0;
    unsigned long long inode = 0;
};

bool ParseNumber(const char*& at, const char* end, int base, unsigned long long& value) {
    const char* start = at;
    value = 0;
    for (; at < end; ++at) {
        const char c = *at;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        if (value > (~0ULL - static_cast<unsigned>(digit)) / static_cast<unsigned>(base))
            return false;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    return at > start;
}

// The next blank-separated field of [at, end), or an empty one at the end.
std::pair<const char*, const char*> NextField(const char*& at, const char* end) {
    while (at < end && (*at == ' ' || *at == '\t'))
        ++at;
    const char* start = at;
    while (at < end && *at != ' ' && *at != '\t')
        ++at;
    return {start, at};
}

bool ParseLockLine(const char* at, const char* end, KernelLock& lock) {
    const auto [idBegin, idEnd] = NextField(at, end);
    const auto [kindBegin, kindEnd] = NextField(at, end);
    if (idBegin == idEnd || (kindEnd - kindBegin == 2 && std::memcmp(kindBegin, "->", 2) == 0))
        return false;
    NextField(at, end); // ADVISORY or MANDATORY
    NextField(at, end); // READ or WRITE
    auto [pidBegin, pidEnd] = NextField(at, end);
    const bool negative = pidBegin < pidEnd && *pidBegin == '-';
    if (negative)
        ++pidBegin;
    unsigned long long pid = 0;
    if (!ParseNumber(pidBegin, pidEnd, 10, pid) || pidBegin != pidEnd)
        return false;
    lock.pid = negative || pid == 0 || pid > 0x7FFFFFFF ? -1 : static_cast<long long>(pid);
    auto [node, nodeEnd] = NextField(at, end);
    if (!ParseNumber(node, nodeEnd, 16, lock.major) || node == nodeEnd || *node++ != ':' ||
        !ParseNumber(node, nodeEnd, 16, lock.minor) || node == nodeEnd || *node++ != ':' ||
        !ParseNumber(node, nodeEnd, 10, lock.inode))
        return false;
    return node == nodeEnd;
}

void NoteHolder(const KernelLock& lock, std::span<const CDeviceNode> nodes,
                std::span<long long> holders) {
    for (std::size_t i = 0; i < nodes.size() && i < holders.size(); ++i) {
        const CDeviceNode& node = nodes[i];
        if (node.bKnown && holders[i] == 0 && major(node.fileSystem) == lock.major &&
            minor(node.fileSystem) == lock.minor && node.inode == lock.inode)
            holders[i] = lock.pid;
    }
}
} // namespace

CDeviceNode DeviceNodeOf(const QString& devicePath) {
    CDeviceNode node;
    struct stat info {};
    if (devicePath.isEmpty() || ::stat(QFile::encodeName(devicePath).constData(), &info) != 0)
        return node;
    node.fileSystem = info.st_dev;
    node.inode = info.st_ino;
    node.bKnown = true;
    return node;
}

bool FindKernelLockHolders(std::span<const CDeviceNode> nodes, std::span<long long> holders) {
    std::fill(holders.begin(), holders.end(), 0LL);
    const int fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Whole lines are parsed; the piece of a line a read ends inside is kept
    // for the next. No holding line comes near the buffer's size.
    char buffer[4096];
    std::size_t kept = 0;
    bool read = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer + kept, sizeof buffer - kept);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            read = got == 0;
            break;
        }
        const char* const end = buffer + kept + got;
        const char* line = buffer;
        for (const char* at = line; at < end; ++at) {
            if (*at != '\n')
                continue;
            KernelLock lock;
            if (ParseLockLine(line, at, lock))
                NoteHolder(lock, nodes, holders);
            line = at + 1;
        }
        kept = static_cast<std::size_t>(end - line);
        if (kept == sizeof buffer)
            kept = 0; // a line longer than any the kernel writes: dropped
        std::memmove(buffer, line, kept);
    }
    ::close(fd);
    return read;
}

QString ProcessName(long long pid) {
    if (pid <= 0)
        return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    // Any process may give itself any name: only printable characters are shown.
    QString name = QString::fromUtf8(comm.read(64)).trimmed();
    for (QChar& c : name)
        if (!c.isPrint())
            c = u'?';
    return name;
}

std::optional<CPortHolder> HolderOf(const CPortLock& lock, long long kernelHolder) {
    if (lock.IsHeld())
        return CPortHolder{lock.nPid, ProcessName(lock.nPid), lock.strPath};
    if (kernelHolder != 0)
        return CPortHolder{kernelHolder, ProcessName(kernelHolder), QString()};
    return std::nullopt;
}

std::optional<CPortHolder> FindPortHolder(const QString& devicePath, const CPortLock& lock) {
    long long holder = 0;
    if (!lock.IsHeld()) {
        const CDeviceNode node = DeviceNodeOf(devicePath);
        if (node.bKnown)
            FindKernelLockHolders({&node, 1}, {&holder, 1});
    }
    return HolderOf(lock, holder);
}

std::optional<CPortHolder> FindPortHolder(const QString& devicePath) {
    return FindPortHolder(devicePath, ReadPortLock(devicePath));
}

QString PortHolderText(const QString& portLabel, const CPortHolder& holder) {
    QString detail;
    if (holder.nPid != 0 || !holder.strLockPath.isEmpty()) {
        const QString who =
            holder.nPid < 0 ? QCoreApplication::translate("CPortHolder", "进程不明")
            : holder.strName.isEmpty()
                ? QCoreApplication::translate("CPortHolder", "进程 %1").arg(holder.nPid)
                : QCoreApplication::translate("CPortHolder", "进程 %1 %2")
                      .arg(QString::number(holder.nPid), holder.strName);
        const QString how =
            holder.strLockPath.isEmpty()
                ? QCoreApplication::translate("CPortHolder", "它用 flock 锁住了设备")
                : QCoreApplication::translate("CPortHolder", "锁文件 %1").arg(holder.strLockPath);
        detail = QCoreApplication::translate("CPortHolder", "（%1，%2）").arg(who, how);
    }
    return QCoreApplication::translate("CPortLock",
                                       "串口 %1 已被其他程序占用%2：请关闭正在使用该串口的程序"
                                       "（或另一个本软件窗口）后再打开。")
        .arg(portLabel, detail);
}
