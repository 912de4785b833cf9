/*
 * Parses a short text in one pass: cut, trim, take a sign, then gather digits in 64 bits.
 */
#include "platform/window/IntegerText.h"

#include <cstdint>
#include <limits>

namespace {
bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}
} // namespace

std::optional<int> ParseDialogInteger(const QString& text) {
    const QString head = text.left(31);
    qsizetype begin = 0;
    qsizetype end = head.size();
    while (begin < end && IsBlank(head[begin]))
        ++begin;
    while (end > begin && IsBlank(head[end - 1]))
        --end;
    bool negative = false;
    if (begin < end && (head[begin] == QLatin1Char('+') || head[begin] == QLatin1Char('-'))) {
        negative = head[begin] == QLatin1Char('-');
        ++begin;
    }
    // Empty text, blanks alone and a lone sign end here.
    if (begin == end)
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = head[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        // Lets 2147483648 through, since it is valid after a minus. Stopping here also keeps 31
        // digits from overflowing the 64-bit sum.
        if (magnitude > std::int64_t{std::numeric_limits<int>::max()} + 1)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // With the sign known, 2147483648 without a minus is refused.
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(value);
}
