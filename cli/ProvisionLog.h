#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <set>

// The addresses of one provision run, --first to --last: handed out lowest
// first and each once. One that a run handed out (or the log it continues
// holds) is never given again, unless no sensor took it (a write that the
// sensor never heard), which gives it back for the next sensor.
class CAddressPool {
public:
    CAddressPool(int first, int last);

    // Handed out by this run or held in its log, whether or not in the range.
    bool IsHandedOut(int address) const { return m_used.count(address) != 0; }
    // The lowest free address, now handed out; nothing when none is left.
    std::optional<int> Take();
    // An address no sensor took goes to the next one.
    void GiveBack(int address) { m_used.erase(address); }
    // An address a sensor already holds, or may hold, by the run the log continues.
    void MarkUsed(int address) {
        m_used.insert(address);
        m_fromLog.insert(address);
    }
    // Handed out by the run the log continues rather than by this one.
    bool IsFromLog(int address) const { return m_fromLog.count(address) != 0; }
    // The lowest free address; -1 when none is left.
    int NextFree() const;
    // How many addresses the range has, and how many of them are no longer free.
    int Size() const { return m_nLast - m_nFirst + 1; }
    int Done() const;

private:
    int m_nFirst;
    int m_nLast;
    std::set<int> m_used;
    std::set<int> m_fromLog;
};

// The result column of a row that has not ended: written before the
// write-address it records went out, and completed by the row that ends the
// sensor (the same time and port); and of a row a crash cut short. Both are
// the same in every language, as the log is read by programs.
inline constexpr char LOG_RESULT_PENDING[] = "pending";
inline constexpr char LOG_RESULT_CUT_OFF[] = "cut-off";

// An address a sensor may hold although its row never ended: its write went
// out, and then the run was killed or the machine went down.
struct CUnfinishedWrite {
    int address = -1; // -1: the row was cut off before its address
    QString port;
    QString time;
};

// One sensor as the log keeps it. An address of -1 is an empty column.
struct CProvisionRow {
    QString time;
    QString port;
    int oldAddress = -1;
    int newAddress = -1; // the address the sensor holds by this run, given or used up
    QString settings;
    QString result;
};

// Why a log cannot be used, and the exit code that goes with it.
struct CLogError {
    int exitCode;
    QString text;
};

// The CSV log of provision: a header line, then rows appended and flushed to
// the disk one by one, so that a crash or a pulled cable loses nothing
// written before. Each sensor that is given an address has a pending row
// before its write-address goes out and a row when it ends; a pending row
// that no row ends names an address that a sensor may hold. A run holds the
// file locked, so that two runs on one log never hand out one address twice.
class CProvisionLog {
public:
    CProvisionLog() = default;
    ~CProvisionLog();
    CProvisionLog(const CProvisionLog&) = delete;
    CProvisionLog& operator=(const CProvisionLog&) = delete;

    // Opens path, creating it with its header when it does not exist or is
    // empty, and reads the rows it holds. Throws CLogError.
    void Open(const QString& path);
    bool IsOpen() const { return m_hFile >= 0; }
    const QString& Path() const { return m_strPath; }
    // The sensors already in the log when it was opened, and the addresses
    // they hold or may hold (those of unfinished rows too).
    int RowsRead() const { return m_nRowsRead; }
    const QList<int>& AddressesRead() const { return m_addressesRead; }
    // The rows that never ended: their sensors are to be checked.
    const QList<CUnfinishedWrite>& Unfinished() const { return m_unfinished; }

    // Appends one row and flushes it to the disk; false when it could not be
    // written, with the reason in Error().
    bool Append(const CProvisionRow& row);
    const QString& Error() const { return m_strError; }

    static const char* Header();

private:
    void Read(const QByteArray& contents);
    void ReadCutOff(const QStringList& record);
    bool WriteAll(const QByteArray& bytes);
    static QByteArray Line(const CProvisionRow& row);

    int m_hFile = -1;
    QString m_strPath;
    int m_nRowsRead = 0;
    QList<int> m_addressesRead;
    QList<CUnfinishedWrite> m_unfinished;
    std::optional<CProvisionRow> m_cutOff; // the last row as a crash left it, to be mended
    qsizetype m_nCutOffAt = 0;             // where it begins
    bool m_bNeedsNewline = false;          // the last line read had no end
    QString m_strError;
};

// A CSV record (RFC 4180): fields with a comma, a quote or a line break are
// quoted, quotes doubled. Without the line end.
QByteArray CsvRecord(const QStringList& fields);
// Splits CSV text into records; quoted fields may hold line breaks.
QList<QStringList> CsvRecords(const QByteArray& text);
