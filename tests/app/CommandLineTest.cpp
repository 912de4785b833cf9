#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {
// The program run as from a terminal with no display at all: were a window or
// a display connection attempted, Qt would abort instead of answering.
struct Answer {
    int exitCode = -1;
    QString out;
    QString err;
};

// platform empty: QT_QPA_PLATFORM unset, as in a plain login shell.
Answer RunWithoutDisplay(const QStringList& args, const QString& platform = QStringLiteral("xcb")) {
    QProcess setup;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    setup.setProcessEnvironment(env);
    setup.start(QStringLiteral(QLN_SETUP_PATH), args);
    if (!setup.waitForFinished(10000)) {
        setup.kill();
        setup.waitForFinished();
        return {};
    }
    return {setup.exitStatus() == QProcess::NormalExit ? setup.exitCode() : -1,
            QString::fromLocal8Bit(setup.readAllStandardOutput()),
            QString::fromLocal8Bit(setup.readAllStandardError())};
}
} // namespace

TEST(CommandLine, VersionAndHelpAnswerWithoutAWindow) {
    for (const QString& platform : {QStringLiteral("xcb"), QString()}) {
        const Answer version = RunWithoutDisplay({QStringLiteral("--version")}, platform);
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out, QStringLiteral("qln72t-setup " QLN72T_VERSION "\n"));

        for (const QString& help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            const Answer run = RunWithoutDisplay({QStringLiteral("-x"), help}, platform);
            EXPECT_EQ(run.exitCode, 0) << help.toStdString();
            EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: qln72t-setup")))
                << run.out.toStdString();
            EXPECT_TRUE(run.out.contains(QStringLiteral("--version")));
        }
    }
}

// Started from a text console or over ssh: one line that says what to do, a
// plain failure status, and no abort (no core dump, no advice to reinstall).
TEST(CommandLine, NoDisplaySaysWhereToStartIt) {
    const Answer run = RunWithoutDisplay({}, QString());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.toStdString(), "");
    EXPECT_EQ(run.err.toStdString(),
              "qln72t-setup: no display found: start it in a desktop session (or under "
              "xvfb-run)\n");
}
