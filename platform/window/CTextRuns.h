#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// How a run of bytes reads as text: every byte as the same number of Latin-1
// characters, written by the owner of the text (the receive echo's "XX ").
class CByteGlyphs {
public:
    static constexpr int MAX_WIDTH = 8;

    // Throws std::invalid_argument unless every byte gets the same number of
    // characters, between 1 and MAX_WIDTH, all of them Latin-1.
    explicit CByteGlyphs(const std::function<std::string(std::uint8_t)>& format);

    int Width() const { return m_nWidth; }
    const char* Of(std::uint8_t b) const { return m_chars.data() + b * MAX_WIDTH; }

private:
    std::array<char, 256 * MAX_WIDTH> m_chars{};
    int m_nWidth = 0;
};

// A text held as runs: runs of characters, and runs of bytes that read through
// their glyphs. Bytes appended at the end are stored once, as bytes, and
// copies of the text (or of part of it) share them: a copy costs its number
// of runs, not its length. Every offset counts characters of the text.
class CTextRuns {
public:
    CTextRuns() = default;
    explicit CTextRuns(QStringView text) { AppendText(text); }

    qsizetype size() const { return m_nSize; }
    bool isEmpty() const { return m_nSize == 0; }
    void clear();

    void AppendBytes(std::span<const std::uint8_t> bytes, const CByteGlyphs& glyphs);
    void AppendText(QStringView text);
    void Append(const CTextRuns& more);
    // The text between two offsets replaced by another; offsets are clamped.
    void Replace(qsizetype from, qsizetype to, QStringView text);
    void Truncate(qsizetype size) { Replace(size, m_nSize, {}); }

    CTextRuns Mid(qsizetype from, qsizetype to) const;
    QString Text(qsizetype from, qsizetype to) const;
    QString ToString() const { return Text(0, m_nSize); }
    char16_t At(qsizetype offset) const;
    bool operator==(QStringView text) const;

    // A run as it stands now; `bytes` stays valid until the next append.
    struct RunView {
        qsizetype start = 0;
        qsizetype length = 0;
        QStringView text;
        const std::uint8_t* bytes = nullptr;
        const CByteGlyphs* glyphs = nullptr;
        char16_t CharAt(qsizetype offset) const;
    };
    qsizetype RunCount() const { return static_cast<qsizetype>(m_runs.size()); }
    RunView RunAt(qsizetype index) const;
    // The run that holds the character at an offset (the last run at the end).
    qsizetype RunIndexOf(qsizetype offset) const;

private:
    struct ByteStore;
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        QString text;
        std::shared_ptr<ByteStore> store;
        qsizetype first = 0; // the run's first byte in the store
        const CByteGlyphs* glyphs = nullptr;
        bool IsBytes() const { return store != nullptr; }
    };

    // Makes a run boundary at the offset; returns the index of the run that
    // starts there (RunCount() at the end).
    qsizetype SplitAt(qsizetype offset);
    void AppendRun(Run run);
    void MergeTextRuns(qsizetype from, qsizetype to);
    void Restart(qsizetype from);

    std::vector<Run> m_runs;
    qsizetype m_nSize = 0;
};
