// The dialog's integer rule against Qt's own number reading: a text is taken
// exactly when its first 31 characters, less surrounding blanks and tabs, are
// an optional sign and decimal digits whose value fits in 32 bits.
#include "FuzzCheck.h"
#include "platform/window/IntegerText.h"

#include <QString>
#include <limits>

namespace {
bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool IsSignedDigits(const QString& text) {
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<int> value = ParseDialogInteger(text);

    QString core = text.left(31);
    while (!core.isEmpty() && IsBlank(core.front()))
        core.remove(0, 1);
    while (!core.isEmpty() && IsBlank(core.back()))
        core.chop(1);
    bool ok = false;
    const qlonglong expected = IsSignedDigits(core) ? core.toLongLong(&ok, 10) : 0;
    const bool fits = ok && expected >= std::numeric_limits<int>::min() &&
                      expected <= std::numeric_limits<int>::max();

    FUZZ_CHECK(value.has_value() == fits);
    if (value) {
        FUZZ_CHECK(*value == expected);
        FUZZ_CHECK(ParseDialogInteger(QString::number(*value)) == value);
    }
    return 0;
}
