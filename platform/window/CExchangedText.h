#pragma once

#include "platform/window/CTextRuns.h"

#include <QString>
#include <QStringView>

class CMultiLineEdit;

// A text field that mostly grows at its end and is exchanged with a multi-line
// edit on every event, as the receive echo is. It holds its text as runs,
// whose bytes it shares with the box it was shown in, so every byte is held
// once. It remembers which box was last shown how much of it, and the box's
// change count then; it forgets that on every change other than growing. So
// the exchange reads an unchanged box without copying it, and shows only what
// has grown since.
class CExchangedText {
public:
    CExchangedText() = default;

    const CTextRuns& Runs() const { return m_text; }
    // The text itself, composed on demand.
    QString Str() const { return m_text.ToString(); }
    qsizetype size() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }

    void AppendBytes(std::span<const std::uint8_t> bytes, const CByteGlyphs& glyphs) {
        m_text.AppendBytes(bytes, glyphs);
    }
    CExchangedText& operator+=(QStringView more) {
        m_text.AppendText(more);
        return *this;
    }
    CExchangedText& operator=(const QString& text) {
        m_text = CTextRuns(text);
        m_pShownIn = nullptr;
        return *this;
    }
    CExchangedText& operator=(const CTextRuns& text) {
        m_text = text;
        m_pShownIn = nullptr;
        return *this;
    }
    void clear() {
        m_text.clear();
        m_pShownIn = nullptr;
    }

    // True while the box holds exactly what it was last shown of this text,
    // and the text has only grown since.
    bool IsShownIn(const CMultiLineEdit* box) const;
    // What was added since the box was last shown this text.
    CTextRuns Unshown() const { return m_text.Mid(m_nShown, m_text.size()); }
    // Back to what the box shows.
    void DropUnshown() { m_text.Truncate(m_nShown); }
    // The box now holds the whole text.
    void MarkShown(const CMultiLineEdit* box);

private:
    CTextRuns m_text;
    const CMultiLineEdit* m_pShownIn = nullptr;
    quint64 m_nShownChangeCount = 0;
    qsizetype m_nShown = 0;
};
