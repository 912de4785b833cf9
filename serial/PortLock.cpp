#include "serial/PortLock.h"

#include <QCoreApplication>

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <csignal>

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

// The first line holds the process id, in decimal, perhaps padded with blanks
// (the ten-character ASCII form).
long long LockOwner(const QByteArray& content) {
    const QByteArray first = content.left(content.indexOf('\n')).trimmed();
    bool ok = false;
    const long long pid = first.toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}
} // namespace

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
    return bExists && (nPid > 0 ? IsProcessAlive(nPid) : bOwnerAlive);
}

CPortLock ReadPortLock(const QString& devicePath) {
    CPortLock lock;
    lock.strPath = PortLockFilePath(devicePath);
    if (lock.strPath.isEmpty())
        return lock;
    QFile file(lock.strPath);
    // A lock file we may not read still stands for a holder we cannot name.
    lock.bExists = QFileInfo::exists(lock.strPath);
    if (!lock.bExists)
        return lock;
    if (!file.open(QIODevice::ReadOnly)) {
        lock.bOwnerAlive = true;
        return lock;
    }
    lock.nPid = LockOwner(file.read(256));
    lock.bOwnerAlive = IsProcessAlive(lock.nPid);
    return lock;
}

QString PortLockRefusalText(const QString& portLabel, const CPortLock& lock) {
    if (lock.IsStale())
        return QCoreApplication::translate(
                   "CPortLock", "串口 %1 打不开：锁文件 %2 是残留的（记录的进程 %3 已不在运行，"
                                "没有正在运行的程序占用该串口），而当前用户无权删除它。请删除该文件"
                                "（sudo rm %2）后重新打开串口。")
            .arg(portLabel, lock.strPath,
                 lock.nPid > 0 ? QString::number(lock.nPid)
                               : QCoreApplication::translate("CPortLock", "未知"));
    const QString holder = lock.IsHeld() && lock.nPid > 0
                               ? QCoreApplication::translate("CPortLock", "（进程 %1，锁文件 %2）")
                                     .arg(QString::number(lock.nPid), lock.strPath)
                               : QString();
    return QCoreApplication::translate("CPortLock",
                                       "串口 %1 已被其他程序占用%2：请关闭正在使用该串口的程序"
                                       "（或另一个本软件窗口）后再打开。")
        .arg(portLabel, holder);
}
