/*
 * Puts a system error into the operator's words. Both overloads search the same table, one by
 * error number and the other by the system's text, and pass a match to Described, which translates
 * the words.
 */
#include "serial/SystemErrors.h"

#include <QCoreApplication>
#include <cerrno>
#include <sys/resource.h>

namespace {
struct KnownError {
    int code;
    const char* text;
};

// QT_TRANSLATE_NOOP only marks a text for extraction; Described looks up its translation on each
// call.
constexpr KnownError kKnownErrors[] = {
    {EACCES, QT_TRANSLATE_NOOP("CSystemError", "没有访问权限")},
    {EBUSY, QT_TRANSLATE_NOOP("CSystemError", "设备正忙，已被其他程序占用")},
    {EIO, QT_TRANSLATE_NOOP("CSystemError", "输入/输出错误：设备没有响应，或已断开")},
    {ENOENT, QT_TRANSLATE_NOOP("CSystemError", "设备文件不存在")},
    {ENODEV, QT_TRANSLATE_NOOP("CSystemError", "没有这个设备：驱动程序找不到它")},
    {ENXIO, QT_TRANSLATE_NOOP("CSystemError", "设备没有连接：它后面没有硬件")},
    {EPERM, QT_TRANSLATE_NOOP("CSystemError", "不允许这样操作")},
    {EFBIG, QT_TRANSLATE_NOOP("CSystemError", "文件太大，超出了允许的大小")},
    {ENOSPC, QT_TRANSLATE_NOOP("CSystemError", "磁盘已满，没有剩余空间")},
    {EDQUOT, QT_TRANSLATE_NOOP("CSystemError", "超出了这个用户的磁盘配额")},
    {EROFS, QT_TRANSLATE_NOOP("CSystemError", "文件系统是只读的")},
    {EMFILE, QT_TRANSLATE_NOOP("CSystemError",
                               "打开的文件太多：已到本进程可同时打开的文件数上限 %1（ulimit -n）")},
    {ENFILE, QT_TRANSLATE_NOOP("CSystemError", "整个系统打开的文件太多")},
};

QString Described(const KnownError& known, const QString& systemText) {
    QString words = QCoreApplication::translate("CSystemError", known.text);
    // The EMFILE text has a %1 of its own, which must be filled before the words go into the outer
    // pattern; it takes the soft limit.
    if (known.code == EMFILE) {
        rlimit limit{};
        words = words.arg(::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? QString::number(limit.rlim_cur)
                                                                  : QStringLiteral("?"));
    }
    return QCoreApplication::translate("CSystemError", "%1（%2）").arg(words, systemText);
}
} // namespace

QString SystemErrorText(int error) {
    const QString systemText = qt_error_string(error);
    for (const KnownError& known : kKnownErrors)
        if (known.code == error)
            return Described(known, systemText);
    return systemText;
}

QString SystemErrorText(const QString& systemText) {
    // Each code is turned into text at the time of the call and compared exactly, so a match needs
    // a text made in the same locale.
    for (const KnownError& known : kKnownErrors)
        if (qt_error_string(known.code) == systemText)
            return Described(known, systemText);
    return systemText;
}
