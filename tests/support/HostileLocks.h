#pragma once

// What another user can leave under a port's lock name in the lock folder,
// which every user may write: every kind of thing that is no lock file, with
// the words the refusal uses for it. Tests plant them under the lock name of
// a pseudo-terminal of their own, which no other program uses.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

struct HostileLock {
    const char* what;
    // The kind in the refusal, in Chinese and in English.
    const char* chinese;
    const char* english;
    // Unreadable only to a user without root's rights: a root test runs it as nobody.
    bool unreadable = false;
    // Makes it at path; scratch is a folder of the test's own for link targets.
    std::function<bool(const QByteArray& path, const QByteArray& scratch)> plant;
};

inline constexpr long long HOSTILE_LOCK_HUGE_BYTES = 1LL << 30;

inline const std::vector<HostileLock>& HostileLocks() {
    static const std::vector<HostileLock> kinds = {
        {"a FIFO", "FIFO", "a FIFO", false,
         [](const QByteArray& path, const QByteArray&) {
             return ::mkfifo(path.constData(), 0666) == 0;
         }},
        {"a link to a FIFO", "符号链接", "a symbolic link", false,
         [](const QByteArray& path, const QByteArray& scratch) {
             const QByteArray fifo = scratch + "/fifo";
             ::unlink(fifo.constData());
             return ::mkfifo(fifo.constData(), 0666) == 0 &&
                    ::symlink(fifo.constData(), path.constData()) == 0;
         }},
        {"a link to /dev/zero", "符号链接", "a symbolic link", false,
         [](const QByteArray& path, const QByteArray&) {
             return ::symlink("/dev/zero", path.constData()) == 0;
         }},
        {"a huge sparse file", "1073741824 字节的文件，比任何锁文件都大",
         "a file of 1073741824 bytes, larger than any lock file", false,
         [](const QByteArray& path, const QByteArray&) {
             const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
             const bool made = fd >= 0 && ::ftruncate(fd, HOSTILE_LOCK_HUGE_BYTES) == 0;
             if (fd >= 0)
                 ::close(fd);
             return made;
         }},
        {"a folder", "文件夹", "a folder", false,
         [](const QByteArray& path, const QByteArray&) {
             return ::mkdir(path.constData(), 0755) == 0;
         }},
        {"an unreadable file", "当前用户无权读取的文件", "a file this user may not read", true,
         [](const QByteArray& path, const QByteArray&) {
             QFile file(QFile::decodeName(path));
             return file.open(QIODevice::WriteOnly) &&
                    file.write(QByteArray::number(::getpid()) + "\n") > 0 &&
                    ::chmod(path.constData(), 0) == 0;
         }},
        {"garbage", "内容不是进程号", "its content names no process", false,
         [](const QByteArray& path, const QByteArray&) {
             QFile file(QFile::decodeName(path));
             return file.open(QIODevice::WriteOnly) &&
                    file.write(QByteArray("\x7f"
                                          "ELF\x02\x01\x01\0garbage",
                                          16)) == 16;
         }},
    };
    return kinds;
}

// Removes whatever stands at path when it goes out of scope.
class CHostileLockRemover {
public:
    explicit CHostileLockRemover(QByteArray path) : m_path(std::move(path)) { Remove(); }
    ~CHostileLockRemover() { Remove(); }
    CHostileLockRemover(const CHostileLockRemover&) = delete;
    CHostileLockRemover& operator=(const CHostileLockRemover&) = delete;

private:
    void Remove() {
        if (::unlink(m_path.constData()) != 0)
            ::rmdir(m_path.constData());
    }
    QByteArray m_path;
};

// Ends the test program if the scope takes longer than ms: a call that blocks
// for ever must fail the test, not hang it (and a read that never ends must
// not fill the memory meanwhile).
class CHangWatch {
public:
    CHangWatch(int ms, std::string what)
        : m_what(std::move(what)), m_thread([this, ms] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::milliseconds(ms),
                                   [this] { return m_bDone; })) {
                  std::fprintf(stderr, "blocked for more than %d ms: %s\n", ms, m_what.c_str());
                  std::_Exit(1);
              }
          }) {}
    ~CHangWatch() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bDone = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_bDone = false;
    std::thread m_thread;
};
