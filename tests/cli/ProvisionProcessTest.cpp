// qln72t provision as an installer runs it: sensors arrive on qln72t-sim
// processes (SIGUSR1 plays the next sensor being plugged in) or on a sensor
// served in this process whose line can lose or ignore requests.
#include "cli/CliJob.h"
#include "cli/ProvisionBell.h"
#include "cli/ProvisionLog.h"
#include "serial/ComNames.h"
#include "serial/PortLock.h"
#include "tests/cli/CliProcessFixture.h"
#include "tests/support/HostileLocks.h"
#include "tests/support/PtySensor.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

// A test starts a run with Begin, watches it through WaitFor and WaitForError, and closes it with
// End or Interrupt. The two waits take text out of the process's pipes and keep it in m_out and
// m_errText; End puts that text back in front of what Finish returns, so an Outcome holds the
// whole output however often the test looked at it on the way. Clock and texts are shared by all
// processes of a test, so only one run at a time can be watched: Begin wipes what the run before
// it left.
class Provision : public CliProcess {
protected:
    // Starts qln72t with these arguments and C.UTF-8 texts; it runs until stopped.
    void Begin(QProcess& cli, const QStringList& args,
               const QString& locale = QStringLiteral("C.UTF-8")) {
        m_clock.start();
        // Tests call Begin several times, also on the same QProcess. Without this, "set up (" from
        // the earlier run would satisfy WaitFor for the new one before it had done anything.
        m_out.clear();
        m_errText.clear();
        Launch(cli, args, locale);
    }

    // Waits until standard output holds this many lines with the piece of text.
    bool WaitFor(QProcess& cli, const QString& piece, qsizetype count = 1) {
        // The condition also holds once the process has exited, so a run that dies early does not
        // cost the full WAIT_MS. That is why the count is checked again after the wait: an exit
        // without the text gives false. The count runs from Begin, not from the last call, so the
        // second sensor is waited for with count 2.
        return QTest::qWaitFor(
                   [&] {
                       // Reading takes the bytes out of the QProcess for good; what is not kept in
                       // m_out here would be absent from the final Outcome.
                       m_out += QString::fromUtf8(cli.readAllStandardOutput());
                       return m_out.count(piece) >= count || cli.state() == QProcess::NotRunning;
                   },
                   WAIT_MS) &&
               m_out.count(piece) >= count;
    }

    // Ctrl+C, then the run to its end.
    Outcome Interrupt(QProcess& cli) {
        ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
        return End(cli);
    }

    Outcome End(QProcess& cli) {
        // Finish returns only what no wait has read yet. The earlier text goes in front, so that
        // counts over the whole run and checks of its last lines both hold.
        Outcome run = Finish(cli, m_clock);
        run.out = m_out + run.out;
        run.err = m_errText + run.err;
        return run;
    }

    // Waits until standard error holds the piece of text.
    bool WaitForError(QProcess& cli, const QString& piece) {
        // As in WaitFor, an exit ends the wait early and the text is then looked for once more.
        // Standard error has its own buffer, so waiting on one stream never loses text of the
        // other.
        return QTest::qWaitFor(
                   [&] {
                       m_errText += QString::fromUtf8(cli.readAllStandardError());
                       return m_errText.contains(piece) || cli.state() == QProcess::NotRunning;
                   },
                   WAIT_MS) &&
               m_errText.contains(piece);
    }

    // The index is the order in which the sensors were started, not the COM number: after
    // StartSim(5) and StartSim(6), Replug(0) swaps the sensor on COM5.
    void Replug(std::size_t sim) { ::kill(static_cast<pid_t>(m_sims[sim]->processId()), SIGUSR1); }

    // The same file for every run within a test, which is how a second run finds what the first
    // one logged. Cases that need an empty start remove it first.
    QString LogPath() const { return m_dir.filePath(QStringLiteral("station.csv")); }

    QList<QStringList> LogRecords() const {
        QFile log(LogPath());
        // An ASSERT returns from a void function only, so a helper with a result has to use
        // EXPECT.
        EXPECT_TRUE(log.open(QIODevice::ReadOnly));
        return CsvRecords(log.readAll());
    }

    // The header and the row that ended each sensor: every pending row is
    // ended by a later one of the same time and port.
    QList<QStringList> EndedRecords() const {
        QList<QStringList> ended;
        QList<QStringList> pending;
        for (const QStringList& record : LogRecords()) {
            // The columns are time, port, old address, new address, settings and result. value(5)
            // gives an empty text for a row that is too short, so such a row lands among the ended
            // ones and fails the caller's checks instead of reading past the end.
            if (record.value(5) == QLatin1String(LOG_RESULT_PENDING)) {
                pending << record;
                continue;
            }
            ended << record;
            // Time and port together name one sensor's set-up. Two pending rows and one "ok" row
            // with the same time on COM5 therefore come out as a single record, and a pending row
            // of COM6 with another port stays until its own end comes.
            pending.removeIf([&](const QStringList& p) {
                return p[0] == record.value(0) && p[1] == record.value(1);
            });
        }
        // Each caller thereby also checks that no sensor was left pending. A log of a run that was
        // killed in the middle of a sensor would fail here until something ends that row.
        EXPECT_TRUE(pending.isEmpty()) << pending.value(0).join(u',').toStdString();
        return ended;
    }

    QElapsedTimer m_clock;
    QString m_out;
    QString m_errText;
};

// Keeps the order of the output. Callers may take value(0) of the result without checking the
// size: with no match it is an empty object, whose missing members then fail the comparisons.
QList<QJsonObject> OfKind(const QList<QJsonObject>& objects, const char* kind) {
    QList<QJsonObject> found;
    for (const QJsonObject& object : objects) {
        if (object.value(QStringLiteral("kind")).toString() == QLatin1String(kind))
            found << object;
    }
    return found;
}

// Two ports at once, sensors arriving one after another on each (one port
// away for a while in between, as a USB adapter is): every sensor gets its
// own address and the settings, and the run ends once the last is given.
TEST_F(Provision, SeveralPortsShareOneCounterUntilTheAddressesAreUsedUp) {
    StartSim(5, Args(QStringLiteral("--replug-address 1")));
    StartSim(6, Args(QStringLiteral("--replug-address 1 --replug-gap 800")));
    QProcess cli;
    Begin(cli, Args(QStringLiteral("--json --port COM5 --port COM6 provision --first 10 --last 13 "
                                   "--set-baud 38400 --output-mode answer --output-content "
                                   "card-number --log ")) +
                   QStringList{LogPath()});
    // Both first sensors must be reported before either is swapped, or a swap could take one away
    // in the middle of its set-up. It also fixes who gets what: the first two share 10 and 11, the
    // later two 12 and 13.
    ASSERT_TRUE(WaitFor(cli, QStringLiteral("\"kind\":\"sensor\""), 2)) << m_out.toStdString();
    Replug(0);
    Replug(1);
    // No Ctrl+C here: 10 to 13 are four addresses for two sensors on each of two ports, and the
    // run has to end by itself after the fourth.
    const Outcome run = End(cli);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();

    const QList<QJsonObject> objects = run.Json();
    for (const QJsonObject& object : objects)
        EXPECT_FALSE(object.value(QStringLiteral("kind")).toString().isEmpty());
    ASSERT_FALSE(objects.isEmpty());
    EXPECT_EQ(objects.first().value(QStringLiteral("kind")).toString(), u"start");
    EXPECT_EQ(objects.first().value(QStringLiteral("next_address")).toInt(), 10);
    // The power-cycle note, once, at the start.
    EXPECT_EQ(run.out.count(QStringLiteral("powered off and on again")), 1)
        << run.out.toStdString();

    const QList<QJsonObject> sensors = OfKind(objects, "sensor");
    ASSERT_EQ(sensors.size(), 4) << run.out.toStdString();
    // The ports race for the shared counter, so the order of the addresses is not fixed. They are
    // collected as reported and sorted before they are compared with 10 to 13.
    QList<int> given;
    QMap<QString, int> perPort;
    for (const QJsonObject& sensor : sensors) {
        EXPECT_EQ(sensor.value(QStringLiteral("result")).toString(), u"ok");
        EXPECT_EQ(sensor.value(QStringLiteral("old_address")).toInt(), 1);
        given << sensor.value(QStringLiteral("new_address")).toInt();
        ++perPort[sensor.value(QStringLiteral("port")).toString()];
        QStringList steps;
        for (const QJsonValue& step : sensor.value(QStringLiteral("steps")).toArray()) {
            // Flattens each step to text such as "write-address=12 ok", so that one comparison
            // covers the names, values, results and order of all steps. The detour through
            // toVariant is needed because toString on a JSON number gives an empty text, and 38400
            // may be a number where "answer" is a text.
            steps << step[QStringLiteral("step")].toString() + u'=' +
                         step[QStringLiteral("value")].toVariant().toString() + u' ' +
                         step[QStringLiteral("result")].toString();
        }
        EXPECT_EQ(steps.join(u',').toStdString(),
                  QStringLiteral("write-address=%1 ok,set-baud=38400 ok,output-mode=answer ok,"
                                 "output-content=card-number ok")
                      .arg(given.last())
                      .toStdString());
    }
    std::sort(given.begin(), given.end());
    EXPECT_EQ(given, (QList<int>{10, 11, 12, 13}));
    EXPECT_EQ(perPort.value(QStringLiteral("COM5")), 2);
    EXPECT_EQ(perPort.value(QStringLiteral("COM6")), 2);
    const QJsonObject summary = objects.last();
    EXPECT_EQ(summary.value(QStringLiteral("kind")).toString(), u"summary");
    EXPECT_EQ(summary.value(QStringLiteral("set_up")).toInt(), 4);
    // With 13 given out there is no next address, and the summary says so with null instead of 14.
    EXPECT_TRUE(summary.value(QStringLiteral("next_address")).isNull());

    // The log: a row per sensor, the local time with its offset.
    const QList<QStringList> records = EndedRecords();
    // The header and one ended row for each of the four sensors.
    ASSERT_EQ(records.size(), 5);
    EXPECT_EQ(records[0].join(u','), QLatin1String(CProvisionLog::Header()));
    static const QRegularExpression isoTime(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)"));
    QList<int> logged;
    for (qsizetype i = 1; i < records.size(); ++i) {
        EXPECT_TRUE(isoTime.match(records[i][0]).hasMatch()) << records[i][0].toStdString();
        EXPECT_EQ(records[i][2], u"1");
        EXPECT_EQ(records[i][5], u"ok");
        logged << records[i][3].toInt();
    }
    // Sorted like the reported addresses, because rows of two ports may be written in either
    // order.
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, given);

    // The sensors plugged in last hold their new addresses.
    const Outcome read = Run(Args(QStringLiteral("--json --port COM5 --port COM6 read-address")));
    QList<int> held;
    for (const QJsonObject& result : read.Json())
        held << result.value(QStringLiteral("address")).toInt();
    std::sort(held.begin(), held.end());
    // The sensors that got 10 and 11 were unplugged by the two Replug calls, so only the holders
    // of the last two addresses can still answer.
    EXPECT_EQ(held, (QList<int>{12, 13}));
}

// The same log again: what it gave out is not given again, a sensor holding
// such an address is reported and left alone, and Ctrl+C while waiting ends
// the run with its summary and 0.
TEST_F(Provision, ARestartWithTheLogContinuesIt) {
    {
        // Three sensors are on record: one got 10, one failed and has no new address, one got 11.
        // The failed row counts as a sensor but uses up nothing, so the next address is 12. The
        // surrounding block closes the file, and so flushes it, before the run opens it.
        QFile log(LogPath());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(QByteArray(CProvisionLog::Header()) + "\n" +
                  "2024-05-01T10:00:00.000+02:00,COM5,1,10,,ok\n"
                  "2024-05-01T10:01:00.000+02:00,COM5,1,,,\"failed: not taken, \"\"1\"\"\"\n"
                  "2024-05-01T10:02:00.000+02:00,COM5,1,11,,ok"); // cut off before its line end
    }
    // COM5 carries a sensor that holds 11, which the log already gave out, so it must be skipped.
    // The one on COM6 is still at address 1 and must get 12.
    StartSim(5, Args(QStringLiteral("--address 11")));
    StartSim(6, {});
    QProcess cli;
    Begin(cli,
          Args(QStringLiteral("--port COM5 --port COM6 provision --first 10 --last 20 --log ")) +
              QStringList{LogPath()});
    // The two ports may report in either order. Both waits work regardless, since m_out keeps
    // everything read since Begin and the second wait also finds text that came before the first.
    ASSERT_TRUE(WaitFor(cli, QStringLiteral("skipped")));
    ASSERT_TRUE(WaitFor(cli, QStringLiteral("set up ("))) << m_out.toStdString();
    const Outcome run = Interrupt(cli);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(
        QStringLiteral("Continuing the log %1: it holds 3 sensors").arg(LogPath())))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("the next is 12.")));
    EXPECT_TRUE(run.out.contains(QStringLiteral(": address 11 was given out by an earlier run (see "
                                                "the log): skipped, left as it is (")));
    EXPECT_TRUE(run.out.contains(QStringLiteral(": address 1 -> 12: set up (")));
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("set up one sensor, skipped one.\n"
                                                "next free address: 13\n")))
        << run.out.toStdString();

    const QList<QStringList> records = EndedRecords();
    // The header, the three old rows and the two new ones. Had the run appended straight after the
    // cut-off "ok", the old last row and the first new one would have merged into one record.
    ASSERT_EQ(records.size(), 6);
    EXPECT_EQ(records[3][3], u"11") << "the cut-off row stays whole";
    // Which port finished first is not fixed, so the new-address columns are sorted; the empty one
    // of the skipped sensor sorts before "12".
    QStringList added = {records[4][3], records[5][3]};
    added.sort();
    EXPECT_EQ(added, (QStringList{QString(), QStringLiteral("12")})) << "skipped: no new address";

    // Logs that cannot be continued are refused before anything is sent.
    const auto refused = [&](const QByteArray& contents, int code, const char* piece) {
        // Writes a fresh log for each call and expects the run to give up on it: the given exit
        // code, the reason on standard error, and nothing on standard output, not even the start
        // line.
        QFile bad(m_dir.filePath(QStringLiteral("bad.csv")));
        bad.remove();
        EXPECT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(contents);
        bad.close();
        const Outcome r = Run(Args(QStringLiteral("--port COM6 provision --first 10 --log ")) +
                              QStringList{bad.fileName()});
        EXPECT_EQ(r.code, code) << contents.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(piece))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    };
    refused("time,port\n", 2, "not a provision log: its first line should be");
    // A short row is refused unless it is the last one and has no line end.
    refused(QByteArray(CProvisionLog::Header()) + "\n2024,COM5,1,1\n2024,COM5,1,12,,ok\n", 2,
            "record 1 has 4 columns");
    // The row has all its columns, but 300 is more than the single address byte of a request can
    // carry, so the value itself is named in the refusal.
    refused(QByteArray(CProvisionLog::Header()) + "\n2024,COM5,1,300,,ok\n", 2, "\"300\"");
    // Another run holds it.
    const int held = ::open(QFile::encodeName(LogPath()).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    Outcome r = Run(Args(QStringLiteral("--port COM6 provision --first 10 --log ")) +
                    QStringList{LogPath()});
    // A log in use ends with 4, while a log whose contents or kind is wrong ends with 2, so a
    // script can tell the case worth trying again from the one that needs another file.
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(r.err.contains(QStringLiteral("in use by another provision run")))
        << r.err.toStdString();
    ::close(held);
    for (const QString& notAFile : {m_dir.path(), QStringLiteral("/dev/null")}) {
        r = Run(Args(QStringLiteral("--port COM6 provision --first 10 --log ")) +
                QStringList{notAFile});
        EXPECT_EQ(r.code, 2) << notAFile.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("not a regular file"))) << r.err.toStdString();
    }
}

// A write-address without its reply: the address read back decides whether
// it is used up; either way the sensor is reported failed and the run ends 1.
TEST_F(Provision, AnUnconfirmedWriteIsReadBack) {
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "taken, reply lost" : "never heard");
        CPtySensor sensor;
        // The command gets no reply in either round. The second argument says whether the sensor
        // still carries it out: with true it moves to address 10 in silence, with false it stays
        // at 1.
        sensor.Model().SetUnanswered(CMD_WRITE_ADDRESS, taken);
        QProcess cli;
        // The short timeout keeps the certain loss of a reply cheap. The baud setting is there to
        // show whether set-up goes on after the read-back.
        Begin(cli, QStringList{QStringLiteral("--json"), QStringLiteral("--timeout"),
                               QStringLiteral("200"), QStringLiteral("--port"), sensor.SlavePath(),
                               QStringLiteral("provision"), QStringLiteral("--first"),
                               QStringLiteral("10"), QStringLiteral("--set-baud"),
                               QStringLiteral("9600")});
        ASSERT_TRUE(WaitFor(cli, QStringLiteral("\"kind\":\"sensor\"")));
        const Outcome run = Interrupt(cli);
        EXPECT_EQ(run.code, 1);
        const QList<QJsonObject> objects = run.Json();
        const QJsonObject result = OfKind(objects, "sensor").value(0);
        EXPECT_EQ(result.value(QStringLiteral("result")).toString(), u"failed");
        EXPECT_EQ(result.value(QStringLiteral("error_kind")).toString(), u"no-reply");
        // This is what the decision rests on. Reading back 10 proves that the write arrived, while
        // 1 proves that the address is still free, although the missing reply looks the same in
        // both rounds.
        EXPECT_EQ(result.value(QStringLiteral("read_back")).toInt(), taken ? 10 : 1);
        const QJsonArray steps = result.value(QStringLiteral("steps")).toArray();
        const QJsonObject summary = OfKind(objects, "summary").value(0);
        EXPECT_EQ(summary.value(QStringLiteral("failed")).toArray().size(), 1);
        if (taken) {
            // It holds the address: used up, and its settings follow.
            EXPECT_EQ(result.value(QStringLiteral("new_address")).toInt(), 10);
            // The write and the baud setting. The write stays failed for lack of a reply, but the
            // sensor now has its address, so leaving the setting out would only give it a
            // half-done set-up.
            ASSERT_EQ(steps.size(), 2);
            EXPECT_EQ(steps[1][QStringLiteral("result")].toString(), u"ok");
            EXPECT_EQ(summary.value(QStringLiteral("next_address")).toInt(), 11);
            EXPECT_EQ(sensor.Model().Address(), 10);
        } else {
            // No sensor took it: it goes to the next one.
            EXPECT_TRUE(result.value(QStringLiteral("new_address")).isNull());
            EXPECT_EQ(steps.size(), 1);
            EXPECT_EQ(summary.value(QStringLiteral("next_address")).toInt(), 10);
            EXPECT_EQ(sensor.Model().Address(), 1);
        }
        // 0a is address 10. The two requests stand directly one after the other, which shows that
        // the write was not repeated before the address was read.
        EXPECT_TRUE(Hex(sensor.Received()).contains(QStringLiteral("68 04 02 0a 10 68 03 07 0a")))
            << "the write, then the read-back: " << Hex(sensor.Received()).toStdString();
    }
}

// Ctrl+C while a setting waits for its reply: the wait runs out, the sensor
// is reported and logged with what was left undone, and nothing more is sent.
TEST_F(Provision, CtrlCEndsAfterTheStepInProgress) {
    CPtySensor sensor;
    // Neither answered nor carried out, so the run sits in its wait for the reply when the signal
    // comes.
    sensor.Model().SetUnanswered(CMD_SET_BAUD, false);
    QProcess cli;
    Begin(cli,
          QStringList{QStringLiteral("--timeout"), QStringLiteral("1500"), QStringLiteral("--port"),
                      sensor.SlavePath(), QStringLiteral("provision"), QStringLiteral("--first"),
                      QStringLiteral("10"), QStringLiteral("--set-baud"), QStringLiteral("38400"),
                      QStringLiteral("--output-mode"), QStringLiteral("answer"),
                      QStringLiteral("--log"), LogPath()});
    const QString setBaud = QStringLiteral("68 04 03 04 0b");
    // Once the sensor has received the request, the run can only be waiting for the reply, with
    // 1500 ms to do so. A signal sent on a guess of the time could come before the step had
    // started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Hex(sensor.Received()).contains(setBaud); }, WAIT_MS));
    const Outcome run = Interrupt(cli);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral(
        ": address 1 -> 10, set-baud 38400 failed (no reply within 1500 ms (sent once)), "
        "output-mode answer not done (interrupted, not sent): FAILED (")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("set up 0 sensors, one failed.\nfailed: ")))
        << run.out.toStdString();
    // Address 10 was written and confirmed before the setting failed, so it is used up even though
    // the sensor counts as failed.
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("next free address: 11\n")));
    // The request for the output mode, the step after the interrupted one, must never have reached
    // the line.
    EXPECT_FALSE(Hex(sensor.Received()).contains(QStringLiteral("68 04 04 03 0b")));
    EXPECT_EQ(sensor.Model().Address(), 10);
    const QList<QStringList> records = EndedRecords();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[1][3], u"10");
    // The settings column keeps one entry for each setting asked for, with its outcome, so the log
    // tells a setting that was tried without a reply from one that was never sent.
    EXPECT_EQ(records[1][4], u"set-baud=38400 no-reply; output-mode=answer interrupted");
    EXPECT_TRUE(records[1][5].startsWith(QStringLiteral("failed: ")))
        << records[1][5].toStdString();
}

// A line that sends every request back (an RS-485 adapter hearing itself):
// no echo is taken for a sensor or for a setting's confirmation.
TEST_F(Provision, AnEchoingLineIsNotTakenForTheSensor) {
    CPtySensor sensor;
    // Every request comes back ahead of any reply. With set-baud left unanswered the echo is all
    // that arrives for it, and a run that took the echo for a reply would report the setting as
    // done.
    sensor.SetEcho(true);
    sensor.Model().SetUnanswered(CMD_SET_BAUD, false);
    CScriptedLine loopback({}, true); // nothing behind it
    QProcess cli;
    Begin(cli,
          QStringList{QStringLiteral("--json"), QStringLiteral("--timeout"), QStringLiteral("300"),
                      QStringLiteral("--port"), sensor.SlavePath(), QStringLiteral("--port"),
                      loopback.Path(), QStringLiteral("provision"), QStringLiteral("--first"),
                      QStringLiteral("10"), QStringLiteral("--set-baud"), QStringLiteral("38400"),
                      QStringLiteral("--output-mode"), QStringLiteral("answer")});
    ASSERT_TRUE(WaitFor(cli, QStringLiteral("\"kind\":\"sensor\"")));
    // The loopback line must have been asked several times before the run is stopped. Otherwise
    // the missing sensor on it would prove nothing: it might simply not have been polled yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loopback.reads >= 4; }, WAIT_MS));
    const Outcome run = Interrupt(cli);
    EXPECT_EQ(run.code, 1);
    const QList<QJsonObject> sensors = OfKind(run.Json(), "sensor");
    ASSERT_EQ(sensors.size(), 1) << run.out.toStdString();
    EXPECT_EQ(sensors[0].value(QStringLiteral("port")).toString(), sensor.SlavePath());
    EXPECT_TRUE(sensors[0].value(QStringLiteral("line_echoes")).toBool());
    const QJsonArray steps = sensors[0].value(QStringLiteral("steps")).toArray();
    ASSERT_EQ(steps.size(), 3);
    EXPECT_EQ(steps[0][QStringLiteral("result")].toString(), u"ok");
    EXPECT_EQ(steps[1][QStringLiteral("error_kind")].toString(), u"no-reply")
        << "the echo of set-baud is no confirmation";
    // A failed setting does not stop those after it: the output mode is sent and confirmed
    // although set-baud had no reply.
    EXPECT_EQ(steps[2][QStringLiteral("result")].toString(), u"ok");
    EXPECT_EQ(sensor.Model().Address(), 10);
}

// The frame the sensor hears, as the test looks for it in what it received.
QString RequestHex(const ByteVector& request) {
    // Without the white space at its ends the text can be found anywhere within the longer hex
    // text of what a sensor received, at its very end too.
    return QString::fromStdString(BytesToHexText(request)).trimmed();
}

// Sensors on one pseudo-terminal, swapped as an installer does: the line
// stays open, the sensor behind it changes. Every sensor that was ever on it
// keeps the address it ended with, as on a bus where they all come together.
class CStation {
public:
    CPtySensor line;
    // Filled by Swap only; the sensor now on the line is not in it and has to be added for any
    // check over all sensors.
    QList<int> bus; // the addresses of the sensors taken off the line

    // Takes the sensor off and puts a new one from the factory on, after a
    // silence of gapMs.
    void Swap(int gapMs) {
        // Must come before the model is replaced, since the address the old sensor ended with is
        // lost with it.
        bus << line.Model().Address();
        if (gapMs > 0) {
            // The terminal stays open, so an absent sensor shows itself only by not answering the
            // address poll. With no gap there is no silence at all, and the run has to notice the
            // new sensor by its address alone.
            line.Model().SetUnanswered(CMD_READ_ADDRESS, false);
            QTest::qWait(gapMs);
        }
        // A new model is back at address 1 and answers everything, which also ends the silence
        // above and any lost replies a test had set up for the sensor before.
        line.Model() = CSensorModel();
    }
    // No address on two sensors.
    bool AllDistinct() {
        // The sensor on the line counts as well: it may have been given an address that one in the
        // bus list already holds. After sorting, equal addresses are neighbours; a single sensor
        // is always distinct.
        QList<int> all = bus;
        all << line.Model().Address();
        std::sort(all.begin(), all.end());
        return std::adjacent_find(all.begin(), all.end()) == all.end();
    }
};

// Killed at the worst moments and started again on the same log with a new
// sensor: no address is ever held by two sensors, and the sensor whose write
// the log could not see end is named.
TEST_F(Provision, AKilledRunNeverGivesAnAddressTwice) {
    struct KillPoint {
        const char* what;
        QStringList settings;
        Byte unanswered; // its reply is lost: the wait for it is where the kill comes
        // The request the sensor must have received before the kill. Left empty, the kill comes
        // after the "set up (" line instead.
        ByteVector reached;
        bool unfinished; // the restart names address 10 as written and not confirmed
    };
    const QStringList baud = {QStringLiteral("--set-baud"), QStringLiteral("38400")};
    // In the first two the sensor carries the command out but its reply is lost, so it holds 10
    // while the run is still waiting. In the third nothing is muted (0) and the sensor is
    // finished, so the restart has nothing to warn about.
    const KillPoint points[] = {
        {"write-address sent", {}, CMD_WRITE_ADDRESS, BuildWriteAddressRequest(10), true},
        {"a setting pending", baud, CMD_SET_BAUD,
         SettingExchange(CliCommand::SetBaud, 38400).request, true},
        {"just after a line", baud, 0, {}, false},
    };
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.what);
        QFile::remove(LogPath());
        CStation station;
        if (point.unanswered != 0)
            station.line.Model().SetUnanswered(point.unanswered, true);
        // The long timeout keeps the run inside its wait when the kill comes. With a short one it
        // could give up by itself and log the failure, and the log would no longer be the one of a
        // killed run.
        const QStringList args =
            QStringList{
                QStringLiteral("--timeout"), QStringLiteral("5000"),      QStringLiteral("--port"),
                station.line.SlavePath(),    QStringLiteral("provision"), QStringLiteral("--first"),
                QStringLiteral("10"),        QStringLiteral("--log"),     LogPath()} +
            point.settings;
        QProcess cli;
        Begin(cli, args);
        if (point.reached.empty())
            ASSERT_TRUE(WaitFor(cli, QStringLiteral("set up ("))) << m_out.toStdString();
        else
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return Hex(station.line.Received()).contains(RequestHex(point.reached)); },
                WAIT_MS));
        // This is SIGKILL, which a process cannot catch, so the run gets no chance to log or
        // report anything more. All that the restart knows must already have been in the log when
        // the request went out.
        cli.kill();
        ASSERT_TRUE(cli.waitForFinished(WAIT_MS));
        EXPECT_EQ(station.line.Model().Address(), 10);

        station.Swap(0);
        QProcess again;
        // The arguments are the same, --first 10 included, so only the log can keep the second run
        // from giving 10 to the new sensor as well.
        Begin(again, args);
        ASSERT_TRUE(WaitFor(again, QStringLiteral("set up ("))) << m_out.toStdString();
        const Outcome run = Interrupt(again);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral(": address 1 -> 11"))) << run.out.toStdString();
        const QString check =
            QStringLiteral("address 10: written on %1 at ").arg(station.line.SlavePath());
        // An unfinished address is named twice, once at the start and once in the summary; a
        // finished one is not mentioned at all.
        EXPECT_EQ(run.out.count(check), point.unfinished ? 2 : 0)
            << "at the start and in the summary: " << run.out.toStdString();
        EXPECT_TRUE(!point.unfinished ||
                    run.out.contains(QStringLiteral(", not confirmed: check that sensor\n")));
        EXPECT_TRUE(station.AllDistinct()) << station.bus.value(0);
    }
}

// How a run meets real life: a sensor swapped quickly on an open line, the
// terminal closed, nobody reading the output, a log a crash cut short, an
// empty lock file a killed run left behind.
TEST_F(Provision, ARunEndsInOrderWhateverHappens) {
    const auto args = [](const CStation& station, const QString& log) {
        return QStringList{QStringLiteral("--port"),
                           station.line.SlavePath(),
                           QStringLiteral("provision"),
                           QStringLiteral("--first"),
                           QStringLiteral("10"),
                           QStringLiteral("--log"),
                           log};
    };
    struct Case {
        const char* what;
        // Each case is a function of its own without a result, so an ASSERT that fails leaves that
        // case only and the loop at the end goes on with the next.
        std::function<void()> play;
    };
    const auto swapped = [&](int gapMs) {
        // The returned function runs after this call has ended, so gapMs has to be copied. args
        // may stay a reference, as it lives until the end of the test, when all cases have been
        // played.
        return [this, gapMs, &args] {
            CStation station;
            QProcess cli;
            Begin(cli, args(station, LogPath()));
            ASSERT_TRUE(WaitFor(cli, QStringLiteral("set up ("))) << m_out.toStdString();
            station.Swap(gapMs);
            ASSERT_TRUE(WaitFor(cli, QStringLiteral("set up ("), 2)) << m_out.toStdString();
            const Outcome run = Interrupt(cli);
            EXPECT_EQ(run.code, 0);
            EXPECT_TRUE(run.out.contains(QStringLiteral(": address 1 -> 11: set up (")))
                << run.out.toStdString();
            EXPECT_TRUE(station.AllDistinct());
        };
    };
    const Case cases[] = {
        {"swapped with no gap", swapped(0)},
        {"swapped after 100 ms", swapped(100)},
        {"swapped after 500 ms", swapped(500)},
        {"a second Ctrl+C ends at once, and the log still knows",
         [&] {
             CStation station;
             // The sensor has its address and takes the baud setting, but the run never hears of
             // it and waits up to 5000 ms. Both signals have to fall into that wait.
             station.line.Model().SetUnanswered(CMD_SET_BAUD, true);
             QProcess cli;
             const QStringList slow =
                 QStringList{QStringLiteral("--timeout"), QStringLiteral("5000")} +
                 args(station, LogPath()) + Args(QStringLiteral("--set-baud 38400"));
             Begin(cli, slow);
             const QString setBaud =
                 RequestHex(SettingExchange(CliCommand::SetBaud, 38400).request);
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] { return Hex(station.line.Received()).contains(setBaud); }, WAIT_MS));
             ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
             // Two signals sent at once are one pending signal: the second comes after.
             QTest::qWait(200);
             ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
             EXPECT_EQ(End(cli).code, -1) << "ended by the signal, before the reply's wait ran out";
             station.Swap(0);
             // A plain run without the settings, on the log the interrupted one left. The new
             // sensor must get 11, and address 10 is named as unconfirmed at the start and in the
             // summary.
             Begin(cli, args(station, LogPath()));
             ASSERT_TRUE(WaitFor(cli, QStringLiteral("set up (")));
             const Outcome again = Interrupt(cli);
             EXPECT_TRUE(again.out.contains(QStringLiteral(": address 1 -> 11: set up (")));
             EXPECT_EQ(again.out.count(QStringLiteral("address 10: written on ")), 2)
                 << again.out.toStdString();
         }},
        {"the terminal hangs up",
         [&] {
             CStation station;
             QProcess cli;
             Begin(cli, args(station, LogPath()));
             ASSERT_TRUE(WaitFor(cli, QStringLiteral("set up (")));
             ::kill(static_cast<pid_t>(cli.processId()), SIGHUP);
             // The hang-up is sent once and must then work like Ctrl+C on a waiting run: summary,
             // exit code 0 and a log in which every sensor is ended.
             const Outcome run = End(cli);
             EXPECT_EQ(run.code, 0) << run.err.toStdString();
             EXPECT_TRUE(run.out.endsWith(QStringLiteral("set up one sensor.\n"
                                                         "next free address: 11\n")))
                 << run.out.toStdString();
             EXPECT_EQ(EndedRecords().size(), 2);
         }},
        {"standard output is full",
         [&] {
             CStation station;
             QProcess cli;
             // Every write to this device fails for lack of space. The first line of the run is
             // already lost, so it has to stop by itself before it changes a sensor, which is why
             // End is used and not Interrupt.
             cli.setStandardOutputFile(QStringLiteral("/dev/full"));
             Begin(cli, args(station, LogPath()));
             const Outcome run = End(cli);
             EXPECT_EQ(run.code, 4);
             EXPECT_TRUE(run.err.contains(QStringLiteral("cannot write the results")))
                 << run.err.toStdString();
             EXPECT_EQ(station.line.Model().Address(), 1) << "nobody would be told of it";
         }},
        {"the reader of the output goes",
         [&] {
             // qln72t provision | head -n 3: the note, the start line, the first sensor.
             CStation station;
             QProcess cli;
             QProcess head;
             // Has to be set before either process starts, as that is when the pipe is made.
             // WaitFor is of no use here, since the output goes to head and not to the test.
             cli.setStandardOutputProcess(&head);
             head.start(QStringLiteral("head"), {QStringLiteral("-n"), QStringLiteral("3")});
             Begin(cli, args(station, LogPath()));
             // Only when head is gone does the pipe have no reader. A sensor swapped in earlier
             // could still have its line accepted, and the loss would not be met where the test
             // expects it.
             ASSERT_TRUE(
                 QTest::qWaitFor([&] { return head.state() == QProcess::NotRunning; }, WAIT_MS));
             EXPECT_TRUE(head.readAllStandardOutput().contains("set up ("));
             station.Swap(0);
             const Outcome run = End(cli);
             EXPECT_EQ(run.code, 4);
             // The sensor whose line was lost is in the log; no third one is set up.
             const QList<QStringList> rows = EndedRecords();
             // The header and two sensors. The second was set up before its line could not be
             // written, so it holds 11 and must be on record.
             ASSERT_EQ(rows.size(), 3);
             EXPECT_EQ(rows[2][3], u"11");
         }},
        {"the addresses run out while another port sets up",
         [&] {
             // The simulated sensor answers late: the other port's sensor takes
             // the last address and is done long before it.
             StartSim(5, Args(QStringLiteral("--reply-delay 300")));
             CStation station;
             // There are two addresses for two ports. The fast sensor finishes while the slow one,
             // 300 ms behind with each reply, still has settings to get; ending the run when the
             // counter is empty would cut it short. Counting the last setting twice shows that
             // both were completed.
             const Outcome run =
                 Run(QStringList{QStringLiteral("--timeout"), QStringLiteral("5000"),
                                 QStringLiteral("--port"), station.line.SlavePath(),
                                 QStringLiteral("--port"), QStringLiteral("COM5")} +
                     Args(QStringLiteral("provision --first 10 --last 11 "
                                         "--set-baud 38400 --output-mode answer")));
             EXPECT_EQ(run.code, 0) << run.out.toStdString();
             EXPECT_EQ(run.out.count(QStringLiteral(", output-mode answer: set up (")), 2)
                 << run.out.toStdString();
         }},
        {"an empty lock file a killed run left",
         [&] {
             // Fresh, it is a lock being written and is waited for; once old,
             // with nobody holding the device, it is removed and the port used.
             CStation station;
             const QString lockPath = PortLockFilePath(station.line.SlavePath());
             const QByteArray native = QFile::encodeName(lockPath);
             const CHostileLockRemover remover(native);
             QFile lock(lockPath);
             ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
             lock.close();
             QProcess cli;
             Begin(cli, args(station, LogPath()));
             // Kept fresh until the run has met it, however slowly it starts.
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] {
                     // Null times mean the present moment. Setting them on every turn of the wait
                     // keeps the lock from growing old before the run has looked at it once.
                     utimensat(AT_FDCWD, native.constData(), nullptr, 0);
                     m_errText += QString::fromUtf8(cli.readAllStandardError());
                     return m_errText.contains(QStringLiteral("taken by another program"));
                 },
                 WAIT_MS));
             // Moves both file times ten seconds into the past, so that the lock is old at once
             // without the test having to wait.
             const timespec old[2] = {{time(nullptr) - 10, 0}, {time(nullptr) - 10, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, native.constData(), old, 0), 0);
             ASSERT_TRUE(WaitFor(cli, QStringLiteral("set up ("))) << m_errText.toStdString();
             EXPECT_EQ(Interrupt(cli).code, 0);
             EXPECT_EQ(m_errText.count(QStringLiteral("taken by another program")), 1);
         }},
        {"the log's last row was cut off",
         [&] {
             const QByteArray whole = QByteArray(CProvisionLog::Header()) +
                                      "\n2024-05-01T10:00:00.000+02:00,COM5,1,10,,ok\n";
             // The first cut leaves the address whole, since the comma after 11 shows that it is
             // complete. The second ends inside it: the "1" may be the start of 10, 11 or any
             // other, so no address can be read from that row.
             for (const char* cut : {"2024-05-01T10:02:00.000+02:00,COM5,1,11,set-ba",
                                     "2024-05-01T10:02:00.000+02:00,COM5,1,1"}) {
                 SCOPED_TRACE(cut);
                 const bool addressWhole = QByteArray(cut).endsWith("set-ba");
                 QFile log(LogPath());
                 // The run for the first cut has left its own rows in the file, so it is emptied
                 // for the second.
                 ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
                 log.write(whole + cut);
                 log.close();
                 CStation station;
                 QProcess cli;
                 Begin(cli, args(station, LogPath()));
                 ASSERT_TRUE(WaitFor(cli, QStringLiteral("set up ("))) << m_out.toStdString();
                 const Outcome run = Interrupt(cli);
                 EXPECT_EQ(run.code, 0) << run.err.toStdString();
                 // A whole address is reported as written and not confirmed; a cut one can only be
                 // reported as cut off. Either text comes twice, at the start and in the summary.
                 EXPECT_EQ(run.out.count(addressWhole
                                             ? QStringLiteral("address 11: written on COM5 at "
                                                              "10:02:00, not confirmed: check "
                                                              "that sensor\n")
                                             : QStringLiteral("was cut off before its address")),
                           2)
                     << run.out.toStdString();
                 // The whole 11 counts as used, so the new sensor gets 12. With the address cut,
                 // the log proves only 10 as given, and the new sensor gets 11.
                 EXPECT_TRUE(run.out.contains(addressWhole ? QStringLiteral("1 -> 12: set up")
                                                           : QStringLiteral("1 -> 11: set up")));
                 // Mended and marked, so that the next run reads the log again.
                 const QList<QStringList> rows = EndedRecords();
                 // The header, the whole row, the mended row and the new sensor.
                 ASSERT_EQ(rows.size(), 4);
                 // The mended row has all six columns again. What was not complete is dropped,
                 // "set-ba" in the one and the "1" in the other, and "cut-off" stands in the
                 // result column.
                 EXPECT_EQ(rows[2].join(u','),
                           addressWhole
                               ? QStringLiteral("2024-05-01T10:02:00.000+02:00,COM5,1,11,,cut-off")
                               : QStringLiteral("2024-05-01T10:02:00.000+02:00,COM5,1,,,cut-off"));
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gives addresses from 10 on, and many expect 10 or 11 by number. A log left by
        // the case before would move them all on.
        QFile::remove(LogPath());
        c.play();
    }
}

// The bells a run rings on a terminal, with when each came.
class CBellEar : public QObject {
public:
    CBellEar() : m_notifier(m_pty.MasterFd(), QSocketNotifier::Read) {
        m_clock.start();
        // The notifier fires only while events are being processed, which the waits of the test
        // do. A bell read late would get a late time, so the tests keep waiting while bells are
        // due.
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] {
            char buffer[512];
            const ssize_t n = ::read(m_pty.MasterFd(), buffer, sizeof buffer);
            // A failed read gives -1 and the loop does not run. Bells that arrive in one read get
            // nearly the same time, so a gap between two entries means that they were written
            // apart.
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == '\a')
                    bells << m_clock.elapsed();
            }
        });
    }
    QString Path() const { return QString::fromStdString(m_pty.SlavePath()); }

    QList<qint64> bells;

private:
    // Must stay declared before m_notifier, which is built from its descriptor. Members are
    // destroyed in reverse order, so the notifier also goes before the terminal it watches.
    CPseudoTerminal m_pty;
    QElapsedTimer m_clock;
    QSocketNotifier m_notifier;
};

// What a person who installs sensors all day needs of the run: a failure
// heard apart from a success, how far the station is, consent before a sensor
// with an address of its own is renumbered, ports that come and go on
// --port all, each reason for waiting told once, and the C locale in English.
TEST_F(Provision, SpeaksToTheInstaller) {
    const auto onLine = [](const CStation& station, const QString& more) {
        return QStringList{QStringLiteral("--port"), station.line.SlavePath()} + Args(more);
    };
    struct Case {
        const char* what;
        std::function<void()> play;
    };
    const Case cases[] = {
        {"a failure rings three bells, a success one, -q none",
         [&] {
             for (const bool quiet : {false, true}) {
                 SCOPED_TRACE(quiet ? "-q" : "bells");
                 CStation station;
                 CBellEar ear;
                 QProcess cli;
                 // Standard error goes to the terminal, where the ear hears the bells, so
                 // WaitForError would find nothing here. Standard output still comes through the
                 // pipe, and WaitFor works as usual.
                 cli.setStandardErrorFile(ear.Path());
                 Begin(cli, onLine(station, QStringLiteral("--timeout 1000 provision --first 10") +
                                                (quiet ? QStringLiteral(" -q") : QString())));
                 ASSERT_TRUE(WaitFor(cli, QStringLiteral("set up (")));
                 // The next sensor never hears its write-address: it fails.
                 station.Swap(0);
                 station.line.Model().SetUnanswered(CMD_WRITE_ADDRESS, false);
                 ASSERT_TRUE(WaitFor(cli, QStringLiteral("FAILED (")));
                 if (!quiet) {
                     // One bell for the success and three for the failure. They are awaited before
                     // the run is interrupted, because the three are spread over time and come
                     // after the FAILED line may already have been read.
                     ASSERT_TRUE(QTest::qWaitFor([&] { return ear.bells.size() >= 4; }, WAIT_MS));
                 }
                 const Outcome run = Interrupt(cli);
                 EXPECT_EQ(run.code, 1);
                 if (quiet) {
                     EXPECT_TRUE(ear.bells.isEmpty());
                     continue;
                 }
                 // The first entry is the success, the other three are the failure, so the two
                 // gaps checked are those from the second to the third and from the third to the
                 // fourth. The 20 ms allow for the time a bell takes to be read here.
                 ASSERT_EQ(ear.bells.size(), 4);
                 // Apart enough that no terminal rings them as one.
                 for (qsizetype i = 2; i < 4; ++i)
                     EXPECT_GE(ear.bells[i] - ear.bells[i - 1], CProvisionBell::GAP_MS - 20) << i;
             }
         }},
        {"progress with and without --last",
         [&] {
             for (const bool last : {true, false}) {
                 CStation station;
                 QProcess cli;
                 Begin(cli, onLine(station, QStringLiteral("--json provision --first 10") +
                                                (last ? QStringLiteral(" --last 12") : QString())));
                 ASSERT_TRUE(WaitFor(cli, QStringLiteral("\"kind\":\"sensor\"")));
                 const QJsonObject sensor = OfKind(Interrupt(cli).Json(), "sensor").value(0);
                 EXPECT_EQ(sensor.value(QStringLiteral("done")).toInt(), 1);
                 EXPECT_EQ(sensor.value(QStringLiteral("next_address")).toInt(), 11);
                 // toInt(-1) gives -1 for a member that is missing or not a number, which is how
                 // the counts must look without --last. With it, 10 to 12 make three in total, and
                 // two are left after the first.
                 EXPECT_EQ(sensor.value(QStringLiteral("total")).toInt(-1), last ? 3 : -1);
                 EXPECT_EQ(sensor.value(QStringLiteral("addresses_left")).toInt(-1), last ? 2 : -1);
                 // The second run has no log to go by, so it starts from 10 again and the new
                 // sensor gets it. With --last 11 that is one of two, with one address left.
                 station.Swap(0);
                 Begin(cli, onLine(station, QStringLiteral("provision --first 10") +
                                                (last ? QStringLiteral(" --last 11") : QString())));
                 ASSERT_TRUE(WaitFor(cli, QStringLiteral("set up (")));
                 EXPECT_TRUE(Interrupt(cli).out.contains(
                     last ? QStringLiteral("10: set up (1/2 done, one address left)\n")
                          : QStringLiteral("10: set up (1 done, next 11)\n")));
             }
         }},
        {"a sensor off the factory address is skipped, --renumber takes it",
         [&] {
             for (const bool renumber : {false, true}) {
                 CStation station;
                 station.line.Model().SetAddress(15);
                 QProcess cli;
                 Begin(cli,
                       onLine(station, QStringLiteral("provision --first 10") +
                                           (renumber ? QStringLiteral(" --renumber") : QString())));
                 // The run goes on polling in both rounds, so the test waits for the verdict on
                 // this sensor, whichever it is, and then interrupts. A skip is no failure: the
                 // exit code is 0 either way.
                 ASSERT_TRUE(WaitFor(cli, renumber ? QStringLiteral("set up (")
                                                   : QStringLiteral("skipped")));
                 const Outcome run = Interrupt(cli);
                 EXPECT_EQ(run.code, 0);
                 EXPECT_TRUE(run.out.contains(
                     renumber ? QStringLiteral(": address 15 -> 10: set up (")
                              : QStringLiteral(": address 15 is not the factory address 1: "
                                               "skipped, left as it is (--renumber gives it one "
                                               "too) (0 done, next 10)\n")))
                     << run.out.toStdString();
                 EXPECT_EQ(station.line.Model().Address(), renumber ? 10 : 15);
             }
         }},
        {"--port all takes a port linked while it runs and lets a pulled one go",
         [&] {
             // The machine's own ports are kept out of it: every other name is
             // linked to nothing.
             for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n) {
                 // COM5 is left out because the simulated sensor gets that name; links for COM6
                 // and COM7 are made here too and have to be removed before something real takes
                 // their place.
                 if (n != 5)
                     Link(n, QStringLiteral("/nonexistent"));
             }
             StartSim(5, {});
             CScriptedLine silent; // nothing on it ever answers
             QFile::remove(m_dir.filePath(QStringLiteral("COM7")));
             Link(7, silent.Path());
             // Given to the run through its environment, so it must be set before Begin. It
             // shortens the periods the run works with, which lets the test see a quiet port
             // within a second or so.
             m_env.insert(QStringLiteral("QLN72T_PROVISION_PERIODS"), QStringLiteral("300,800,50"));
             QProcess cli;
             Begin(cli, Args(QStringLiteral("--port all provision --first 10")));
             ASSERT_TRUE(WaitFor(cli, QStringLiteral("set up (")));
             // The link to nothing goes and a live sensor takes its name while the run is on, as
             // when an adapter is plugged in. The run has to find the port without a restart.
             QFile::remove(m_dir.filePath(QStringLiteral("COM6")));
             StartSim(6, {});
             ASSERT_TRUE(WaitFor(cli, QStringLiteral("set up ("), 2)) << m_out.toStdString();
             // Quiet for longer than its period: asked at most every 800 ms,
             // not every 250 ms.
             ASSERT_TRUE(QTest::qWaitFor([&] { return silent.reads >= 1; }, WAIT_MS));
             // Lets the line be quiet for longer than the 300 ms before counting starts, so that
             // the faster polling at the beginning is not counted.
             QTest::qWait(400);
             const qsizetype before = silent.reads;
             QTest::qWait(1000);
             // In 1000 ms a period of 800 ms allows one or two requests, while one of 250 ms would
             // bring about four.
             EXPECT_LE(silent.reads - before, 2);
             // The last one started is the sensor on COM6. Ending its process takes the device
             // away under the run, and it leaves the list because there is nothing left to stop
             // later.
             m_sims.back()->terminate();
             ASSERT_TRUE(m_sims.back()->waitForFinished(WAIT_MS));
             m_sims.pop_back();
             ASSERT_TRUE(WaitForError(cli, QStringLiteral("taken again")));
             const Outcome run = Interrupt(cli);
             EXPECT_EQ(run.code, 0);
             EXPECT_EQ(run.err.count(QStringLiteral("COM6 (")), 2) << run.err.toStdString();
             EXPECT_TRUE(run.err.contains(QStringLiteral(": waiting for a sensor\n")));
             EXPECT_TRUE(run.err.contains(QStringLiteral(": unplugged: taken again when it is "
                                                         "back\n")))
                 << run.err.toStdString();
             // The environment and the links belong to the fixture and outlive the case. Left in
             // place, the shortened periods and the links to nothing would be met by the cases
             // after it.
             m_env.clear();
             for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n)
                 QFile::remove(m_dir.filePath(ComPortName(n)));
         }},
        {"each reason for waiting is told once, in the tool's words",
         [&] {
             // After each swap the port is gone for 300 ms, so the run meets both reasons for
             // waiting again and again.
             StartSim(8, Args(QStringLiteral("--replug-address 1 --replug-gap 300")));
             QProcess cli;
             Begin(cli, Args(QStringLiteral("--port COM8 provision --first 10")));
             // Three sensors need two swaps. The third is not swapped, so that the run is
             // interrupted while the device is there.
             for (int sensor = 1; sensor <= 3; ++sensor) {
                 ASSERT_TRUE(WaitFor(cli, QStringLiteral("set up ("), sensor));
                 if (sensor < 3)
                     Replug(m_sims.size() - 1);
             }
             const Outcome run = Interrupt(cli);
             // One line for the missing device and one for the missing sensor. Two swaps bring
             // both states back, and neither may be told a second time.
             EXPECT_EQ(run.err.count(QStringLiteral("COM8 (")), 2) << run.err.toStdString();
             EXPECT_TRUE(run.err.contains(
                 QStringLiteral(": no device: waiting for one to be plugged in\n")));
             EXPECT_TRUE(run.err.contains(QStringLiteral(": waiting for a sensor\n")));
             EXPECT_FALSE(run.err.contains(QStringLiteral("choose the port again")));
         }},
        {"a loopback plug with nothing behind it is told once, plain and in JSON",
         [&] {
             const QString told = QStringLiteral(
                 "the line sends back what is sent (a loopback plug, or an RS-485 adapter that "
                 "hears its own transmitter), and no sensor answers behind it (still waiting)");
             for (const bool json : {false, true}) {
                 SCOPED_TRACE(json ? "--json" : "plain");
                 CScriptedLine loopback({}, true);
                 QProcess cli;
                 Begin(cli, QStringList{QStringLiteral("--port"), loopback.Path()} +
                                Args((json ? QStringLiteral("--json ") : QString()) +
                                     QStringLiteral("provision --first 10")));
                 ASSERT_TRUE(WaitForError(cli, json ? QStringLiteral("no sensor answers behind it")
                                                    : told));
                 // Polled on: each comes back, and none is told again.
                 const qsizetype polled = loopback.reads;
                 // Three more requests after the message give the run several chances to repeat
                 // it, so the count of one below means something.
                 ASSERT_TRUE(
                     QTest::qWaitFor([&] { return loopback.reads >= polled + 3; }, WAIT_MS));
                 const Outcome run = Interrupt(cli);
                 EXPECT_EQ(run.err.count(QStringLiteral("no sensor answers behind it")), 1)
                     << run.err.toStdString();
                 if (!json) {
                     EXPECT_TRUE(run.out.contains(QStringLiteral("set up 0 sensors")))
                         << run.out.toStdString();
                     EXPECT_TRUE(run.err.contains(loopback.Path() + QStringLiteral(": ") + told +
                                                  QStringLiteral("\n")))
                         << run.err.toStdString();
                     continue;
                 }
                 EXPECT_TRUE(OfKind(run.Json(), "sensor").isEmpty());
                 // The run may send other notices too, so it is enough that one of them has both
                 // the full text and the right port.
                 bool noticed = false;
                 for (const QJsonObject& notice : OfKind(run.ErrJson(), "notice"))
                     noticed = noticed ||
                               (notice.value(QStringLiteral("text")).toString() == told &&
                                notice.value(QStringLiteral("port")).toString() == loopback.Path());
                 EXPECT_TRUE(noticed) << run.err.toStdString();
             }
         }},
        {"LC_ALL=C is English whatever LANGUAGE says",
         [&] {
             CStation station;
             // The variable would ask for Chinese texts. Under the C locale, which Begin is given
             // here in place of C.UTF-8, it must have no effect.
             m_env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("zh_CN"));
             QProcess cli;
             Begin(cli, onLine(station, QStringLiteral("provision --first 10")),
                   QStringLiteral("C"));
             ASSERT_TRUE(WaitFor(cli, QStringLiteral("set up (")));
             EXPECT_TRUE(Interrupt(cli).out.contains(QStringLiteral("Waiting for sensors on ")));
             m_env.clear();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.play();
    }
}

} // namespace
