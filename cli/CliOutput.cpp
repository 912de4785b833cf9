/*
 * Sends results to descriptor 1 and notices to standard error, as text or as compact JSON lines. A
 * QTextStream gathers the text, and its flush ends in writeData, which keeps the first errno in
 * the one shared device. CheckResultsWritten reads that error after the last result and works it
 * into the exit code.
 */
#include "cli/CliOutput.h"

#include "cli/CliOptions.h"

#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

CResultOutput::CResultOutput() {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 CResultOutput::readData(char*, qint64) {
    return -1;
}

qint64 CResultOutput::writeData(const char* data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        // One write may take only part of the data, so the loop goes on from done.
        const ssize_t n =
            ::write(STDOUT_FILENO, data + done, static_cast<std::size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno; EIO stands in, since 0 in m_nError means success.
            if (m_nError == 0)
                m_nError = n < 0 ? errno : EIO;
            return -1;
        }
        done += n;
    }
    return done;
}

CResultOutput& ResultOutput() {
    static CResultOutput output;
    return output;
}

int CheckResultsWritten(QTextStream& out, int exitCode) {
    // Text still in the stream has not failed yet, so flush before asking for the error.
    out.flush();
    const int error = ResultOutput().Error();
    if (error == 0)
        return exitCode;
    if (error != EPIPE) {
        QTextStream err(stderr);
        err << CCli::tr("qln72t：%1").arg(CCli::tr("无法写出结果：%1").arg(qt_error_string(error)))
            << Qt::endl;
    }
    // The higher code wins: 1 becomes 4, but 130 stays 130.
    return std::max(exitCode, EXIT_NOT_WRITTEN);
}

void KeepStandardDescriptors() {
    // open takes the lowest free number, so going upwards fills exactly the closed fd.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // Opened read-only, a write to it fails with EBADF, as to a closed one.
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDONLY);
    }
}

void PrintJsonLine(QTextStream& out, const QJsonObject& object) {
    QJsonObject versioned = object;
    versioned[QStringLiteral("v")] = JSON_FORMAT_VERSION;
    out << QString::fromUtf8(QJsonDocument(versioned).toJson(QJsonDocument::Compact)) << Qt::endl;
}

void PrintNotice(QTextStream& err, bool json, const QString& port, const QString& label,
                 const QString& text) {
    if (json) {
        QJsonObject notice{{QStringLiteral("kind"), QStringLiteral("notice")},
                           {QStringLiteral("text"), text}};
        if (!port.isEmpty())
            notice[QStringLiteral("port")] = port;
        PrintJsonLine(err, notice);
        return;
    }
    if (!label.isEmpty())
        err << label << CCli::tr("：");
    err << text << Qt::endl;
}

QString TimeStamp(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    // The sign is added separately: -1800 s gives 30 minutes, hence -00:30, where 0 hours alone
    // would lose the minus.
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QChar(u'0'))
               .arg(minutes % 60, 2, 10, QChar(u'0'));
}
