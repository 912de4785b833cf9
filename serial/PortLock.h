#pragma once

#include <QString>
#include <QStringList>

// The lock file a program leaves in the lock directory while it has a serial
// port open: "LCK.." and the device's path below /dev with "/" turned into
// "_" (LCK..ttyUSB0, LCK..pts_4). QSerialPort writes its own format (the
// process id on the first line); other programs write the process id as ten
// ASCII characters. Both are read here.
struct CPortLock {
    QString strPath; // where the lock file is looked for; empty if no directory serves
    bool bExists = false;
    long long nPid = 0; // 0 when the file names no process
    bool bOwnerAlive = false;

    // A lock file that names a living process: that process holds the port.
    bool IsHeld() const { return bExists && bOwnerAlive; }
    // A lock file left behind by a process that no longer runs.
    bool IsStale() const { return bExists && !bOwnerAlive; }
    // IsHeld as it stands now: the owner read from the file is looked up
    // again, the file is not read again. A holder that has ended since no
    // longer holds the port.
    bool IsHeldNow() const;
};

// The lock file QSerialPort uses for this device: in the first lock directory
// of its list that is readable and either holds the file already or may be
// written to.
QString PortLockFilePath(const QString& devicePath);

// The lock directories whose content can decide PortLockFilePath's answer,
// in its search order: every one up to and including the first that is
// readable and writable, which takes every device's file. Missing ones count,
// since they may come.
QStringList PortLockSearchDirectories();

// Reads the device's lock file; opens nothing but that file.
CPortLock ReadPortLock(const QString& devicePath);

// The operator's text for a port whose open was refused because of a lock:
// who holds it, or, for a stale lock, which file it is, that no running
// program owns it and how to remove it.
QString PortLockRefusalText(const QString& portLabel, const CPortLock& lock);
