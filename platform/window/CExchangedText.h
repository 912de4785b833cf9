#pragma once

#include <QString>
#include <QStringView>

class CMultiLineEdit;

// A text field that mostly grows at its end and is exchanged with a multi-line
// edit on every event, as the receive echo is. It remembers which box was last
// shown how much of it, and the box's change count then; it forgets that on
// every change other than growing. So the exchange reads an unchanged box
// without copying it, and shows only what has grown since.
class CExchangedText {
public:
    CExchangedText() = default;

    const QString& Str() const { return m_str; }
    qsizetype size() const { return m_str.size(); }
    bool isEmpty() const { return m_str.isEmpty(); }

    CExchangedText& operator+=(QStringView more) {
        m_str += more;
        return *this;
    }
    CExchangedText& operator+=(QLatin1StringView more) {
        m_str += more;
        return *this;
    }
    CExchangedText& operator=(const QString& text) {
        m_str = text;
        m_pShownIn = nullptr;
        return *this;
    }
    void clear() {
        m_str.clear();
        m_pShownIn = nullptr;
    }

    // True while the box holds exactly what it was last shown of this text,
    // and the text has only grown since.
    bool IsShownIn(const CMultiLineEdit* box) const;
    // What was added since the box was last shown this text.
    QStringView Unshown() const { return QStringView(m_str).sliced(m_nShown); }
    // Back to what the box shows.
    void DropUnshown() { m_str.truncate(m_nShown); }
    // The box now holds the whole text.
    void MarkShown(const CMultiLineEdit* box);

private:
    QString m_str;
    const CMultiLineEdit* m_pShownIn = nullptr;
    quint64 m_nShownChangeCount = 0;
    qsizetype m_nShown = 0;
};
