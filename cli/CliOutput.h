#pragma once

#include <QDateTime>
#include <QIODevice>
#include <QJsonObject>
#include <QTextStream>

// Standard output for results, written straight to file descriptor 1 at
// each flush. The first write that fails is kept, so that the run can say
// that its results were lost rather than end as if they had been read.
class CResultOutput : public QIODevice {
public:
    CResultOutput();

    // The errno of the first write that failed; 0 while every write succeeded.
    int Error() const { return m_nError; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    int m_nError = 0;
};

// The process's one standard output for results.
CResultOutput& ResultOutput();

// After the last result: flushes out (a stream on ResultOutput()) and returns
// exitCode, or EXIT_NOT_WRITTEN when a result could not be written, told on
// standard error unless the reader of a pipe has gone (qln72t monitor | head).
int CheckResultsWritten(QTextStream& out, int exitCode);

// Gives each of the standard descriptors that is closed a stand-in that
// refuses writes, before anything else can open a file: a port opened later
// must never become standard output and receive the results.
void KeepStandardDescriptors();

// The version of the --json objects (docs/qln72t-json.schema.json): fields are
// only added within a version; a field renamed, dropped or given another
// meaning raises it.
inline constexpr int JSON_FORMAT_VERSION = 1;

// Writes one result as a line of compact JSON, with the format's version "v".
void PrintJsonLine(QTextStream& out, const QJsonObject& object);

// A notice on standard error, aside from the results: "label：text" (no label
// when empty), or with --json a notice object naming the port (if any).
void PrintNotice(QTextStream& err, bool json, const QString& port, const QString& label,
                 const QString& text);

// Local time to the millisecond with its offset from UTC (ISO 8601):
// 2024-05-01T14:03:07.250+02:00.
QString TimeStamp(const QDateTime& time);
