#include "serial/ComNames.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// Every /dev/ttyS node exists whether or not a UART sits behind it; the
// kernel reports the UART type in sysfs, 0 meaning none found.
bool HasUart(const QString& devicePath) {
    static const QRegularExpression uartName(QStringLiteral("^ttyS[0-9]+$"));
    const QString name = QFileInfo(devicePath).fileName();
    if (!uartName.match(name).hasMatch())
        return true;
    QFile type(QStringLiteral("/sys/class/tty/%1/type").arg(name));
    if (!type.open(QIODevice::ReadOnly))
        return false;
    const QByteArray value = type.readAll().trimmed();
    return !value.isEmpty() && value != "0";
}
} // namespace

QString ComPortDirectory() {
    return QFile::decodeName(DefaultComPortDirectory().c_str());
}

QString ComPortName(int n) {
    return QString::fromStdString(ComLinkName(n));
}

QString ComDevicePath(int n) {
    if (n < COM_PORT_FIRST || n > COM_PORT_LAST)
        return {};
    const QFileInfo link(ComPortDirectory() + u'/' + ComPortName(n));
    if (link.isSymLink()) {
        const QString target = link.canonicalFilePath();
        return target.isEmpty() ? link.symLinkTarget() : target;
    }
    return QFile::decodeName(DefaultComDevice(n).c_str());
}

bool IsComPortPresent(int n) {
    const QString path = ComDevicePath(n);
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (stat(native.constData(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    return HasUart(path) && access(native.constData(), R_OK | W_OK) == 0;
}

bool IsPseudoTerminalDevice(const QString& path) {
    // UNIX98 pty slaves use majors 136 to 143.
    struct stat info {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode) &&
           major(info.st_rdev) >= 136 && major(info.st_rdev) <= 143;
}
