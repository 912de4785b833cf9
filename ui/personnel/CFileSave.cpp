#include "ui/personnel/CFileSave.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Links followed to the file they name, which need not exist yet.
QByteArray FollowLinks(QByteArray path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        QByteArray target(static_cast<qsizetype>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        const ssize_t length =
            ::readlink(path.constData(), target.data(), static_cast<std::size_t>(target.size()));
        if (length <= 0 || length >= target.size())
            return path;
        target.truncate(length);
        const qsizetype slash = path.lastIndexOf('/');
        path = target.startsWith('/') || slash < 0 ? target : path.left(slash + 1) + target;
    }
    return path; // a loop: the open then fails
}

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

constexpr int TEMPORARY_SUFFIX = 6; // the XXXXXX of mkostemp
} // namespace

CFileSave::~CFileSave() {
    Abandon();
}

QByteArray CFileSave::TemporaryPrefix(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return path.left(slash + 1) + '.' + path.mid(slash + 1) + ".save-";
}

bool CFileSave::Open(const QByteArray& path) {
    Abandon();
    m_strTarget = FollowLinks(path);
    struct stat info {};
    const bool exists = ::stat(m_strTarget.constData(), &info) == 0;
    // A device is not even opened, so that no line of it changes state.
    if (exists && !S_ISREG(info.st_mode))
        return false;
    if (exists) {
        // A file that may not be written stays as it is, as an open for
        // writing would refuse it.
        const int probe =
            ::open(m_strTarget.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0)
            return false;
        ::close(probe);
    }
    RemoveLeftovers();
    if (exists && (info.st_uid != ::geteuid() || info.st_nlink > 1))
        return OpenInPlace();
    return OpenBeside(exists ? &info : nullptr) || OpenInPlace();
}

bool CFileSave::OpenInPlace() {
    m_strTemporary.clear();
    const int fd = ::open(m_strTarget.constData(),
                          O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // The name may have changed since it was looked at; only a regular file
    // is cut to length and written.
    struct stat info {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool CFileSave::OpenBeside(const struct stat* old) {
    QByteArray name = TemporaryPrefix(m_strTarget) + QByteArray(TEMPORARY_SUFFIX, 'X');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false; // the folder takes no new file
    // The file keeps its mode and group; a new one gets what creating it would.
    const mode_t mode = old ? old->st_mode & 07777 : 0666 & ~CurrentUmask();
    bool kept = ::fchmod(fd, mode) == 0;
    struct stat made {};
    if (kept && old && ::fstat(fd, &made) == 0 && made.st_gid != old->st_gid)
        kept = ::fchown(fd, static_cast<uid_t>(-1), old->st_gid) == 0;
    if (!kept) {
        ::close(fd);
        ::unlink(name.constData());
        return false;
    }
    m_fd = fd;
    m_strTemporary = name;
    return true;
}

void CFileSave::RemoveLeftovers() const {
    const QByteArray prefix = TemporaryPrefix(m_strTarget);
    const QByteArray folder = FolderOf(m_strTarget);
    const QByteArray stem = prefix.mid(prefix.lastIndexOf('/') + 1);
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(stem) || name.size() != stem.size() + TEMPORARY_SUFFIX)
            continue;
        const QByteArray path = prefix.left(prefix.size() - stem.size()) + name;
        struct stat info {};
        // Only what a save of ours can have left: a regular file of this user.
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid())
            ::unlink(path.constData());
    }
    ::closedir(dir);
}

bool CFileSave::Commit() {
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    if (IsInPlace()) {
        // A failed close can also mean that written data never reached the disk.
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        return closed;
    }
    const bool stored = ::fsync(m_fd) == 0;
    int error = errno;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (stored && !closed)
        error = errno;
    if (!stored || !closed || ::rename(m_strTemporary.constData(), m_strTarget.constData()) != 0) {
        if (stored && closed)
            error = errno;
        Abandon();
        errno = error;
        return false;
    }
    m_strTemporary.clear();
    // The new name itself reaches the disk with the folder.
    const int folder =
        ::open(FolderOf(m_strTarget).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void CFileSave::Abandon() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_strTemporary.isEmpty())
        ::unlink(m_strTemporary.constData());
    m_strTemporary.clear();
}
