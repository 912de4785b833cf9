#include "serial/PortHolder.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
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
    struct stat info{};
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
    // for the next. No holding line comes near the buffer's size. The kernel
    // hands the table out a page at a time, so a read that leaves room for
    // another line has reached its end: the table is not asked again.
    char buffer[4096];
    constexpr std::size_t LONGEST_LINE = 512;
    std::size_t kept = 0;
    bool read = true;
    for (;;) {
        const std::size_t asked = sizeof buffer - kept;
        const ssize_t got = ::read(fd, buffer + kept, asked);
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
        if (static_cast<std::size_t>(got) + LONGEST_LINE < asked)
            break;
    }
    ::close(fd);
    return read;
}

CExclusiveCheck::CExclusiveCheck(const QString& devicePath) {
    // Only a character device can be a terminal; nothing else is opened here.
    const QByteArray native = QFile::encodeName(devicePath);
    struct stat info{};
    if (::stat(native.constData(), &info) != 0 || !S_ISCHR(info.st_mode))
        return;
    m_fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int exclusive = 0;
    m_bHeld =
        m_fd < 0 ? errno == EBUSY : ::ioctl(m_fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

std::optional<bool> CExclusiveCheck::IsKernelLocked() const {
    if (m_fd < 0)
        return std::nullopt;
    // A whole-file lock of this open's own is refused by any other open's
    // lock, of this process too; it is let go at once.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? std::optional(true) : std::nullopt;
    ::flock(m_fd, LOCK_UN);
    // Record locks (of a process, or of an open) are asked of the open: it
    // conflicts with every one of them.
    struct flock probe{};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(m_fd, F_OFD_GETLK, &probe) != 0)
        return std::nullopt;
    return probe.l_type != F_UNLCK;
}

CExclusiveCheck::~CExclusiveCheck() {
    if (m_fd >= 0)
        ::close(m_fd);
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

std::optional<CPortHolder> FindLockFileHolder(const QString& devicePath, const CPortLock& lock) {
    if (std::optional<CPortHolder> holder = HolderOf(lock, 0))
        return holder;
    return HolderOf(ReadPortLockFile(PortLockBaseNameFilePath(devicePath)), 0);
}

std::optional<CPortHolder> FindKernelLockHolder(const QString& devicePath,
                                                const CExclusiveCheck* opened) {
    if (opened && opened->IsKernelLocked() == false)
        return std::nullopt;
    const CDeviceNode node = DeviceNodeOf(devicePath);
    if (!node.bKnown)
        return std::nullopt;
    long long holder = 0;
    FindKernelLockHolders({&node, 1}, {&holder, 1});
    // The table leaves out a process it may not name (of another process
    // namespace); a lock the open still sees is held by one not known.
    if (holder == 0 && opened && opened->IsKernelLocked() == true)
        holder = -1;
    return HolderOf(CPortLock(), holder);
}

std::optional<CPortHolder> FindPortHolder(const QString& devicePath, const CPortLock& lock) {
    if (std::optional<CPortHolder> holder = FindLockFileHolder(devicePath, lock))
        return holder;
    return FindKernelLockHolder(devicePath);
}

std::optional<CPortHolder> FindPortHolder(const QString& devicePath) {
    return FindPortHolder(devicePath, ReadPortLock(devicePath));
}

QString PortHolderText(const QString& portLabel, const CPortHolder& holder) {
    QString detail;
    if (holder.bExclusive) {
        detail = QCoreApplication::translate("CPortHolder", "（它以独占方式打开了设备）");
    } else if (holder.nPid != 0 || !holder.strLockPath.isEmpty()) {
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
