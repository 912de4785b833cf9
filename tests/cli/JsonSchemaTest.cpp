// The --json format's schema: the objects qln72t writes conform to it (the
// process tests hold every object they read against it), and a drift between
// the two is caught: a renamed or unknown field, a wrong type, a value the
// schema does not list, a missing version.
#include "tests/support/JsonSchema.h"
#include "cli/CliOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// What PrintJsonLine writes for the object.
QJsonObject Written(const QJsonObject& object) {
    // The object goes through the real writer and back through the parser, so the tests judge the
    // text qln72t would print, including what PrintJsonLine adds, and not the object passed in.
    QString line;
    QTextStream out(&line);
    PrintJsonLine(out, object);
    out.flush();
    // A line that does not parse gives an empty object here and no error, so such a failure shows
    // up only in the caller's checks.
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

// There is no "v" here on purpose: it has to come from PrintJsonLine, which the version check
// below relies on.
const QJsonObject READ_ADDRESS{{"kind", "result"},
                               {"port", "COM3"},
                               {"device", "/dev/ttyUSB0"},
                               {"command", "read-address"},
                               {"request", "68 02 01 03"},
                               {"reply", "68 04 02 05 0b"},
                               {"address", 5}};

TEST(JsonSchema, WrittenObjectsCarryTheVersionAndConform) {
    const QJsonObject result = Written(READ_ADDRESS);
    EXPECT_EQ(result.value("v").toInt(), JSON_FORMAT_VERSION);
    // Check returns the list of faults, and an empty list means the object conforms. The second
    // call runs only on failure, to print them.
    EXPECT_TRUE(CJsonSchema::Qln72t().Check(result).isEmpty())
        << CJsonSchema::Qln72t().Check(result).join(u'\n').toStdString();
    const QJsonObject notice = Written({{"kind", "notice"}, {"port", "COM3"}, {"text", "gone"}});
    EXPECT_TRUE(CJsonSchema::Qln72t().Check(notice).isEmpty());
}

TEST(JsonSchema, DriftIsCaught) {
    struct Case {
        const char* what;
        QJsonObject object;
        const char* fault; // a part of the fault's text
    };
    // The object is taken by value, so the shared good object stays intact for the next case. An
    // absent key is added and a present one overwritten.
    const auto with = [](QJsonObject object, const char* key, const QJsonValue& value) {
        object[QLatin1String(key)] = value;
        return object;
    };
    // Removing an absent key changes nothing, so a misspelt key here leaves a conforming object
    // and its case fails for want of faults.
    const auto without = [](QJsonObject object, const char* key) {
        object.remove(QLatin1String(key));
        return object;
    };
    const QJsonObject good = Written(READ_ADDRESS);
    // Each case starts from a conforming object, so its fault comes from the change alone. The
    // version case holds only while 2 is not the current format version.
    const Case cases[] = {
        {"a renamed field", with(without(good, "address"), "addr", 5),
         "the object.addr is a field the schema does not name"},
        {"a wrong type", with(good, "address", "5"), "the object.address is string"},
        {"an unlisted error kind", with(with(good, "error", "x"), "error_kind", "timeout"),
         "the object.error_kind"},
        {"no version", without(good, "v"), "has no \"v\""},
        {"another version", with(good, "v", 2), "the object.v is 2"},
        {"an unknown kind", with(good, "kind", "results"), "matches none"},
        {"a missing field", without(good, "port"), "has no \"port\""},
        {"a bad step",
         Written({{"kind", "sensor"},
                  {"time", "t"},
                  {"port", "COM3"},
                  {"device", "/dev/ttyUSB0"},
                  {"old_address", 1},
                  {"new_address", 10},
                  {"steps", QJsonArray{QJsonObject{
                                {"step", "write-address"}, {"value", 10}, {"result", "done"}}}},
                  {"result", "ok"}}),
         "the object.steps[0].result"},
    };
    for (const Case& c : cases) {
        const QStringList faults = CJsonSchema::Qln72t().Check(c.object);
        // An object without faults ends the whole test, leaving later cases unrun, while a wrong
        // text below lets the loop go on.
        ASSERT_FALSE(faults.isEmpty()) << c.what;
        // One change can raise several faults: renaming "address" to "addr" both drops a field and
        // adds an unknown one. The expected part may therefore be in any of them.
        EXPECT_TRUE(faults.join(u'\n').contains(QLatin1String(c.fault)))
            << c.what << ": " << faults.join(u'\n').toStdString();
    }
}

} // namespace
