#include "ui/personnel/CFileSave.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Links followed to the file they name, which need not exist yet.
QByteArray FollowLinks(QByteArray path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info{};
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

QByteArray CopyBeside(const QByteArray& target) {
    const qsizetype slash = target.lastIndexOf('/');
    return target.left(slash + 1) + '.' + target.mid(slash + 1) + ".before-save";
}

// The user's state folder for the program: $XDG_STATE_HOME (when absolute) or
// ~/.local/state, then qln72t-setup.
QByteArray StateFolder() {
    QByteArray base = qgetenv("XDG_STATE_HOME");
    if (!base.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/'))
            return {};
        base = home + "/.local/state";
    }
    return base + "/qln72t-setup";
}

// The copy under the state folder, named by the file's whole path so that
// files of one name in two folders keep a copy each.
QByteArray CopyInState(const QByteArray& target) {
    const QByteArray state = StateFolder();
    char folder[PATH_MAX];
    if (state.isEmpty() || ::realpath(FolderOf(target).constData(), folder) == nullptr)
        return {};
    const QByteArray whole = QByteArray(folder) + '/' + target.mid(target.lastIndexOf('/') + 1);
    QByteArray name = whole.toPercentEncoding() + ".before-save";
    if (name.size() > NAME_MAX)
        name = QCryptographicHash::hash(whole, QCryptographicHash::Sha256).toHex() + ".before-save";
    return state + '/' + name;
}

bool CopyContent(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

void SyncFolder(const QByteArray& path) {
    const int folder = ::open(FolderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// A complete copy of the file at copy, or false with nothing left there: it
// is made under another name and renamed once on disk.
bool CopyFile(const QByteArray& file, const QByteArray& copy) {
    const int from = ::open(file.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (from < 0)
        return false;
    QByteArray name = copy + '-' + QByteArray(TEMPORARY_SUFFIX, 'X');
    const int to = ::mkostemp(name.data(), O_CLOEXEC);
    bool made = to >= 0 && CopyContent(from, to) && ::fsync(to) == 0;
    if (to >= 0)
        made = ::close(to) == 0 && made;
    ::close(from);
    made = made && ::rename(name.constData(), copy.constData()) == 0;
    if (!made) {
        if (to >= 0)
            ::unlink(name.constData());
        return false;
    }
    SyncFolder(copy);
    return true;
}

// Every missing folder of the path, for this user alone.
bool MakeFolders(const QByteArray& path) {
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray folder = slash < 0 ? path : path.left(slash);
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            return true;
    }
}

bool IsRegularFile(const QByteArray& path) {
    struct stat info{};
    return !path.isEmpty() && ::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

CFileSave::~CFileSave() {
    Abandon();
}

QByteArray CFileSave::TemporaryPrefix(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return path.left(slash + 1) + '.' + path.mid(slash + 1) + ".save-";
}

QByteArray CFileSave::FindCopy(const QByteArray& path) {
    const QByteArray target = FollowLinks(path);
    for (const QByteArray& copy : {CopyBeside(target), CopyInState(target)}) {
        if (IsRegularFile(copy))
            return copy;
    }
    return {};
}

void CFileSave::RemoveCopies() {
    // Once the file holds a complete save, no copy of an older content is needed.
    for (const QByteArray& copy : {CopyBeside(m_strTarget), CopyInState(m_strTarget)}) {
        if (IsRegularFile(copy) && ::unlink(copy.constData()) == 0)
            SyncFolder(copy);
    }
    m_strCopy.clear();
}

bool CFileSave::KeepCopy() {
    m_strCopy = FindCopy(m_strTarget);
    if (!m_strCopy.isEmpty())
        return true;
    const QByteArray beside = CopyBeside(m_strTarget);
    if (CopyFile(m_strTarget, beside)) {
        m_strCopy = beside;
        return true;
    }
    const QByteArray inState = CopyInState(m_strTarget);
    if (inState.isEmpty() || !MakeFolders(FolderOf(inState)) || !CopyFile(m_strTarget, inState))
        return false;
    m_strCopy = inState;
    return true;
}

bool CFileSave::Open(const QByteArray& path) {
    Abandon();
    m_strCopy.clear();
    m_strTarget = FollowLinks(path);
    struct stat info{};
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
    m_strCopy.clear();
    struct stat old{};
    if (::stat(m_strTarget.constData(), &old) == 0 && !KeepCopy())
        return false;
    const int fd = ::open(m_strTarget.constData(),
                          O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // The name may have changed since it was looked at; only a regular file
    // is cut to length and written.
    struct stat info{};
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
    struct stat made{};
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
        struct stat info{};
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
        const bool stored = ::fsync(m_fd) == 0;
        const int error = errno;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        if (!stored || !closed) {
            if (!stored)
                errno = error;
            return false;
        }
        RemoveCopies();
        return true;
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
    SyncFolder(m_strTarget);
    RemoveCopies();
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
