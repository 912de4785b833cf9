/*
 * Hands out sensor addresses and keeps the CSV log that lets a later run continue. Open locks the
 * file, reads it whole, has Read check the records and gather addresses and unfinished writes,
 * then writes a header or mends a cut-off last row; Append adds rows after that. What is written
 * goes through WriteAll, which reports success only once the data is flushed. The pool and the log
 * do not know each other, so addresses read from the log have to be marked used before new ones
 * are taken.
 */
#include "cli/ProvisionLog.h"

#include "cli/CliOptions.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CAddressPool::CAddressPool(int first, int last) : m_nFirst(first), m_nLast(last) {}

std::optional<int> CAddressPool::Take() {
    const int address = NextFree();
    if (address < 0)
        return std::nullopt;
    m_used.insert(address);
    return address;
}

int CAddressPool::NextFree() const {
    // From 1 to 3 with 1 and 3 used, this gives 2. The search starts at the bottom each time, so
    // an address given back is found again before any higher one.
    for (int address = m_nFirst; address <= m_nLast; ++address) {
        if (m_used.count(address) == 0)
            return address;
    }
    return -1;
}

int CAddressPool::Done() const {
    // Counts only what lies in the range, since a continued log may hold addresses outside it.
    return static_cast<int>(std::count_if(m_used.begin(), m_used.end(), [this](int address) {
        return address >= m_nFirst && address <= m_nLast;
    }));
}

QByteArray CsvRecord(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields) {
        static const QRegularExpression special(QStringLiteral("[,\"\r\n]"));
        if (field.contains(special))
            quoted << u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            quoted << field;
    }
    return quoted.join(u',').toUtf8();
}

QList<QStringList> CsvRecords(const QByteArray& text) {
    const QString all = QString::fromUtf8(text);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool any = false; // the record has begun
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (quoted) {
            // Inside quotes a doubled quote is one character and a single one closes the field, so
            // "b""c" reads as b"c; commas and line breaks are plain text until then.
            if (c == u'"' && i + 1 < all.size() && all[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            record << field;
            field.clear();
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
                ++i;
            if (any || !field.isEmpty()) {
                record << field;
                records << record;
            }
            record.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // Text without a final line end, or cut inside a quoted field, still yields its last record;
    // Read relies on that to see a row cut short.
    if (any || !field.isEmpty()) {
        record << field;
        records << record;
    }
    return records;
}

const char* CProvisionLog::Header() {
    return "time,port,old_address,new_address,settings,result";
}

CProvisionLog::~CProvisionLog() {
    if (m_hFile >= 0)
        ::close(m_hFile); // the lock goes with it
}

void CProvisionLog::Open(const QString& path) {
    m_strPath = path;
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that a FIFO or a device given by mistake cannot hang the open.
    const int fd =
        ::open(name.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0 && errno == EISDIR)
        throw CLogError{EXIT_USAGE, CCli::tr("记录文件 %1 不是普通文件。").arg(path)};
    if (fd < 0)
        throw CLogError{EXIT_NOT_WRITTEN,
                        CCli::tr("无法打开记录文件 %1：%2").arg(path, qt_error_string(errno))};
    struct stat info{};
    // Asked of the open descriptor, not the path, so that the file checked is the one read and
    // written later.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw CLogError{EXIT_USAGE, CCli::tr("记录文件 %1 不是普通文件。").arg(path)};
    }
    // Does not wait: a second run on the same log is refused at once. The error is saved before
    // close, which may change errno.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            throw CLogError{EXIT_NOT_WRITTEN,
                            CCli::tr("记录文件 %1 正被另一个 provision 使用。").arg(path)};
        throw CLogError{EXIT_NOT_WRITTEN,
                        CCli::tr("无法锁定记录文件 %1：%2").arg(path, qt_error_string(error))};
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QByteArray contents;
    char buffer[65536];
    ssize_t n = 0;
    // The number of bytes read so far is also the next offset to read from.
    while ((n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(contents.size()))) > 0)
        contents.append(buffer, n);
    if (n < 0) {
        const int error = errno;
        ::close(fd);
        throw CLogError{EXIT_NOT_WRITTEN,
                        CCli::tr("无法读取记录文件 %1：%2").arg(path, qt_error_string(error))};
    }
    try {
        Read(contents);
    } catch (const CLogError&) {
        ::close(fd);
        throw;
    }
    // The object takes over the descriptor only once the contents are accepted; until then each
    // failure has to close it itself. WriteAll needs it set.
    m_hFile = fd;
    bool written = true;
    if (contents.isEmpty()) {
        written = WriteAll(QByteArray(Header()) + '\n');
    } else if (m_cutOff) {
        // The cut-off row is written again whole and marked, so that the log
        // stays one that the next run reads; what it held is kept.
        if (ftruncate(fd, static_cast<off_t>(m_nCutOffAt)) != 0) {
            m_strError = CCli::tr("无法写入记录文件 %1：%2").arg(m_strPath, qt_error_string(errno));
            written = false;
        } else {
            written = WriteAll(Line(*m_cutOff));
        }
    }
    if (!written) {
        ::close(fd);
        m_hFile = -1;
        throw CLogError{EXIT_NOT_WRITTEN, m_strError};
    }
}

namespace {
// Where the last record of CSV text begins: after its last line end that no
// quoted field holds.
qsizetype LastRecordStart(const QByteArray& contents) {
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < contents.size(); ++i) {
        if (contents[i] == '"')
            quoted = !quoted; // a doubled quote turns it twice
        else if (contents[i] == '\n' && !quoted)
            start = i + 1;
    }
    return start;
}

// An address column as the log writes it: empty, or 0 to 255.
std::optional<int> AddressColumn(const QString& text) {
    // At most three digits keep toInt from overflowing; the second test turns away 256 to 999.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,3}$"));
    if (!number.match(text).hasMatch() || text.toInt() > 255)
        return std::nullopt;
    return text.toInt();
}
} // namespace

void CProvisionLog::Read(const QByteArray& contents) {
    if (contents.isEmpty())
        return;
    const QList<QStringList> records = CsvRecords(contents);
    const auto refuse = [&](const QString& why) {
        throw CLogError{EXIT_USAGE,
                        CCli::tr("记录文件 %1 不是 provision 的记录：%2").arg(m_strPath, why)};
    };
    if (records.isEmpty() || records[0].join(u',') != QLatin1String(Header()))
        refuse(CCli::tr("第一行应为“%1”").arg(QLatin1String(Header())));
    // A last line without its end is where a crash cut the log short.
    const bool cutShort = !contents.endsWith('\n');
    // Pending rows not yet ended, by time and port.
    QMap<QPair<QString, QString>, CUnfinishedWrite> pending;
    QList<QPair<QString, QString>> pendingOrder;
    int completed = 0;
    for (qsizetype i = 1; i < records.size(); ++i) {
        const QStringList& record = records[i];
        const QString where = CCli::tr("第 %1 条记录").arg(i);
        // Only the last record of a text with no final line end may be short; a short one
        // elsewhere refuses the file. A last row with all six fields is read like the others.
        if (record.size() < 6 && cutShort && i == records.size() - 1) {
            ReadCutOff(record);
            m_nCutOffAt = LastRecordStart(contents);
            continue;
        }
        if (record.size() != 6)
            refuse(CCli::tr("%1 有 %2 栏，应为 6 栏").arg(where).arg(record.size()));
        std::optional<int> address;
        if (!record[3].isEmpty() && !(address = AddressColumn(record[3])))
            refuse(CCli::tr("%1 的新地址“%2”无效").arg(where, record[3]));
        const QPair<QString, QString> key(record[0], record[1]);
        const QString& result = record[5];
        if (result == QLatin1String(LOG_RESULT_PENDING) ||
            result == QLatin1String(LOG_RESULT_CUT_OFF)) {
            const CUnfinishedWrite write{address.value_or(-1), record[1], record[0]};
            // A pending row waits for the row that ends it; a cut-off row is not matched with a
            // later one and counts as unfinished at once.
            if (result == QLatin1String(LOG_RESULT_CUT_OFF)) {
                m_unfinished << write;
            } else {
                if (!pending.contains(key))
                    pendingOrder << key;
                pending.insert(key, write);
            }
            continue;
        }
        if (pending.remove(key) > 0)
            ++completed; // the row that ends a pending one
        if (address)
            m_addressesRead << *address;
    }
    for (const auto& key : pendingOrder) {
        if (pending.contains(key))
            m_unfinished << pending.value(key);
    }
    // A sensor may hold these addresses, so they count as read. The check avoids doubles, as a
    // pending row and the cut-off row that was to end it can name the same address.
    for (const CUnfinishedWrite& write : m_unfinished) {
        if (write.address >= 0 && !m_addressesRead.contains(write.address))
            m_addressesRead << write.address;
    }
    // The header does not count, and a pending row and its end count once: a header, one such pair
    // and a lone pending row are 4 records, and 4 - 1 - 1 = 2 sensors.
    m_nRowsRead = static_cast<int>(records.size() - 1) - completed;
    // Open rewrites a cut-off row with its line end, so only a last row that was kept as it stood
    // needs one before the next Append.
    m_bNeedsNewline = cutShort && !m_cutOff;
}

// What the crash left of the last row: the columns it finished (the one it
// was writing is not to be trusted), its address held as possibly taken.
void CProvisionLog::ReadCutOff(const QStringList& record) {
    // A row cut at "t,p,1,2" keeps t, p and 1: the 2 may be the start of 25, so the new address
    // stays -1. Columns that are missing read as empty.
    const QStringList whole = record.mid(0, record.size() - 1);
    CProvisionRow row;
    row.time = whole.value(0);
    row.port = whole.value(1);
    row.oldAddress = AddressColumn(whole.value(2)).value_or(-1);
    row.newAddress = AddressColumn(whole.value(3)).value_or(-1);
    row.result = QLatin1String(LOG_RESULT_CUT_OFF);
    m_cutOff = row;
    m_unfinished << CUnfinishedWrite{row.newAddress, row.port, row.time};
}

bool CProvisionLog::WriteAll(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A short write goes on from where it stopped, and an interrupted one is tried again. A
        // write of 0 bytes sets no errno, so it is reported as EIO.
        const ssize_t n = ::write(m_hFile, bytes.constData() + done,
                                  static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_strError = CCli::tr("无法写入记录文件 %1：%2")
                             .arg(m_strPath, qt_error_string(n < 0 ? errno : EIO));
            return false;
        }
        done += n;
    }
    // On the disk, not only in the system's cache: a pulled plug keeps it too.
    if (fdatasync(m_hFile) != 0) {
        m_strError = CCli::tr("无法写入记录文件 %1：%2").arg(m_strPath, qt_error_string(errno));
        return false;
    }
    return true;
}

QByteArray CProvisionLog::Line(const CProvisionRow& row) {
    const auto address = [](int a) { return a < 0 ? QString() : QString::number(a); };
    return CsvRecord({row.time, row.port, address(row.oldAddress), address(row.newAddress),
                      row.settings, row.result}) +
           '\n';
}

bool CProvisionLog::Append(const CProvisionRow& row) {
    QByteArray line = Line(row);
    if (m_bNeedsNewline)
        line.prepend('\n');
    // After a failure m_bNeedsNewline keeps its value, so the next row is still parted from the
    // one before.
    if (!WriteAll(line))
        return false;
    m_bNeedsNewline = false;
    return true;
}
