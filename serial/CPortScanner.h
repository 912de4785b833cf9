#pragma once

#include "serial/ComNames.h"
#include "serial/PortList.h"

#include <QByteArray>
#include <array>
#include <ctime>
#include <sys/types.h>
#include <vector>

// The memory of the port rescan that runs once a second while the port is
// closed. A scan probes every COM name again (ProbeComPort) only when
// something the answer rests on may have changed: an entry of the port
// directory, a device node of a COM name made, removed or given another mode
// or owner, the lock file of one in a lock directory that can matter, or one
// of those directories
// itself, as inotify reports them (a directory that cannot be watched, a
// missing one among them, is looked at with stat instead). Otherwise a scan
// only asks again whether the process each lock file named still runs, so
// that the lock of a holder that was killed frees its port at once: it
// allocates nothing and reads no other file. Kernel locks (flock and record
// locks) leave no trace on disk, and reading the kernel's lock table stalls
// the reader for a moment (the kernel waits for every processor), so the
// table is read at the scan after a port's device was opened or closed (and
// the next one), as each port's node watch reports it, and at least every
// KERNEL_TABLE_SCANS scans for a lock taken on a descriptor opened earlier;
// a port whose node cannot be watched has the table read at every scan.
// Without inotify every scan probes.
class CPortScanner {
public:
    CPortScanner() = default;
    ~CPortScanner();
    CPortScanner(const CPortScanner&) = delete;
    CPortScanner& operator=(const CPortScanner&) = delete;

    // Brings the memory up to date; true when the list may have to change
    // (always at the first scan and after every probe).
    bool Scan();
    // COMn as the last scan found it; false outside COM1..COM16.
    bool IsPresent(int n) const;
    PortProbe Probe() const {
        return [this](int n) { return IsPresent(n); };
    }
    // How many scans probed every name again, for the tests.
    int ProbeCount() const { return m_nProbes; }
    // How many quiet scans read the kernel's lock table, for the tests.
    int KernelTableReads() const { return m_nTableReads; }
    static constexpr int KERNEL_TABLE_SCANS = 30;

private:
    struct Watch {
        QByteArray path;
        int wd;
        bool bPortDirectory;
        bool bLockDirectory;
        bool bDeviceDirectory;
    };
    // What stat tells of a path that no watch covers.
    struct Polled {
        QByteArray path;
        bool bExists;
        ino_t inode;
        timespec modified;
        timespec changed;
    };
    struct Entry {
        CComPortProbe probe;
        QByteArray deviceName;   // the device's file name in its directory
        int deviceWd = -1;       // the watch of that directory
        QByteArray lockName;     // its lock file's name; empty when no lock is read
        QByteArray baseLockName; // the lock under the device's base name, if any
        int nodeWd = -1;         // the watch of the device node's opening and closing
    };

    void ProbeAll();
    void WatchDirectory(const QByteArray& path, bool port, bool lock, bool device);
    void Poll(const QByteArray& path);
    int WatchOf(const QByteArray& directory) const;
    bool IsPolled(const QByteArray& path) const;
    bool ReportedChange();
    bool IsRelevant(int wd, const char* name) const;
    bool IsNodeWatch(int wd) const;
    void ReadKernelTable();
    bool PolledChange() const;
    void Close();

    int m_fd = -1;
    bool m_bProbed = false;
    int m_nProbes = 0;
    unsigned m_present = 0;
    int m_nTableReads = 0;
    int m_nTableRereads = 0;       // scans still to read the table after a node event
    int m_nScansSinceTable = 0;    // quiet scans since the table was last read
    bool m_bNodeUnwatched = false; // a usable port's node has no watch
    // One a path; a directory reached by two paths has two with one wd.
    std::vector<Watch> m_watches;
    std::vector<Polled> m_polled;
    std::array<Entry, COM_PORT_LAST + 1> m_entries;
};
