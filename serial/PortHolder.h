#pragma once

#include "serial/PortLock.h"

#include <QString>
#include <optional>
#include <span>
#include <sys/types.h>

// Who holds a serial device now. Programs hold a port in two ways, and either
// one is respected: a lock file naming a living process (in any of the
// formats in use), or a kernel lock on the device node, which is how picocom
// and others that write no lock file hold it (flock; record locks count too).
// Neither is ever overridden, for root as for anyone.

// A device node as the kernel's lock table names it: the file system it lies
// on and its inode.
struct CDeviceNode {
    dev_t fileSystem = 0;
    ino_t inode = 0;
    bool bKnown = false;
};

// The node behind a device path (links followed); unknown when it is not there.
CDeviceNode DeviceNodeOf(const QString& devicePath);

// For each node, the process that holds a kernel lock on it: its id, -1 when
// the table names no process for the lock (an open-file-description lock),
// 0 when none holds one. Reads /proc/locks without allocating, so that the
// window's rescan may ask every second. False when the table is unreadable;
// holders are then all 0.
bool FindKernelLockHolders(std::span<const CDeviceNode> nodes, std::span<long long> holders);

struct CPortHolder {
    long long nPid = 0;      // -1 when the holder is not known by its id
    QString strName;         // the program's name (/proc/PID/comm), empty when unreadable
    QString strLockPath;     // the lock file naming it; empty for a kernel lock
    bool bExclusive = false; // held by the terminal's exclusive mode, holder unknown
};

// Whether another program has the terminal open in exclusive mode (TIOCEXCL,
// as screen and the serial library set it), which root passes unasked. Asked
// of an open of its own, so only where the device is about to be opened
// anyway, never while probing; that open is kept while this lives, so that
// the line's modem signals do not drop between it and the real open.
class CExclusiveCheck {
public:
    explicit CExclusiveCheck(const QString& devicePath);
    ~CExclusiveCheck();
    CExclusiveCheck(const CExclusiveCheck&) = delete;
    CExclusiveCheck& operator=(const CExclusiveCheck&) = delete;

    bool IsHeld() const { return m_bHeld; }
    // Whether any kernel lock lies on the device, asked of this open itself;
    // none where it cannot tell (the device could not be opened).
    std::optional<bool> IsKernelLocked() const;

private:
    int m_fd = -1;
    bool m_bHeld = false;
};

// The holder that a lock file read earlier and a kernel lock's holder (as
// FindKernelLockHolders tells it) name: the lock file's living process first.
std::optional<CPortHolder> HolderOf(const CPortLock& lock, long long kernelHolder);

// The living process a lock file names: the lock already read by
// ReadPortLock, else the lock under the base name (PortLockBaseNameFilePath).
// A lock file whose process is gone, or that is no lock file at all, proves
// no holder.
std::optional<CPortHolder> FindLockFileHolder(const QString& devicePath, const CPortLock& lock);

// The holder of a kernel lock on the device. Reading the kernel's lock table
// stalls for a moment, so where the device is open for the exclusive-mode
// check the open is asked first and the table read only to name a holder.
std::optional<CPortHolder> FindKernelLockHolder(const QString& devicePath,
                                                const CExclusiveCheck* opened = nullptr);

// The process that holds the device now, if any: a lock file's living
// process first (FindLockFileHolder), then the holder of a kernel lock.
std::optional<CPortHolder> FindPortHolder(const QString& devicePath, const CPortLock& lock);
// The same, reading the lock file itself.
std::optional<CPortHolder> FindPortHolder(const QString& devicePath);

// The name a running process gave itself (/proc/PID/comm); empty when it is
// gone or not readable.
QString ProcessName(long long pid);

// The operator's text for a port a program holds: that it is in use, by which
// process and program where known, and how it holds it.
QString PortHolderText(const QString& portLabel, const CPortHolder& holder);
