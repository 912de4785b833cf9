#pragma once

#include <QString>

// The operator's words for the system errors that opening a serial port or
// writing a file can meet (EACCES, EBUSY, EIO, ENOENT, ENODEV, ENXIO, EPERM;
// EFBIG, ENOSPC, EDQUOT, EROFS; EMFILE with the process's limit, ENFILE), in the tool's
// language, with the system's own text after them in parentheses for
// whoever reads a log: "输入/输出错误：设备没有响应（Input/output error）".
// Any other error is given in the system's text alone.
QString SystemErrorText(int error);

// The same for an error known only by the system's text of it, as
// QSerialPort reports it.
QString SystemErrorText(const QString& systemText);
