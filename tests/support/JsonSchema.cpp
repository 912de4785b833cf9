/*
 * Checks JSON values against a JSON schema by walking both together, and collects a line of text
 * for each mismatch. Check starts CheckValue at the schema's root; CheckValue calls itself for
 * oneOf choices, object fields and array elements, lengthening the path text as it descends. Each
 * rule goes through Resolved first, so $ref is already merged when keywords are looked up. A
 * schema that failed to load leaves m_error set, which Check then reports instead of checking
 * anything.
 */
#include "tests/support/JsonSchema.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
QString TypeOf(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("boolean");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // JSON has a single numeric type, so a number counts as an integer when cutting off its
        // fraction changes nothing: 3.0 gives "integer", while 3.5 is cut to 3 and gives "number".
        return d == static_cast<double>(static_cast<qint64>(d)) ? QStringLiteral("integer")
                                                                : QStringLiteral("number");
    }
    case QJsonValue::String:
        return QStringLiteral("string");
    case QJsonValue::Array:
        return QStringLiteral("array");
    case QJsonValue::Object:
        return QStringLiteral("object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("undefined");
}

// A schema's type is one name or a list of names, of which one match is enough. TypeOf calls 3 an
// "integer", so "number" has to accept that too; the reverse does not hold, and 3.5 fails
// "integer".
bool TypeAllows(const QJsonValue& allowed, const QString& type) {
    const auto one = [&](const QString& name) {
        return name == type || (name == u"number" && type == u"integer");
    };
    if (allowed.isArray()) {
        for (const QJsonValue& name : allowed.toArray()) {
            if (one(name.toString()))
                return true;
        }
        return false;
    }
    return one(allowed.toString());
}

QString Shown(const QJsonValue& value) {
    if (value.isString())
        return u'"' + value.toString() + u'"';
    if (value.isObject() || value.isArray())
        return TypeOf(value);
    // A QJsonDocument holds only an array or an object, so a scalar is wrapped in an array and the
    // brackets are cut off again: true becomes "[true]", then "true".
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}
} // namespace

CJsonSchema::CJsonSchema(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("the schema %1 cannot be read: %2").arg(path, file.errorString());
        return;
    }
    QJsonParseError error{};
    // After a parse error the document is null and its object() empty. An empty schema would
    // accept every object, so m_error has to be set for Check to fail.
    m_schema = QJsonDocument::fromJson(file.readAll(), &error).object();
    if (error.error != QJsonParseError::NoError)
        m_error = QStringLiteral("the schema %1 is no JSON: %2").arg(path, error.errorString());
}

const CJsonSchema& CJsonSchema::Qln72t() {
    // Built on the first call and kept for the rest of the run, so the file is read once and the
    // returned reference stays valid.
    static const CJsonSchema schema(QStringLiteral(QLN_JSON_SCHEMA_PATH));
    return schema;
}

QJsonObject CJsonSchema::Resolved(const QJsonObject& rule) const {
    QJsonObject resolved = rule;
    // A $ref's own keywords beside it (a description) add to what it points at.
    while (resolved.contains(QStringLiteral("$ref"))) {
        // Taking $ref out lets the loop end, unless the target brings in a $ref of its own, which
        // the next round follows.
        const QString ref = resolved.take(QStringLiteral("$ref")).toString();
        QJsonObject target = m_schema;
        // mid(2) drops the leading "#/", so "#/$defs/range" walks from the schema's root to
        // "$defs" and then to "range".
        for (const QString& step : ref.mid(2).split(u'/', Qt::SkipEmptyParts))
            target = target.value(step).toObject();
        for (auto it = target.begin(); it != target.end(); ++it) {
            // Keywords already present win, so those beside the $ref override the target's.
            if (!resolved.contains(it.key()))
                resolved.insert(it.key(), it.value());
        }
    }
    return resolved;
}

void CJsonSchema::CheckValue(const QJsonValue& value, const QJsonObject& given,
                             const QString& where, QStringList& faults) const {
    const QJsonObject rule = Resolved(given);
    const QString type = TypeOf(value);
    if (rule.contains(QStringLiteral("type")) &&
        !TypeAllows(rule.value(QStringLiteral("type")), type)) {
        faults << QStringLiteral("%1 is %2, not %3")
                      .arg(where, type,
                           QString::fromUtf8(QJsonDocument(QJsonArray{rule.value("type")})
                                                 .toJson(QJsonDocument::Compact)));
        // With the wrong type, the remaining keywords would only add faults that follow from this
        // one.
        return;
    }
    if (rule.contains(QStringLiteral("const")) && value != rule.value(QStringLiteral("const")))
        faults << QStringLiteral("%1 is %2, not %3")
                      .arg(where, Shown(value), Shown(rule.value(QStringLiteral("const"))));
    if (rule.contains(QStringLiteral("enum")) &&
        !rule.value(QStringLiteral("enum")).toArray().contains(value))
        faults << QStringLiteral("%1 is %2, none of the values the schema lists")
                      .arg(where, Shown(value));
    if (rule.contains(QStringLiteral("oneOf"))) {
        int matches = 0;
        QStringList why;
        for (const QJsonValue& choice : rule.value(QStringLiteral("oneOf")).toArray()) {
            // Each choice is tried with a list of its own, since a failed choice is no fault as
            // long as exactly one other matches. Only its first fault is kept for the message.
            QStringList own;
            CheckValue(value, choice.toObject(), where, own);
            matches += own.isEmpty() ? 1 : 0;
            if (!own.isEmpty())
                why << own.first();
        }
        if (matches != 1) {
            // For an object of a kind the schema knows, only that kind's faults tell.
            const QJsonValue kind = value.toObject().value(QStringLiteral("kind"));
            QStringList kindFaults;
            for (const QJsonValue& choice : rule.value(QStringLiteral("oneOf")).toArray()) {
                const QJsonObject def = Resolved(choice.toObject());
                const QJsonObject kindRule = Resolved(
                    def.value(QStringLiteral("properties")).toObject().value("kind").toObject());
                // The isString test matters: without a "kind" field, kind is undefined and would
                // equal the missing "const" of a choice that has none.
                if (kind.isString() && (kindRule.value("const") == kind ||
                                        kindRule.value("enum").toArray().contains(kind)))
                    CheckValue(value, def, where, kindFaults);
            }
            // This stays empty when no choice names the kind or those that do all accept the
            // value; the count of matches then decides the message.
            if (!kindFaults.isEmpty())
                faults << kindFaults;
            else if (matches == 0)
                faults << QStringLiteral("%1 matches none of the schema's choices (%2)")
                              .arg(where, why.join(QStringLiteral("; ")));
            else
                faults << QStringLiteral("%1 matches %2 of the schema's choices")
                              .arg(where)
                              .arg(matches);
        }
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const QJsonObject properties = rule.value(QStringLiteral("properties")).toObject();
        for (const QJsonValue& name : rule.value(QStringLiteral("required")).toArray()) {
            // A field listed under properties but not under required may be missing without a
            // fault.
            if (!object.contains(name.toString()))
                faults << QStringLiteral("%1 has no \"%2\"").arg(where, name.toString());
        }
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString at = QStringLiteral("%1.%2").arg(where, it.key());
            // The path grows with each level, as in "the object.range", so a nested fault tells
            // where it lies. Extra fields are refused only by an explicit false; a missing
            // additionalProperties is undefined, which does not equal false, and lets them
            // through.
            if (properties.contains(it.key()))
                CheckValue(it.value(), properties.value(it.key()).toObject(), at, faults);
            else if (rule.value(QStringLiteral("additionalProperties")) == QJsonValue(false))
                faults << QStringLiteral("%1 is a field the schema does not name").arg(at);
        }
    }
    if (value.isArray() && rule.contains(QStringLiteral("items"))) {
        const QJsonArray items = value.toArray();
        // One rule serves all elements, and the index goes into the path, as in "the
        // object.list[2]". An empty array adds no faults.
        for (qsizetype i = 0; i < items.size(); ++i)
            CheckValue(items[i], rule.value(QStringLiteral("items")).toObject(),
                       QStringLiteral("%1[%2]").arg(where).arg(i), faults);
    }
}

QStringList CJsonSchema::Check(const QJsonObject& object) const {
    if (!m_error.isEmpty())
        return {m_error};
    QStringList faults;
    CheckValue(object, m_schema, QStringLiteral("the object"), faults);
    return faults;
}

QJsonObject CheckedJsonLine(const QString& line) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failure
    // the code runs on, and a line that did not parse yields an empty object to the caller.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    EXPECT_TRUE(doc.isObject()) << line.toStdString();
    const QStringList faults = CJsonSchema::Qln72t().Check(doc.object());
    EXPECT_TRUE(faults.isEmpty()) << line.toStdString() << "\n  "
                                  << faults.join(QStringLiteral("\n  ")).toStdString();
    return doc.object();
}
