#include "serial/CPortScanner.h"

#include "serial/NetworkAddress.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Entries made, removed, renamed or given other rights, and the directory
// itself going away; a lock directory also reports a lock file written.
constexpr std::uint32_t DIRECTORY_EVENTS =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t LOCK_EVENTS = DIRECTORY_EVENTS | IN_MODIFY | IN_CLOSE_WRITE;
// A port's device node opened or closed: a kernel lock may have come or gone.
constexpr std::uint32_t NODE_EVENTS = IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE;
// What a node watch reports besides: it is gone with its node.
constexpr std::uint32_t NODE_GONE = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

QByteArray LockFileName(const CPortLock& lock) {
    return lock.strPath.isEmpty() ? QByteArray()
                                  : QFile::encodeName(QFileInfo(lock.strPath).fileName());
}

bool IsNamed(const QByteArray& lockName, const char* name) {
    return !lockName.isEmpty() && std::strcmp(lockName.constData(), name) == 0;
}

// Cuts at the last slash: "/dev/pts/3" gives "/dev/pts". A slash at index 0, or none at all, gives
// "/".
QByteArray DirectoryOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}
} // namespace

CPortScanner::~CPortScanner() {
    Close();
}

// Closing the inotify descriptor drops all its watches and unread events at once. The descriptor
// of -1 makes the next Scan probe in full.
void CPortScanner::Close() {
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_watches.clear();
    m_polled.clear();
}

bool CPortScanner::Scan() {
    if (!m_bProbed || m_fd < 0 || ReportedChange() || PolledChange()) {
        ProbeAll();
        return true;
    }
    if (m_bNodeUnwatched || m_nTableRereads > 0 || ++m_nScansSinceTable >= KERNEL_TABLE_SCANS)
        ReadKernelTable();
    unsigned present = 0;
    for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n) {
        const CComPortProbe& probe = m_entries[n].probe;
        if (probe.bUsable && !probe.lock.IsHeldNow() && !probe.baseLock.IsHeldNow() &&
            probe.nKernelHolder == 0)
            present |= 1u << n;
    }
    const bool changed = present != m_present;
    m_present = present;
    return changed;
}

void CPortScanner::ReadKernelTable() {
    ++m_nTableReads;
    m_nScansSinceTable = 0;
    if (m_nTableRereads > 0)
        --m_nTableRereads;
    std::array<CDeviceNode, COM_PORT_LAST + 1> nodes{};
    std::array<long long, COM_PORT_LAST + 1> holders{};
    for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n)
        if (m_entries[n].probe.bUsable)
            nodes[n] = m_entries[n].probe.node;
    FindKernelLockHolders(nodes, holders);
    for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n)
        m_entries[n].probe.nKernelHolder = holders[n];
}

bool CPortScanner::IsPresent(int n) const {
    // The range check comes first, since shifting by a negative or too large n is undefined. With
    // COM3 and COM5 present the mask is 0x28, and 0x28 & (1 << 3) is nonzero.
    return n >= COM_PORT_FIRST && n <= COM_PORT_LAST && (m_present & (1u << n)) != 0;
}

void CPortScanner::ProbeAll() {
    ++m_nProbes;
    m_bProbed = true;
    // The watches come before the probe, so that a change during it shows at
    // the next scan.
    Close();
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    WatchDirectory(QFile::encodeName(ComPortDirectory()), true, false, false);
    for (const QString& directory : PortLockSearchDirectories())
        WatchDirectory(QFile::encodeName(directory), false, true, false);
    for (const char* directory : {"/dev", "/dev/pts"})
        WatchDirectory(directory, false, false, true);

    m_present = 0;
    // Each probe reads the kernel's table itself.
    m_nTableRereads = 0;
    m_nScansSinceTable = 0;
    m_bNodeUnwatched = false;
    for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n) {
        Entry& entry = m_entries[n];
        entry.nodeWd = -1;
        entry.probe = ProbeComPort(n);
        const QByteArray device = QFile::encodeName(entry.probe.strDevice);
        const QByteArray directory = DirectoryOf(device);
        // A network port has no node to watch: its link in the port directory is
        // all that decides.
        const bool network = CNetworkAddress::IsNetworkPortName(entry.probe.strDevice);
        if (m_fd >= 0 && !network && WatchOf(directory) < 0) {
            // A device outside /dev: its directory, and the node itself when
            // that cannot be watched. Probed again so that nothing slips
            // between the probe and the new watch.
            const bool fresh = !IsPolled(directory);
            if (fresh)
                WatchDirectory(directory, false, false, true);
            if (WatchOf(directory) < 0)
                Poll(device);
            if (fresh)
                entry.probe = ProbeComPort(n);
        }
        // The node's own watch tells when a holder may have come or gone;
        // added after the probe, so an opening in between waits for the
        // next KERNEL_TABLE_SCANS at most.
        if (entry.probe.bUsable && !network) {
            entry.nodeWd =
                m_fd >= 0 ? inotify_add_watch(m_fd, device.constData(), NODE_EVENTS) : -1;
            m_bNodeUnwatched = m_bNodeUnwatched || entry.nodeWd < 0;
        }
        entry.deviceName = device.mid(directory.size() + 1);
        entry.deviceWd = WatchOf(directory);
        entry.lockName = LockFileName(entry.probe.lock);
        entry.baseLockName = LockFileName(entry.probe.baseLock);
        if (entry.probe.IsPresent())
            m_present |= 1u << n;
    }
}

void CPortScanner::WatchDirectory(const QByteArray& path, bool port, bool lock, bool device) {
    if (m_fd < 0)
        return;
    // IN_MASK_ADD: a directory reached by two paths keeps both masks.
    const int wd = inotify_add_watch(m_fd, path.constData(),
                                     (lock ? LOCK_EVENTS : DIRECTORY_EVENTS) | IN_MASK_ADD);
    // A directory that does not exist yet ends up here too: it is recorded as absent, and its
    // later appearance counts as a change.
    if (wd < 0)
        Poll(path);
    else
        m_watches.push_back(Watch{path, wd, port, lock, device});
}

void CPortScanner::Poll(const QByteArray& path) {
    if (IsPolled(path))
        return;
    struct stat info{};
    Polled polled{path, stat(path.constData(), &info) == 0, 0, {}, {}};
    if (polled.bExists) {
        polled.inode = info.st_ino;
        polled.modified = info.st_mtim;
        polled.changed = info.st_ctim;
    }
    m_polled.push_back(polled);
}

// Compares path text, so a directory watched under another spelling is not found; watching it
// again yields the same descriptor.
int CPortScanner::WatchOf(const QByteArray& directory) const {
    for (const Watch& watch : m_watches)
        if (watch.path == directory)
            return watch.wd;
    return -1;
}

bool CPortScanner::IsPolled(const QByteArray& path) const {
    for (const Polled& polled : m_polled)
        if (polled.path == path)
            return true;
    return false;
}

bool CPortScanner::ReportedChange() {
    alignas(inotify_event) char buffer[4096];
    bool relevant = false;
    for (;;) {
        const ssize_t got = read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            return relevant || (got < 0 && errno != EAGAIN && errno != EINTR);
        for (ssize_t at = 0; at < got && !relevant;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & NODE_GONE) == 0 && IsNodeWatch(event->wd))
                m_nTableRereads = 2; // this scan and the next
            else
                relevant = (event->mask & IN_Q_OVERFLOW) != 0 ||
                           IsRelevant(event->wd, event->len > 0 ? event->name : nullptr);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        // The probe starts a new queue: what is left in this one is moot.
        if (relevant)
            return true;
    }
}

bool CPortScanner::IsRelevant(int wd, const char* name) const {
    for (const Watch& watch : m_watches) {
        if (watch.wd != wd)
            continue;
        // The directory itself, or anything in the port directory.
        if (!name || watch.bPortDirectory)
            return true;
        for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n) {
            const Entry& entry = m_entries[n];
            if (watch.bLockDirectory &&
                (IsNamed(entry.lockName, name) || IsNamed(entry.baseLockName, name)))
                return true;
            if (watch.bDeviceDirectory && entry.deviceWd == wd &&
                std::strcmp(entry.deviceName.constData(), name) == 0)
                return true;
        }
    }
    return false;
}

bool CPortScanner::IsNodeWatch(int wd) const {
    for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n)
        if (m_entries[n].nodeWd >= 0 && m_entries[n].nodeWd == wd)
            return true;
    return false;
}

bool CPortScanner::PolledChange() const {
    for (const Polled& polled : m_polled) {
        struct stat info{};
        const bool exists = stat(polled.path.constData(), &info) == 0;
        if (exists != polled.bExists ||
            (exists && (info.st_ino != polled.inode || !SameTime(info.st_mtim, polled.modified) ||
                        !SameTime(info.st_ctim, polled.changed))))
            return true;
    }
    return false;
}
