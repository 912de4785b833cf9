#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Root may open any device; a test that needs a user who may not becomes
// nobody (uid and gid 65534, no supplementary groups) in a child process.
// False when the change was refused.
inline bool BecomeNobody() {
    return setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
           setresuid(65534, 65534, 65534) == 0;
}

// How long a test waits for a child of its own before it gives up: a child
// that hangs fails the test instead of holding it until CTest's limit.
constexpr int CHILD_LIMIT_MS = 30000;

// Reads up to size bytes from fd, waiting at most ms for the first; -1 when
// nothing came in time (or on an error), 0 at end of file.
inline ssize_t ReadWithin(int fd, char* buffer, std::size_t size, int ms = CHILD_LIMIT_MS) {
    pollfd ready{fd, POLLIN, 0};
    int polled;
    while ((polled = poll(&ready, 1, ms)) < 0 && errno == EINTR) {
    }
    if (polled <= 0)
        return -1;
    ssize_t n;
    while ((n = read(fd, buffer, size)) < 0 && errno == EINTR) {
    }
    return n;
}

// Waits at most ms for child to end and returns its status; a child still
// running then is killed, and -1 is returned.
inline int WaitForChild(pid_t child, int ms = CHILD_LIMIT_MS) {
    int status = 0;
    for (int waited = 0; waited < ms; waited += 10) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            return status;
        if (ended < 0 && errno != EINTR)
            return -1;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

// Runs body in a child process, as nobody when asNobody, and returns what it
// returned, or "child failed" (refused the change of user, or no answer
// within CHILD_LIMIT_MS).
inline std::string RunInChild(bool asNobody, const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (asNobody && !BecomeNobody())
            _exit(2);
        const std::string result = body();
        const bool written =
            write(channel[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        _exit(written ? 0 : 3);
    }
    // Only the child writes: with our end closed, its exit ends the read.
    close(channel[1]);
    std::string result;
    char buffer[512];
    for (ssize_t n; (n = ReadWithin(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    close(channel[0]);
    const int status = child > 0 ? WaitForChild(child) : -1;
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "child failed";
}

// Why this process cannot run a child as nobody, for a test to skip with;
// empty when it can. Only root may change its user, and a container may
// refuse even root.
inline std::string WhyNotNobody() {
    if (geteuid() != 0)
        return "becoming uid 65534 needs root; run the test as root (sudo) to cover it";
    if (RunInChild(true, [] { return std::string("nobody"); }) != "nobody")
        return "this system refuses root the change to uid 65534 (a container without "
               "CAP_SETUID?)";
    return {};
}

// True when nobody may do what access(2) is asked for path; errno is kept.
inline bool NobodyMay(const QString& path, int mode) {
    const QByteArray name = QFile::encodeName(path);
    const std::string refusal = RunInChild(true, [&] {
        return access(name.constData(), mode) == 0 ? std::string() : std::to_string(errno);
    });
    if (refusal.empty()) {
        errno = 0;
        return true;
    }
    errno = refusal == "child failed" ? EPERM : std::stoi(refusal);
    return false;
}

// A built program copied where nobody may run it: the build tree may lie
// where nobody cannot enter, such as under a home of mode 0700. The copy sits
// in a folder of its own under the temporary folder, removed with this.
class CProgramForNobody {
public:
    explicit CProgramForNobody(const QString& program)
        : m_path(m_dir.filePath(QFileInfo(program).fileName())) {
        if (!m_dir.isValid() || !QFile::copy(program, m_path) ||
            chmod(QFile::encodeName(m_dir.path()).constData(), 0755) != 0 ||
            chmod(QFile::encodeName(m_path).constData(), 0755) != 0) {
            m_problem = QStringLiteral("cannot copy %1 to %2").arg(program, m_dir.path());
            return;
        }
        if (!NobodyMay(m_path, X_OK))
            m_problem = Why();
    }

    QString Path() const { return m_path; }
    // Empty when nobody may run the copy; otherwise why not and what to change.
    QString Problem() const { return m_problem; }

private:
    QString Why() const {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        // The first folder on the way that nobody may not enter.
        QString closed;
        for (QDir dir(m_dir.path());; dir.cdUp()) {
            if (!NobodyMay(dir.path(), X_OK))
                closed = dir.path();
            if (dir.isRoot())
                break;
        }
        if (closed.isEmpty()) {
            return QStringLiteral("uid 65534 cannot run %1 (%2): its file system lets no program "
                                  "run (mounted noexec?); set TMPDIR to a folder on another one")
                .arg(m_path, reason);
        }
        return QStringLiteral("uid 65534 cannot run %1 (%2): it may not enter %3; set TMPDIR to a "
                              "folder every user may enter, such as /tmp, or open %3 to others "
                              "(chmod o+x)")
            .arg(m_path, reason, closed);
    }

    QTemporaryDir m_dir;
    QString m_path;
    QString m_problem;
};
