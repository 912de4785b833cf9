#pragma once

// The --json format's schema (docs/qln72t-json.schema.json) as the tests hold
// qln72t's output against it: every object a test reads is checked, so that
// the document and the program cannot drift apart. Only what the schema uses
// is understood: type, const, enum, oneOf, $ref within the file, properties,
// required, additionalProperties false and items.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

class CJsonSchema {
public:
    // Reads the schema file; an unreadable or malformed one is a failed check.
    explicit CJsonSchema(const QString& path);
    // The project's own schema.
    static const CJsonSchema& Qln72t();

    // What is wrong with the object, one line a fault; empty when it conforms.
    QStringList Check(const QJsonObject& object) const;

private:
    void CheckValue(const QJsonValue& value, const QJsonObject& rule, const QString& where,
                    QStringList& faults) const;
    QJsonObject Resolved(const QJsonObject& rule) const;

    QJsonObject m_schema;
    QString m_error;
};

// Parses one line of qln72t's --json output and holds it against the schema:
// a line that is no JSON object, or an object that does not conform, fails
// the running test with the line and the faults.
QJsonObject CheckedJsonLine(const QString& line);
