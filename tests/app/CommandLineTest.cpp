#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {
// The program run as from a terminal with no display at all: were a window or
// a display connection attempted, Qt would abort instead of answering.
struct Answer {
    int exitCode = -1;
    QString out;
};

Answer RunWithoutDisplay(const QStringList& args) {
    QProcess setup;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    setup.setProcessEnvironment(env);
    setup.start(QStringLiteral(QLN_SETUP_PATH), args);
    if (!setup.waitForFinished(10000)) {
        setup.kill();
        setup.waitForFinished();
        return {};
    }
    return {setup.exitStatus() == QProcess::NormalExit ? setup.exitCode() : -1,
            QString::fromLocal8Bit(setup.readAllStandardOutput())};
}
} // namespace

TEST(CommandLine, VersionAndHelpAnswerWithoutAWindow) {
    const Answer version = RunWithoutDisplay({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("qln72t-setup " QLN72T_VERSION "\n"));

    for (const QString& help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const Answer run = RunWithoutDisplay({QStringLiteral("-x"), help});
        EXPECT_EQ(run.exitCode, 0) << help.toStdString();
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: qln72t-setup")))
            << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("--version")));
    }
}
