#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <grp.h>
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

// Runs body in a child process, as nobody when asNobody, and returns what it
// returned, or "child failed".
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
    close(channel[1]);
    std::string result;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "child failed";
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
