#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The lock file a program leaves in the lock directory while it has a serial
// port open: "LCK.." and the device's path below /dev with "/" turned into
// "_" (LCK..ttyUSB0, LCK..pts_4). QSerialPort writes its own format (the
// process id on the first line); other programs write the process id as ten
// ASCII characters, and some the process id as a binary int of four bytes.
// All three are read here.
//
// The lock directory is writable by every user, so what stands under a lock
// name may be anything: it is read only when it is a regular file (not a
// link), without blocking, and never more than PORT_LOCK_MAX_BYTES of it.
struct CPortLock {
    // What stands under the lock name when it is not a lock file.
    enum class Foreign {
        None,       // absent, or a lock file
        Link,       // a symbolic link, wherever it points
        Fifo,       // a named pipe
        Directory,  // a folder
        Device,     // a character or block device
        Socket,     // a socket
        Unreadable, // a regular file this user may not read
        TooLarge,   // larger than any lock file
        NoPid,      // its first line is no process id
    };

    QString strPath; // where the lock file is looked for; empty if no directory serves
    bool bExists = false;
    long long nPid = 0; // 0 when the file names no process
    bool bOwnerAlive = false;
    Foreign foreign = Foreign::None;
    long long nSize = 0; // of a regular file under the name

    // A lock file that names a living process: that process holds the port.
    bool IsHeld() const { return bExists && foreign == Foreign::None && bOwnerAlive; }
    // A lock file left behind by a process that no longer runs.
    bool IsStale() const { return bExists && foreign == Foreign::None && !bOwnerAlive; }
    // Something that is no lock file stands under the name: it proves no
    // holder, but the serial library must not be let read it (it would block
    // on a FIFO, or read a planted file without end).
    bool IsForeign() const { return bExists && foreign != Foreign::None; }
    // IsHeld as it stands now: the owner read from the file is looked up
    // again, the file is not read again. A holder that has ended since no
    // longer holds the port.
    bool IsHeldNow() const;
};

// The most a lock file holds; a larger file is none.
inline constexpr int PORT_LOCK_MAX_BYTES = 512;

// The lock file QSerialPort uses for this device: in the first lock directory
// of its list that is readable and either holds the file already or may be
// written to.
QString PortLockFilePath(const QString& devicePath);

// The lock directories whose content can decide PortLockFilePath's answer,
// in its search order: every one up to and including the first that is
// readable and writable, which takes every device's file. Missing ones count,
// since they may come.
QStringList PortLockSearchDirectories();

// Reads the device's lock file; opens nothing but that file, and that only
// when it is a regular file.
CPortLock ReadPortLock(const QString& devicePath);

// Reads what stands at a lock file's path, as ReadPortLock does.
CPortLock ReadPortLockFile(const QString& lockPath);

// The process id a lock file's content names: its first line, in decimal,
// perhaps padded with blanks, or a binary int as the whole of a file of its
// size; 0 when it names none.
long long PortLockOwner(const QByteArray& content);

// The operator's text for a port whose open was refused because of a lock:
// who holds it (PortHolderText); for a stale lock, which file it is, that no running program
// owns it and how to remove it; for something that is no lock file, what it
// is and that it must go.
QString PortLockRefusalText(const QString& portLabel, const CPortLock& lock);
