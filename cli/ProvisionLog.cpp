/*
 * Hands out sensor addresses and keeps the CSV log that lets a later run go on where an earlier
 * one ended. CProvisionLog::Open locks the file, reads it through CsvRecords and checks each row;
 * Append then turns a row into text with CsvRecord and returns only after WriteAll has flushed it.
 * The header text, the field order in Append and the column checked in Read describe one format
 * and must change together. The pool and the log do not know each other: the addresses read are
 * only offered through AddressesRead.
 */
#include "cli/ProvisionLog.h"

#include "cli/CliOptions.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CAddressPool::CAddressPool(int first, int last) : m_nFirst(first), m_nLast(last) {}

// With the range 1 to 3 and 2 already used, the calls give 1, then 3, then nothing.
std::optional<int> CAddressPool::Take() {
    const int address = NextFree();
    if (address < 0)
        return std::nullopt;
    m_used.insert(address);
    return address;
}

int CAddressPool::NextFree() const {
    // Searches from the start each time, so an address given back is the next one handed out if it
    // is the lowest. A first above the last gives -1 at once.
    for (int address = m_nFirst; address <= m_nLast; ++address) {
        if (m_used.count(address) == 0)
            return address;
    }
    return -1;
}

QByteArray CsvRecord(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields) {
        static const QRegularExpression special(QStringLiteral("[,\"\r\n]"));
        // Works on a copy, because replace changes the string in place. The field a,"b" is written
        // as "a,""b""".
        if (field.contains(special))
            quoted << u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            quoted << field;
    }
    return quoted.join(u',').toUtf8();
}

// Reads character by character, with quoted telling whether commas and line breaks are data or
// separators. For a,"" followed by a line end and b it returns two records: one with a and an
// empty field, one with b.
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
            // A doubled quote inside quotes stands for one quote; the second is skipped so that it
            // does not end the field.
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
            // CR, LF and CR LF each end a record once.
            if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
                ++i;
            // A blank line gives no record. The flag any is needed because a record can have begun
            // with nothing in its field, as after a comma or an empty pair of quotes.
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
    // The last record may have no line end.
    if (any || !field.isEmpty()) {
        record << field;
        records << record;
    }
    return records;
}

// Read compares the first record with this text exactly, so changing a column name makes existing
// logs refused.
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
    // A directory opened for writing fails with EISDIR; it is reported as a wrong argument like
    // the other non-regular files below.
    if (fd < 0 && errno == EISDIR)
        throw CLogError{EXIT_USAGE, CCli::tr("记录文件 %1 不是普通文件。").arg(path)};
    if (fd < 0)
        throw CLogError{EXIT_NOT_WRITTEN,
                        CCli::tr("无法打开记录文件 %1：%2").arg(path, qt_error_string(errno))};
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw CLogError{EXIT_USAGE, CCli::tr("记录文件 %1 不是普通文件。").arg(path)};
    }
    // The lock comes before the reading, so no other run can add rows between the two. LOCK_NB
    // makes a second run fail at once instead of waiting.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept because close may change errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            throw CLogError{EXIT_NOT_WRITTEN,
                            CCli::tr("记录文件 %1 正被另一个 provision 使用。").arg(path)};
        throw CLogError{EXIT_NOT_WRITTEN,
                        CCli::tr("无法锁定记录文件 %1：%2").arg(path, qt_error_string(error))};
    }
    // Non-blocking mode was only for the open; the file is known to be regular now.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QByteArray contents;
    char buffer[65536];
    ssize_t n = 0;
    // Reads at the offset reached so far, so short reads are simply continued; 0 marks the end of
    // the file.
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
        // The descriptor is not in m_hFile yet, so the destructor would not close it.
        throw;
    }
    // Stored before the header is written, because WriteAll writes to m_hFile. On failure it goes
    // back to -1, or the destructor would close the descriptor a second time.
    m_hFile = fd;
    if (contents.isEmpty() && !WriteAll(QByteArray(Header()) + '\n')) {
        ::close(fd);
        m_hFile = -1;
        throw CLogError{EXIT_NOT_WRITTEN, m_strError};
    }
}

void CProvisionLog::Read(const QByteArray& contents) {
    if (contents.isEmpty())
        return;
    const QList<QStringList> records = CsvRecords(contents);
    // Throws on each call, so the code after a check can rely on what was checked.
    const auto refuse = [&](const QString& why) {
        throw CLogError{EXIT_USAGE,
                        CCli::tr("记录文件 %1 不是 provision 的记录：%2").arg(m_strPath, why)};
    };
    if (records.isEmpty() || records[0].join(u',') != QLatin1String(Header()))
        refuse(CCli::tr("第一行应为“%1”").arg(QLatin1String(Header())));
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,3}$"));
    for (qsizetype i = 1; i < records.size(); ++i) {
        const QStringList& record = records[i];
        const QString where = CCli::tr("第 %1 条记录").arg(i);
        if (record.size() != 6)
            refuse(CCli::tr("%1 有 %2 栏，应为 6 栏").arg(where).arg(record.size()));
        const QString& address = record[3];
        // A row without a new address counts as a row but marks no address.
        if (address.isEmpty())
            continue;
        // At most three digits keep toInt in range, and the limit then refuses 256 to 999.
        if (!number.match(address).hasMatch() || address.toInt() > 255)
            refuse(CCli::tr("%1 的新地址“%2”无效").arg(where, address));
        m_addressesRead << address.toInt();
    }
    // The header is not a sensor: 4 records are 3 rows.
    m_nRowsRead = static_cast<int>(records.size() - 1);
    // A last row with all six columns but no line end is accepted; Append then starts with the
    // missing line break so that two rows do not run together.
    m_bNeedsNewline = !contents.endsWith('\n');
}

bool CProvisionLog::WriteAll(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_hFile, bytes.constData() + done,
                                  static_cast<std::size_t>(bytes.size() - done));
        // Interrupted by a signal before anything was written: the same bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so EIO stands in for the reason.
            m_strError = CCli::tr("无法写入记录文件 %1：%2")
                             .arg(m_strPath, qt_error_string(n < 0 ? errno : EIO));
            return false;
        }
        // A write may take only part of the bytes; the loop goes on with the rest.
        done += n;
    }
    // On the disk, not only in the system's cache: a pulled plug keeps it too.
    if (fdatasync(m_hFile) != 0) {
        m_strError = CCli::tr("无法写入记录文件 %1：%2").arg(m_strPath, qt_error_string(errno));
        return false;
    }
    return true;
}

bool CProvisionLog::Append(const CProvisionRow& row) {
    // Only negative values become an empty column; address 0 is written as 0.
    const auto address = [](int a) { return a < 0 ? QString() : QString::number(a); };
    QByteArray line = CsvRecord({row.time, row.port, address(row.oldAddress),
                                 address(row.newAddress), row.settings, row.result}) +
                      '\n';
    if (m_bNeedsNewline)
        line.prepend('\n');
    if (!WriteAll(line))
        return false;
    // Cleared only after success, so a failed Append leaves the line break due.
    m_bNeedsNewline = false;
    return true;
}
