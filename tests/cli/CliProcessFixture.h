#pragma once

// qln72t run as an operator runs it, against simulated sensors on
// pseudo-terminals: the sensor served in this process (which records every byte
// it hears), a scripted line that answers what a test says, and qln72t-sim
// processes on COM links of a port directory of the test's own.
#include "protocol/HexText.h"
#include "sim/PseudoTerminal.h"
#include "tests/support/Nobody.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

inline constexpr int WAIT_MS = 20000;

inline QString Hex(const QByteArray& bytes) {
    return QString::fromStdString(BytesToHexText(std::span<const Byte>(
        reinterpret_cast<const Byte*>(bytes.constData()), static_cast<std::size_t>(bytes.size()))));
}

inline QByteArray Bytes(const char* hex) {
    ByteVector bytes;
    HexTextToBytes(hex, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// A line that hears every request and answers the n-th one it hears with the
// n-th answer (the last one again after that); with no answers it stays silent.
// An echoing line first sends back what it heard, as a loopback plug does.
class CScriptedLine : public QObject {
public:
    explicit CScriptedLine(QList<QByteArray> answers = {}, bool echo = false)
        : m_answers(std::move(answers)), m_notifier(m_pty.MasterFd(), QSocketNotifier::Read) {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this, echo] {
            char buffer[256];
            const ssize_t n = read(m_pty.MasterFd(), buffer, sizeof buffer);
            if (n <= 0)
                return;
            received.append(buffer, n);
            ++reads;
            if (echo)
                m_pty.WriteMaster(buffer, static_cast<std::size_t>(n));
            if (!m_answers.isEmpty()) {
                const QByteArray& answer = m_answers[std::min(reads, m_answers.size()) - 1];
                m_pty.WriteMaster(answer.constData(), static_cast<std::size_t>(answer.size()));
            }
        });
    }
    QString Path() const { return QString::fromStdString(m_pty.SlavePath()); }
    int MasterFd() const { return m_pty.MasterFd(); }

    QByteArray received;
    qsizetype reads = 0;

private:
    CPseudoTerminal m_pty;
    QList<QByteArray> m_answers;
    QSocketNotifier m_notifier;
};

struct Outcome {
    int code = -1;
    QString out;
    QString err;
    qint64 ms = 0;

    // Every stdout line parsed as one JSON object.
    QList<QJsonObject> Json() const {
        QList<QJsonObject> objects;
        for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
            objects << doc.object();
        }
        return objects;
    }
};

class CliProcess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override {
        for (const auto& sim : m_sims) {
            sim->terminate();
            sim->waitForFinished(WAIT_MS);
        }
    }

    void Launch(QProcess& cli, const QStringList& args, const QString& locale,
                const QString& program = QStringLiteral(QLN_CLI_PATH)) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QLN72T_PORT_DIR"), m_dir.path());
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.remove(QStringLiteral("LANGUAGE"));
        env.remove(QStringLiteral("QLN72T_PORT"));
        for (auto it = m_env.cbegin(); it != m_env.cend(); ++it)
            env.insert(it.key(), it.value());
        cli.setProcessEnvironment(env);
        cli.start(program, args);
        ASSERT_TRUE(cli.waitForStarted(WAIT_MS)) << program.toStdString();
    }

    // Runs qln72t to its end while this process keeps serving its sensors.
    Outcome Run(const QStringList& args, const QString& locale = QStringLiteral("C.UTF-8")) {
        QProcess cli;
        QElapsedTimer clock;
        clock.start();
        Launch(cli, args, locale);
        return Finish(cli, clock);
    }

    // Runs qln72t as nobody when given a copy that nobody may run
    // (CProgramForNobody's), else as this user; a run that takes longer than
    // limitMs fails and is killed.
    Outcome RunAs(const CProgramForNobody* nobody, const QStringList& args, int limitMs) {
        QProcess cli;
        if (nobody) {
            cli.setChildProcessModifier([] {
                if (!BecomeNobody())
                    _exit(99);
            });
        }
        QElapsedTimer clock;
        clock.start();
        Launch(cli, args, QStringLiteral("C.UTF-8"),
               nobody ? nobody->Path() : QStringLiteral(QLN_CLI_PATH));
        const bool ended =
            QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, limitMs);
        EXPECT_TRUE(ended) << args.join(u' ').toStdString() << " blocked";
        if (!ended)
            cli.kill();
        return Finish(cli, clock);
    }

    Outcome Finish(QProcess& cli, const QElapsedTimer& clock) {
        Outcome outcome;
        EXPECT_TRUE(QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, WAIT_MS));
        outcome.ms = clock.elapsed();
        outcome.code = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
        outcome.out = QString::fromUtf8(cli.readAllStandardOutput());
        outcome.err = QString::fromUtf8(cli.readAllStandardError());
        return outcome;
    }

    // Starts qln72t-sim linked as COMn; returns once the link is there.
    void StartSim(int com, const QStringList& args) {
        auto sim = std::make_unique<QProcess>();
        sim->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim->start(QStringLiteral(QLN_SIM_PATH),
                   QStringList{QStringLiteral("--port-dir"), m_dir.path(), QStringLiteral("--com"),
                               QString::number(com)} +
                       args);
        ASSERT_TRUE(sim->waitForStarted(WAIT_MS));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim->canReadLine(); }, WAIT_MS));
        m_sims.push_back(std::move(sim));
    }

    // Links COMn to a device of this process.
    void Link(int com, const QString& device) {
        ASSERT_TRUE(QFile::link(device, m_dir.filePath(QStringLiteral("COM%1").arg(com))));
    }

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<QProcess>> m_sims;
    QMap<QString, QString> m_env; // set for each run of qln72t
};

inline QStringList Args(const QString& line) {
    return line.split(u' ', Qt::SkipEmptyParts);
}
