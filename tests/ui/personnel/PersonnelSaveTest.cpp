#include "PersonnelFixture.h"
#include "tests/support/Nobody.h"
#include "ui/personnel/CFileSave.h"

#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// The file's bytes, worked out by hand from the GBK table: 卡号 BF A8 BA C5,
// 姓名 D0 D5 C3 FB, 权限 C8 A8 CF DE, 最近使用时间 D7 EE BD FC CA B9 D3 C3 CA B1 BC E4,
// 阿吴 B0 A2 CE E2, 阿郑 B0 A2 D6 A3, 周文涛 D6 DC CE C4 CC CE.
const char* const kHeaderHex = "0d 0a"
                               "bf a8 ba c5 09 09 d0 d5 c3 fb 09 09 c8 a8 cf de 09 09"
                               "d7 ee bd fc ca b9 d3 c3 ca b1 bc e4 0d 0a";
const char* const kRowHex[] = {
    // 15870295 TAB 阿吴 TAB+5 1,2,3,4,5 TAB+7 2011,4,20 23:22:11 CR LF
    "31 35 38 37 30 32 39 35 09 b0 a2 ce e2 09 20 20 20 20 20 31 2c 32 2c 33 2c 34 2c 35"
    "09 20 20 20 20 20 20 20 32 30 31 31 2c 34 2c 32 30 20 32 33 3a 32 32 3a 31 31 0d 0a",
    // 02112126 TAB 阿郑 TAB+5 5,6,7 TAB+7 2011,4,21 13:02:18 CR LF
    "30 32 31 31 32 31 32 36 09 b0 a2 d6 a3 09 20 20 20 20 20 35 2c 36 2c 37"
    "09 20 20 20 20 20 20 20 32 30 31 31 2c 34 2c 32 31 20 31 33 3a 30 32 3a 31 38 0d 0a",
    // 18112125 TAB 周文涛 TAB+5 5,9 TAB+7 2011,4,21 21:22:00 CR LF
    "31 38 31 31 32 31 32 35 09 d6 dc ce c4 cc ce 09 20 20 20 20 20 35 2c 39"
    "09 20 20 20 20 20 20 20 32 30 31 31 2c 34 2c 32 31 20 32 31 3a 32 32 3a 30 30 0d 0a",
    // 20888103 TAB Tobrin TAB+5 1,2,9 TAB+7 2010,4,20 02:24:41 CR LF
    "32 30 38 38 38 31 30 33 09 54 6f 62 72 69 6e 09 20 20 20 20 20 31 2c 32 2c 39"
    "09 20 20 20 20 20 20 20 32 30 31 30 2c 34 2c 32 30 20 30 32 3a 32 34 3a 34 31 0d 0a",
};

QByteArray ExpectedFile(std::initializer_list<int> rows) {
    QByteArray bytes = QByteArray::fromHex(kHeaderHex);
    for (int row : rows)
        bytes += QByteArray::fromHex(kRowHex[row]);
    return bytes;
}

bool RunningAsRoot() {
    return ::geteuid() == 0;
}

// The number of descriptors the process holds, to see that a save closed its file.
int OpenDescriptors() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).count());
}
} // namespace

TEST_F(PersonnelTest, SaveWritesTheSampleRowsByteForByteAndSavingAgainGivesTheSameFile) {
    // A longer file from before is cut to length, not overwritten in place.
    QFile old(FilePath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(4096, 'x'));
    old.close();

    Click(IDC_PERSONNEL_SAVE);
    EXPECT_EQ(FileBytes().toHex(' '), ExpectedFile({0, 1, 2, 3}).toHex(' '));
    Click(IDC_PERSONNEL_SAVE);
    EXPECT_EQ(FileBytes().toHex(' '), ExpectedFile({0, 1, 2, 3}).toHex(' '));

    ASSERT_EQ(m_boxes.size(), 2u);
    for (const MessageBoxRequest& box : m_boxes)
        ExpectNotice(box, QStringLiteral("保存成功!"));
    // Saving leaves the list as it was.
    EXPECT_EQ(RowsOf(m_list), SampleRows());
}

TEST_F(PersonnelTest, SaveAfterDeletionsWritesTheRemainingRowsInOrder) {
    Select(3);
    Click(IDC_PERSONNEL_DELETE);
    Select(1);
    Click(IDC_PERSONNEL_DELETE);
    Click(IDC_PERSONNEL_SAVE);
    EXPECT_EQ(FileBytes().toHex(' '), ExpectedFile({0, 2}).toHex(' '));
}

TEST_F(PersonnelTest, SaveOfAnEmptyListWritesOnlyTheTwoHeaderLines) {
    Select(3);
    for (int i = 0; i < 4; ++i)
        Click(IDC_PERSONNEL_DELETE);
    ASSERT_EQ(m_list.GetItemCount(), 0);
    Click(IDC_PERSONNEL_SAVE);
    EXPECT_EQ(FileBytes().toHex(' '), ExpectedFile({}).toHex(' '));
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"保存成功!"});
}

TEST_F(PersonnelTest, CellTextsAreWrittenWholeWithoutQuotingOrPadding) {
    const QString longName = QString(300, QChar(0x5468)) + QStringLiteral("\"a,b\"\t;");
    ASSERT_TRUE(m_list.SetItemText(1, 1, longName));
    ASSERT_TRUE(m_list.SetItemText(1, 3, QString()));
    Click(IDC_PERSONNEL_SAVE);
    QByteArray second = QByteArray("02112126\t");
    for (int i = 0; i < 300; ++i)
        second += QByteArray::fromHex("d6dc"); // 周
    second += QByteArray("\"a,b\"\t;\t     5,6,7\t       \r\n");
    EXPECT_EQ(FileBytes().toHex(' '),
              (ExpectedFile({0}) + second + QByteArray::fromHex(kRowHex[2]) +
               QByteArray::fromHex(kRowHex[3]))
                  .toHex(' '));
}

// Names that cannot be opened for writing even by root, who ignores permission bits.
TEST_F(PersonnelTest, SaveThatCannotOpenTheFileSaysSoAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> prepare;
        std::function<void(const QString&)> check;
    };
    const Case cases[] = {
        {"the name is a directory",
         [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path + "/kept")); },
         [](const QString& path) {
             EXPECT_TRUE(QFileInfo(path).isDir());
             EXPECT_TRUE(QFileInfo(path + "/kept").isDir());
         }},
        {"the name is a link into a missing directory",
         [](const QString& path) {
             ASSERT_EQ(::symlink("missing/target.txt", QFile::encodeName(path).constData()), 0);
         },
         [](const QString& path) {
             char target[64] = {};
             ASSERT_GT(::readlink(QFile::encodeName(path).constData(), target, sizeof target - 1),
                       0);
             EXPECT_STREQ(target, "missing/target.txt");
             EXPECT_FALSE(QFileInfo::exists("missing"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.clear();
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        QFile::remove(FilePath());
        c.prepare(FilePath());
        Click(IDC_PERSONNEL_SAVE);
        ASSERT_EQ(m_boxes.size(), 1u);
        ExpectNotice(m_boxes[0], QStringLiteral("保存失败!"));
        c.check(FilePath());
    }
}

TEST_F(PersonnelTest, SaveOverAReadOnlyFileSaysSoAndLeavesTheFileAlone) {
    if (RunningAsRoot())
        GTEST_SKIP() << "root writes read-only files";
    QFile old(FilePath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("kept");
    old.close();
    ASSERT_TRUE(old.setPermissions(QFileDevice::ReadOwner));
    Click(IDC_PERSONNEL_SAVE);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"保存失败!"});
    EXPECT_EQ(FileBytes(), QByteArray("kept"));
}

TEST_F(PersonnelTest, SaveInAWriteProtectedDirectorySaysSoAndCreatesNothing) {
    if (RunningAsRoot())
        GTEST_SKIP() << "root creates files in write-protected directories";
    QFile dir(m_dir.path());
    ASSERT_TRUE(dir.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    Click(IDC_PERSONNEL_SAVE);
    EXPECT_FALSE(QFileInfo::exists(FilePath()));
    dir.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(m_boxes.size(), 1u);
    ExpectNotice(m_boxes[0], QStringLiteral("保存失败!"));
}

// Only a regular file, existing or new, is written. A named pipe with no
// reader would block an ordinary open for ever; one with a reader, and a
// device, would take the list somewhere that is not a file.
TEST_F(PersonnelTest, SaveToANameThatIsNotAFileSaysSoWithoutBlocking) {
    const QByteArray path = QFile::encodeName(FilePath());
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    int reader = -1;
    const Case cases[] = {
        {"a named pipe without a reader", [&] { ASSERT_EQ(::mkfifo(path.constData(), 0600), 0); }},
        {"a named pipe with a reader",
         [&] {
             ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
             reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             ASSERT_GE(reader, 0);
         }},
        {"a link to a full device",
         [&] { ASSERT_EQ(::symlink("/dev/full", path.constData()), 0); }},
        {"a link to the null device",
         [&] { ASSERT_EQ(::symlink("/dev/null", path.constData()), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.clear();
        QFile::remove(FilePath());
        c.prepare();
        // Should the open block after all, a late reader frees the test so
        // that it fails instead of hanging.
        std::atomic<bool> saved{false};
        std::thread rescue([&] {
            for (int i = 0; i < 100 && !saved; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (saved)
                return;
            const int late = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            while (!saved)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (late >= 0)
                ::close(late);
        });
        const int descriptors = OpenDescriptors();
        Click(IDC_PERSONNEL_SAVE);
        saved = true;
        rescue.join();
        EXPECT_EQ(OpenDescriptors(), descriptors);
        ASSERT_EQ(m_boxes.size(), 1u);
        ExpectNotice(m_boxes[0], QStringLiteral("保存失败!"));
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(::read(reader, &byte, 1), 0) << "the list went into the pipe";
            ::close(reader);
            reader = -1;
        }
    }
    EXPECT_EQ(RowsOf(m_list), SampleRows());
}

namespace {
// The file-size limit stops the save in the middle of the second row.
class LimitedFileSize {
public:
    explicit LimitedFileSize(qsizetype bytes, bool killed = false) {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
        rlimit limited = m_previous;
        limited.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~LimitedFileSize() {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_previous{};
    void (*m_handler)(int) = nullptr;
};

QByteArray Fitting() {
    return ExpectedFile({0}) + QByteArray::fromHex(kRowHex[1]).left(10);
}

ino_t Inode(const QString& path) {
    struct stat info{};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// What saves leave beside the file in its folder.
QStringList Leftovers(const QString& file) {
    const QString prefix = QFile::decodeName(CFileSave::TemporaryPrefix(QFile::encodeName(file)));
    const QFileInfo info(prefix);
    return QDir(info.path()).entryList({info.fileName() + u'*'}, QDir::Files | QDir::Hidden);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A save in a child process, as nobody when asked, that the file-size
// signal's default ends in the middle of the second row.
::testing::AssertionResult SaveKilledPartway(bool asNobody, const std::function<void()>& click) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (asNobody && !BecomeNobody())
            ::_exit(2);
        const LimitedFileSize limit(Fitting().size(), true);
        click();
        ::_exit(0);
    }
    int status = 0;
    if (child <= 0 || ::waitpid(child, &status, 0) != child)
        return ::testing::AssertionFailure() << "no child";
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGXFSZ)
        return ::testing::AssertionFailure() << "the child ended with status " << status;
    return ::testing::AssertionSuccess();
}
} // namespace

// A save that fails partway leaves the old file exactly as it was (or no file
// where there was none), tells why as before, and leaves nothing beside it.
TEST_F(PersonnelTest, SaveThatFailsPartwayLeavesTheOldFileAndReportsIt) {
    for (const QByteArray& old : {QByteArray(), QByteArray("old list\r\n")}) {
        SCOPED_TRACE(old.isEmpty() ? "no file before" : "a file before");
        m_boxes.clear();
        QFile::remove(FilePath());
        if (!old.isEmpty())
            WriteFile(FilePath(), old);
        const int descriptors = OpenDescriptors();
        {
            const LimitedFileSize limit(Fitting().size());
            Click(IDC_PERSONNEL_SAVE);
        }
        EXPECT_EQ(OpenDescriptors(), descriptors);
        EXPECT_EQ(FileBytes(), old.isEmpty() ? QByteArray("<missing>") : old);
        EXPECT_EQ(Leftovers(FilePath()), QStringList());
        ASSERT_EQ(m_boxes.size(), 1u);
        // The platform's error report, naming the file and the cause.
        const MessageBoxRequest& box = m_boxes[0];
        EXPECT_TRUE(box.text.contains(CPersonnelDlg::s_strFileName)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("文件太大"))) << box.text.toStdString();
        EXPECT_EQ(box.caption, ApplicationName());
        EXPECT_EQ(box.icon, MessageIcon::Exclamation);
    }
}

// Killed partway (the file-size signal's default ends the process): the old
// file stands as it was; the next save removes what the killed one left.
TEST_F(PersonnelTest, SaveKilledPartwayLeavesTheOldFileAndTheNextSaveTidiesUp) {
    WriteFile(FilePath(), "old list\r\n");
    ASSERT_TRUE(SaveKilledPartway(false, [this] { Click(IDC_PERSONNEL_SAVE); }));
    EXPECT_EQ(FileBytes(), QByteArray("old list\r\n"));
    ASSERT_EQ(Leftovers(FilePath()).size(), 1);

    Click(IDC_PERSONNEL_SAVE);
    EXPECT_EQ(FileBytes().toHex(' '), ExpectedFile({0, 1, 2, 3}).toHex(' '));
    EXPECT_EQ(Leftovers(FilePath()), QStringList());
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"保存成功!"});
}

// The new file takes the old one's place with its mode; a new file gets the
// mode that creating it gives. A name that is a link saves the file it
// points to, beside that file, and stays a link.
TEST_F(PersonnelTest, SaveKeepsTheModeAndALinkStaysALink) {
    WriteFile(FilePath(), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(FilePath()).constData(), 0640), 0);
    const ino_t before = Inode(FilePath());
    Click(IDC_PERSONNEL_SAVE);
    EXPECT_EQ(FileBytes().toHex(' '), ExpectedFile({0, 1, 2, 3}).toHex(' '));
    EXPECT_NE(Inode(FilePath()), before) << "written beside, then put in place";
    EXPECT_EQ(QFileInfo(FilePath()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser | QFileDevice::ReadGroup);

    QFile::remove(FilePath());
    const mode_t mask = ::umask(027);
    Click(IDC_PERSONNEL_SAVE);
    ::umask(mask);
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(FilePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    QFile::remove(FilePath());
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("data")));
    const QString target = m_dir.filePath("data/list.txt");
    WriteFile(target, "old");
    ASSERT_EQ(::symlink("data/list.txt", QFile::encodeName(FilePath()).constData()), 0);
    WriteFile(CFileSave::TemporaryPrefix(QFile::encodeName(target)) + "abcdef", "killed save");
    Click(IDC_PERSONNEL_SAVE);
    EXPECT_TRUE(QFileInfo(FilePath()).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(FilePath()), target);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toHex(' '), ExpectedFile({0, 1, 2, 3}).toHex(' '));
    EXPECT_EQ(Leftovers(target), QStringList());
    EXPECT_EQ(BoxTexts(), std::vector<QString>(3, QStringLiteral("保存成功!")));
}

// Where a file beside it would change what the operator has, the file is
// written in place as before: it keeps its inode, its other names see the
// new content, another user's file stays theirs.
TEST_F(PersonnelTest, SaveWritesInPlaceWhereANewFileWouldChangeWhatThereIs) {
    WriteFile(FilePath(), "old");
    const QString other = m_dir.filePath("other-name.txt");
    ASSERT_EQ(
        ::link(QFile::encodeName(FilePath()).constData(), QFile::encodeName(other).constData()), 0);
    const ino_t before = Inode(FilePath());
    Click(IDC_PERSONNEL_SAVE);
    EXPECT_EQ(Inode(FilePath()), before);
    QFile second(other);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll().toHex(' '), ExpectedFile({0, 1, 2, 3}).toHex(' '));
    QFile::remove(other);

    if (RunningAsRoot()) {
        const QByteArray path = QFile::encodeName(FilePath());
        ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
        const ino_t owned = Inode(FilePath());
        Click(IDC_PERSONNEL_SAVE);
        struct stat info{};
        ASSERT_EQ(::stat(path.constData(), &info), 0);
        EXPECT_EQ(info.st_ino, owned);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(FileBytes().toHex(' '), ExpectedFile({0, 1, 2, 3}).toHex(' '));
    }
    EXPECT_EQ(Leftovers(FilePath()), QStringList());
}

// Written in place and killed partway, a save leaves a copy of the old
// content where this user may write: beside the file, or under the state
// folder where the folder takes no new file. The next start of the window
// says where it is, a save that fails says so again and keeps it, and the
// first save that succeeds removes it.
TEST_F(PersonnelTest, AKilledInPlaceSaveKeepsTheOldContentAndTellsWhereUntilASaveSucceeds) {
    const bool root = RunningAsRoot();
    struct Case {
        const char* what;
        bool lockedFolder; // the file's folder takes no new file
        bool othersFile;   // root only: the file belongs to nobody
    };
    const Case cases[] = {
        {"a file with a second hard link", false, false},
        {"a folder that takes no new file", true, false},
        {"another user's file", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.othersFile && !root)
            continue;
        const QString folder = m_dir.filePath(QString::fromUtf8(c.what).replace(u' ', u'-'));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(StateFolder()));
        const QString file = folder + u'/' + CPersonnelDlg::s_strFileName;
        const QByteArray name = QFile::encodeName(file);
        WriteFile(file, "old list\r\n");
        const bool asNobody = c.lockedFolder && root;
        if (c.othersFile || asNobody) {
            ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
            ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
        }
        if (asNobody) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
            ASSERT_EQ(::chown(QFile::encodeName(StateFolder()).constData(), 65534, 65534), 0);
        }
        if (!c.lockedFolder && !c.othersFile) {
            ASSERT_EQ(::link(name.constData(), QFile::encodeName(folder + "/second").constData()),
                      0);
        }
        if (c.lockedFolder) {
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        }
        ASSERT_TRUE(QDir::setCurrent(folder));

        ASSERT_TRUE(SaveKilledPartway(asNobody, [this] { Click(IDC_PERSONNEL_SAVE); }));
        QFile partial(file);
        ASSERT_TRUE(partial.open(QIODevice::ReadOnly));
        EXPECT_NE(partial.readAll(), QByteArray("old list\r\n")) << "not written in place";
        const QString copy = QFile::decodeName(CFileSave::FindCopy(name));
        EXPECT_EQ(QFileInfo(copy).path(),
                  c.lockedFolder ? StateFolder() + QStringLiteral("/qln72t-setup") : folder);
        QFile kept(copy);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << copy.toStdString();
        EXPECT_EQ(kept.readAll(), QByteArray("old list\r\n"));

        m_boxes.clear();
        {
            CPersonnelDlg next;
            ASSERT_TRUE(next.Create());
            next.DestroyWindow();
        }
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_TRUE(m_boxes[0].text.contains(copy)) << m_boxes[0].text.toStdString();

        m_boxes.clear();
        {
            const LimitedFileSize limit(Fitting().size());
            Click(IDC_PERSONNEL_SAVE);
        }
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_TRUE(m_boxes[0].text.contains(copy)) << m_boxes[0].text.toStdString();
        EXPECT_TRUE(QFileInfo::exists(copy));

        m_boxes.clear();
        Click(IDC_PERSONNEL_SAVE);
        EXPECT_EQ(BoxTexts(), std::vector<QString>{"保存成功!"});
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll().toHex(' '), ExpectedFile({0, 1, 2, 3}).toHex(' '));
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_EQ(CFileSave::FindCopy(name), QByteArray());
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
}

// A folder that takes no new file, and a read-only file in it, as a user
// root's rights do not reach (nobody, when the tests run as root).
TEST_F(PersonnelTest, AFolderThatTakesNoNewFileIsWrittenInPlaceAndAReadOnlyFileIsRefused) {
    const QString folder = m_dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray file = QFile::encodeName(folder + "/" + CPersonnelDlg::s_strFileName);
    WriteFile(QFile::decodeName(file), "old");
    const bool root = RunningAsRoot();
    // The copy of the old content goes to the state folder.
    ASSERT_TRUE(QDir().mkpath(StateFolder()));
    if (root) {
        ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chown(file.constData(), 65534, 65534), 0);
        ASSERT_EQ(::chown(QFile::encodeName(StateFolder()).constData(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(file.constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const auto save = [&] {
        return RunInChild(root, [&] {
            if (::chdir(QFile::encodeName(folder).constData()) != 0)
                return std::string("no folder");
            m_boxes.clear();
            Click(IDC_PERSONNEL_SAVE);
            return m_boxes.size() == 1 ? m_boxes[0].text.toStdString() : std::string("boxes");
        });
    };
    const ino_t before = Inode(QFile::decodeName(file));
    EXPECT_EQ(save(), "保存成功!");
    EXPECT_EQ(Inode(QFile::decodeName(file)), before);
    QFile written(QFile::decodeName(file));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toHex(' '), ExpectedFile({0, 1, 2, 3}).toHex(' '));
    written.close();

    WriteFile(QFile::decodeName(file), "kept");
    ASSERT_EQ(::chmod(file.constData(), 0444), 0);
    EXPECT_EQ(save(), "保存失败!");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("kept"));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}
