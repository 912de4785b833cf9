// The lock-file reader over any content a lock file may hold: a file of lock
// size is read whole and names the process its first line gives, or is told
// as naming none; a larger one is never read. Either way the refusal text
// names the file.
#include "FuzzCheck.h"
#include "serial/PortLock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir folder;
    FUZZ_CHECK(folder.isValid());
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = folder.filePath(QStringLiteral("LCK..fuzz"));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(content) == content.size());
    file.close();

    const CPortLock lock = ReadPortLockFile(path);
    FUZZ_CHECK(lock.bExists && lock.strPath == path);
    FUZZ_CHECK(lock.nSize == static_cast<long long>(size));
    if (size > PORT_LOCK_MAX_BYTES) {
        FUZZ_CHECK(lock.foreign == CPortLock::Foreign::TooLarge && lock.nPid == 0);
    } else {
        FUZZ_CHECK(lock.nPid == PortLockOwner(content) && lock.nPid >= 0);
        FUZZ_CHECK((lock.foreign == CPortLock::Foreign::NoPid) == (lock.nPid == 0));
        FUZZ_CHECK(lock.foreign == CPortLock::Foreign::NoPid ||
                   lock.foreign == CPortLock::Foreign::None);
    }
    FUZZ_CHECK(lock.IsHeld() + lock.IsStale() + lock.IsForeign() == 1);
    FUZZ_CHECK(PortLockRefusalText(QStringLiteral("COM3"), lock).contains(QStringLiteral("COM3")));
    if (!lock.IsHeld() || lock.nPid > 0)
        FUZZ_CHECK(lock.IsHeld() ||
                   PortLockRefusalText(QStringLiteral("COM3"), lock).contains(path));
    return 0;
}
