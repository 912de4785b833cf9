#include "serial/ComNames.h"

#include "serial/NetworkAddress.h"
#include "serial/PortLock.h"
#include "serial/ShownName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// Unix 98 pty slaves use majors 136 to 143 and have no sysfs entry.
bool IsPtyMajor(unsigned int deviceMajor) {
    return deviceMajor >= 136 && deviceMajor <= 143;
}

// /dev/tty, /dev/console and /dev/ptmx (major 5) are terminals by class but
// stand for another device, never for a port of their own.
constexpr unsigned int TTYAUX_MAJOR = 5;

QString SysfsDevice(dev_t device) {
    return QStringLiteral("/sys/dev/char/%1:%2").arg(major(device)).arg(minor(device));
}

// The kernel's own word on a character device: a terminal when sysfs puts it
// in the tty class. /dev/null, /dev/zero and the like are in other classes.
bool IsTerminalClass(dev_t device) {
    const QString subsystem =
        QFileInfo(SysfsDevice(device) + QStringLiteral("/subsystem")).symLinkTarget();
    return QFileInfo(subsystem).fileName() == u"tty";
}

// A serial-core port (/dev/ttyS*) exists whether or not a UART sits behind it;
// its "type" attribute is 0 when none was found.
bool HasHardware(dev_t device) {
    QFile type(SysfsDevice(device) + QStringLiteral("/type"));
    if (!type.open(QIODevice::ReadOnly))
        return true;
    const QByteArray value = type.readAll().trimmed();
    return !value.isEmpty() && value != "0";
}

// A terminal with hardware behind it, or a pty slave: a serial port, whoever
// may use it.
bool IsPortDevice(const QByteArray& native) {
    struct stat info{};
    if (stat(native.constData(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    return IsPtyMajor(major(info.st_rdev)) ||
           (major(info.st_rdev) != TTYAUX_MAJOR && IsTerminalClass(info.st_rdev) &&
            HasHardware(info.st_rdev));
}
} // namespace

QString ComPortDirectory() {
    return QFile::decodeName(DefaultComPortDirectory().c_str());
}

QString ComPortName(int n) {
    return QString::fromStdString(ComLinkName(n));
}

CPortName ClassifyPortName(const QString& text) {
    CPortName name;
    if (text.isEmpty()) {
        name.strReason =
            QCoreApplication::translate("CPortName", "串口名是空的：应为 COM 名、设备路径或 URL。");
        return name;
    }
    // A URL as meant, right or not: a mistyped one is refused with what looks
    // wrong, never taken for a device that is missing.
    if (CNetworkAddress::IsNetworkPortName(text)) {
        if (!CNetworkAddress::Parse(text, &name.strReason))
            return name;
        name.kind = CPortName::Kind::Url;
        name.strName = text;
        return name;
    }
    if (text.front().isSpace() || text.back().isSpace()) {
        name.strReason = QCoreApplication::translate(
                             "CPortName", "串口名“%1”的开头或结尾有空格：请去掉空格后重试。")
                             .arg(ShownName(text));
        return name;
    }
    if (text.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive)) {
        // Read as a number only when it is written as ComPortName writes one,
        // so that no other spelling can stand for a port it does not name.
        bool ok = false;
        const int n = text.mid(3).toInt(&ok);
        if (ok && n >= COM_PORT_FIRST && n <= COM_PORT_LAST &&
            text.compare(ComPortName(n), Qt::CaseInsensitive) == 0) {
            name.kind = CPortName::Kind::Com;
            name.nCom = n;
            name.strName = ComPortName(n);
            return name;
        }
        name.strReason = QCoreApplication::translate(
                             "CPortName", "串口名“%1”无效：以 COM 开头的串口名应为 COM%2～COM%3，"
                                          "数字不带前导零，后面不能再有别的字符。")
                             .arg(ShownName(text))
                             .arg(COM_PORT_FIRST)
                             .arg(COM_PORT_LAST);
        return name;
    }
    // A bare name means a device under /dev, as the serial library takes it.
    name.kind = CPortName::Kind::Device;
    name.strName = text.contains(u'/') ? text : QStringLiteral("/dev/") + text;
    return name;
}

QStringList MisnamedPortLinks() {
    QStringList texts;
    const QDir folder(ComPortDirectory());
    for (const QString& entry : folder.entryList(
             QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!entry.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive))
            continue;
        const CPortName name = ClassifyPortName(entry);
        if (name.IsRefused())
            texts << QCoreApplication::translate("CPortName", "端口目录中的“%1”不会被使用：%2")
                         .arg(entry, name.strReason);
        else if (name.strName != entry)
            texts << QCoreApplication::translate("CPortName",
                                                 "端口目录中的“%1”不会被使用：链接名要写作 %2。")
                         .arg(entry, name.strName);
    }
    return texts;
}

QString ComDevicePath(int n) {
    if (n < COM_PORT_FIRST || n > COM_PORT_LAST)
        return {};
    const QFileInfo link(ComPortDirectory() + u'/' + ComPortName(n));
    if (link.isSymLink()) {
        // A URL target is taken as written: it names a serial server, not a file.
        char written[512];
        const QByteArray native = QFile::encodeName(link.filePath());
        const ssize_t length = readlink(native.constData(), written, sizeof written);
        if (length > 0 && static_cast<std::size_t>(length) < sizeof written) {
            const QString url = QFile::decodeName(QByteArray(written, length));
            if (CNetworkAddress::IsNetworkPortName(url))
                return url;
        }
        const QString target = link.canonicalFilePath();
        return target.isEmpty() ? link.symLinkTarget() : target;
    }
    return QFile::decodeName(DefaultComDevice(n).c_str());
}

bool IsComPortPresent(int n) {
    return ProbeComPort(n).IsPresent();
}

CComPortProbe ProbeComPort(int n, bool holders) {
    CComPortProbe probe;
    probe.strDevice = ComDevicePath(n);
    if (probe.strDevice.isEmpty())
        return probe;
    // A network port is present while its link is there: looking further would
    // mean connecting, and a server may drop its current client for a new one.
    if (CNetworkAddress::IsNetworkPortName(probe.strDevice)) {
        probe.bUsable = CNetworkAddress::Parse(probe.strDevice).has_value();
        return probe;
    }
    const QByteArray native = QFile::encodeName(probe.strDevice);
    probe.bUsable = IsPortDevice(native) && access(native.constData(), R_OK | W_OK) == 0;
    if (probe.bUsable && holders) {
        probe.lock = ReadPortLock(probe.strDevice);
        probe.baseLock = ReadPortLockFile(PortLockBaseNameFilePath(probe.strDevice));
        probe.node = DeviceNodeOf(probe.strDevice);
        // Reading the kernel's lock table stalls for a moment; a lock file's
        // living holder already answers.
        if (!probe.lock.IsHeld() && !probe.baseLock.IsHeld())
            FindKernelLockHolders({&probe.node, 1}, {&probe.nKernelHolder, 1});
    }
    return probe;
}

std::optional<CPortHolder> CComPortProbe::Holder() const {
    if (!bUsable)
        return std::nullopt;
    if (std::optional<CPortHolder> holder = HolderOf(lock, 0))
        return holder;
    return HolderOf(baseLock, nKernelHolder);
}

QStringList ComDevicesDeniedToUser() {
    QStringList devices;
    for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n) {
        const QString path = ComDevicePath(n);
        if (path.isEmpty() || devices.contains(path))
            continue;
        const QByteArray native = QFile::encodeName(path);
        if (IsPortDevice(native) && access(native.constData(), R_OK | W_OK) != 0 &&
            (errno == EACCES || errno == EPERM))
            devices << path;
    }
    return devices;
}

bool IsPseudoTerminalDevice(const QString& path) {
    struct stat info{};
    return stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode) &&
           IsPtyMajor(major(info.st_rdev));
}
