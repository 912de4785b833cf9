#pragma once

#include <QString>
#include <stdexcept>

// A serial operation the link refused. The text is for the operator: it says
// in Chinese what went wrong and what to do about it.
class CCommError : public std::runtime_error {
public:
    explicit CCommError(const QString& text)
        : std::runtime_error(text.toStdString()), m_strText(text) {}

    const QString& Text() const { return m_strText; }

private:
    QString m_strText;
};
