#include "serial/PortLock.h"

#include "serial/PortHolder.h"

#include <QCoreApplication>
#include <QDateTime>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// QSerialPort's own search order, so that the file found here is the one it
// takes and refuses on.
constexpr std::array<const char*, 8> LOCK_DIRECTORIES = {
    "/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
    "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};

bool IsProcessAlive(long long pid) {
    if (pid <= 0 || pid > 0x7FFFFFFF)
        return false;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// What a file type is when it is no lock file.
CPortLock::Foreign ForeignType(mode_t mode) {
    if (S_ISREG(mode))
        return CPortLock::Foreign::None;
    if (S_ISLNK(mode))
        return CPortLock::Foreign::Link;
    if (S_ISFIFO(mode))
        return CPortLock::Foreign::Fifo;
    if (S_ISDIR(mode))
        return CPortLock::Foreign::Directory;
    if (S_ISSOCK(mode))
        return CPortLock::Foreign::Socket;
    return CPortLock::Foreign::Device;
}

// Sorts out a regular file by its size; false when it is too large to be read.
bool FitsALockFile(CPortLock& lock, const struct stat& info) {
    lock.nSize = static_cast<long long>(info.st_size);
    if (lock.nSize <= PORT_LOCK_MAX_BYTES)
        return true;
    lock.foreign = CPortLock::Foreign::TooLarge;
    return false;
}

// At most one byte more than a lock file holds, so that a file that grew
// since it was looked at still shows as too large.
QByteArray ReadBounded(int fd) {
    std::array<char, PORT_LOCK_MAX_BYTES + 1> buffer{};
    std::size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return QByteArray(buffer.data(), static_cast<qsizetype>(got));
}

// The file's content when it is a regular file of lock-file size; otherwise
// the lock is marked with what stands there instead.
std::optional<QByteArray> ReadLockContent(CPortLock& lock, const QByteArray& native) {
    struct stat info{};
    if (::lstat(native.constData(), &info) != 0)
        return std::nullopt; // absent, or in a folder we may not look into
    lock.bExists = true;
    lock.foreign = ForeignType(info.st_mode);
    if (lock.foreign != CPortLock::Foreign::None || !FitsALockFile(lock, info))
        return std::nullopt;
    // The name may be changed between the look and the open: never follow a
    // link, never wait for a writer, and judge what was opened.
    const int fd =
        ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            lock.bExists = false;
        else
            lock.foreign =
                errno == ELOOP ? CPortLock::Foreign::Link : CPortLock::Foreign::Unreadable;
        return std::nullopt;
    }
    std::optional<QByteArray> content;
    if (::fstat(fd, &info) == 0) {
        lock.foreign = ForeignType(info.st_mode);
        if (lock.foreign == CPortLock::Foreign::None && FitsALockFile(lock, info)) {
            content = ReadBounded(fd);
            if (content->size() > PORT_LOCK_MAX_BYTES) {
                lock.foreign = CPortLock::Foreign::TooLarge;
                content.reset();
            }
        }
    } else {
        lock.foreign = CPortLock::Foreign::Unreadable;
    }
    ::close(fd);
    return content;
}

// Whether this user may delete the file: a writable folder, and where the
// folder is sticky (the lock directory is), the file or the folder is ours.
bool MayRemove(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat folderInfo{};
    struct stat fileInfo{};
    if (::access(folder.constData(), W_OK | X_OK) != 0 ||
        ::stat(folder.constData(), &folderInfo) != 0 || ::lstat(file.constData(), &fileInfo) != 0)
        return false;
    const uid_t user = ::geteuid();
    return (folderInfo.st_mode & S_ISVTX) == 0 || user == 0 || fileInfo.st_uid == user ||
           folderInfo.st_uid == user;
}

QString RemoveCommand(const QString& path) {
    return (MayRemove(path) ? QStringLiteral("rm ") : QStringLiteral("sudo rm ")) + path;
}

QString ForeignText(const CPortLock& lock) {
    switch (lock.foreign) {
    case CPortLock::Foreign::Link:
        return QCoreApplication::translate("CPortLock", "符号链接");
    case CPortLock::Foreign::Fifo:
        return QCoreApplication::translate("CPortLock", "FIFO");
    case CPortLock::Foreign::Directory:
        return QCoreApplication::translate("CPortLock", "文件夹");
    case CPortLock::Foreign::Device:
        return QCoreApplication::translate("CPortLock", "设备文件");
    case CPortLock::Foreign::Socket:
        return QCoreApplication::translate("CPortLock", "套接字");
    case CPortLock::Foreign::Unreadable:
        return QCoreApplication::translate("CPortLock", "当前用户无权读取的文件");
    case CPortLock::Foreign::TooLarge:
        return QCoreApplication::translate("CPortLock", "%1 字节的文件，比任何锁文件都大")
            .arg(lock.nSize);
    case CPortLock::Foreign::NoPid:
        return QCoreApplication::translate("CPortLock", "内容不是进程号");
    case CPortLock::Foreign::None:
        break;
    }
    return {};
}
} // namespace

long long PortLockOwner(const QByteArray& content) {
    // The binary form is the process id as the machine's int and nothing else;
    // a text lock of that length holds only digits and blanks. It is told
    // apart first: a small id such as 56 is "8" and three zero bytes, which
    // would otherwise read as the text "8".
    const bool text = std::all_of(content.begin(), content.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == ' ' || c == '\n' || c == '\t';
    });
    if (content.size() == sizeof(std::int32_t) && !text) {
        std::int32_t binary = 0;
        std::memcpy(&binary, content.constData(), sizeof binary);
        return binary > 0 ? binary : 0;
    }
    // A file of one line may end without a newline.
    const qsizetype end = content.indexOf('\n');
    const QByteArray first = (end < 0 ? content : content.left(end)).trimmed();
    bool ok = false;
    const long long pid = first.toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

QString PortLockFilePath(const QString& devicePath) {
    QString name = devicePath;
    if (name.startsWith(QStringLiteral("/dev/")))
        name.remove(0, 5);
    name.replace(u'/', u'_');
    name.prepend(QStringLiteral("/LCK.."));
    for (const char* directory : LOCK_DIRECTORIES) {
        const QFileInfo info(QString::fromLatin1(directory));
        const QString path = info.filePath() + name;
        if (info.isReadable() && (QFile::exists(path) || info.isWritable()))
            return path;
    }
    return {};
}

QString PortLockBaseNameFilePath(const QString& devicePath) {
    const QString path = PortLockFilePath(devicePath);
    const QFileInfo device(devicePath);
    const QString base =
        QFileInfo(path).absolutePath() + QStringLiteral("/LCK..") + device.fileName();
    return path.isEmpty() || device.fileName().isEmpty() || base == path ? QString() : base;
}

QStringList PortLockSearchDirectories() {
    QStringList directories;
    for (const char* directory : LOCK_DIRECTORIES) {
        const QFileInfo info(QString::fromLatin1(directory));
        directories << info.filePath();
        if (info.isReadable() && info.isWritable())
            break;
    }
    return directories;
}

bool CPortLock::IsHeldNow() const {
    return bExists && foreign == Foreign::None && (nPid > 0 ? IsProcessAlive(nPid) : bOwnerAlive);
}

CPortLock ReadPortLockFile(const QString& lockPath) {
    CPortLock lock;
    lock.strPath = lockPath;
    if (lockPath.isEmpty())
        return lock;
    const std::optional<QByteArray> content = ReadLockContent(lock, QFile::encodeName(lockPath));
    if (!content)
        return lock;
    lock.nPid = PortLockOwner(*content);
    if (lock.nPid == 0)
        lock.foreign = CPortLock::Foreign::NoPid;
    lock.bOwnerAlive = IsProcessAlive(lock.nPid);
    return lock;
}

CPortLock ReadPortLock(const QString& devicePath) {
    return ReadPortLockFile(PortLockFilePath(devicePath));
}

CPortLock ReadPortLockToOpen(const QString& devicePath, int emptyGraceMs) {
    CPortLock lock = ReadPortLock(devicePath);
    if (lock.foreign != CPortLock::Foreign::NoPid || lock.nSize != 0)
        return lock;
    struct stat info{};
    if (::lstat(QFile::encodeName(lock.strPath).constData(), &info) != 0)
        return lock;
    const QDateTime changed =
        QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec).addMSecs(info.st_mtim.tv_nsec / 1000000);
    const qint64 age = changed.msecsTo(QDateTime::currentDateTime());
    lock.foreign = CPortLock::Foreign::None;
    if (std::abs(age) < emptyGraceMs) {
        lock.nPid = -1; // being written by a process not known yet
        lock.bOwnerAlive = true;
        return lock;
    }
    // Old and empty: a killed program's, unless a living one holds the device.
    const CDeviceNode node = DeviceNodeOf(devicePath);
    long long holder = 0;
    if (node.bKnown)
        FindKernelLockHolders({&node, 1}, {&holder, 1});
    lock.nPid = holder;
    lock.bOwnerAlive = holder != 0;
    return lock;
}

bool RemoveStaleEmptyLock(const CPortLock& lock) {
    if (!lock.IsStale() || lock.nSize != 0 || !MayRemove(lock.strPath))
        return false;
    return ::unlink(QFile::encodeName(lock.strPath).constData()) == 0 || errno == ENOENT;
}

QString PortLockRefusalText(const QString& portLabel, const CPortLock& lock) {
    if (lock.IsForeign())
        return QCoreApplication::translate(
                   "CPortLock",
                   "串口 %1 打不开：锁文件 %2 不是锁文件（%3）：请删除它（%4）后重试。")
            .arg(portLabel, lock.strPath, ForeignText(lock), RemoveCommand(lock.strPath));
    if (lock.IsStale())
        return QCoreApplication::translate(
                   "CPortLock",
                   "串口 %1 打不开：锁文件 %2 是残留的（记录的进程 %3 已不在运行，"
                   "没有正在运行的程序占用该串口）%4。请删除该文件（%5）后重新打开串口。")
            .arg(portLabel, lock.strPath,
                 lock.nPid > 0 ? QString::number(lock.nPid)
                               : QCoreApplication::translate("CPortLock", "未知"),
                 MayRemove(lock.strPath)
                     ? QString()
                     : QCoreApplication::translate("CPortLock", "，而当前用户无权删除它"),
                 RemoveCommand(lock.strPath));
    return PortHolderText(portLabel, HolderOf(lock, 0).value_or(CPortHolder{}));
}
