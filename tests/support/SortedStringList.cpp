/*
 * Keeps the strings in case-insensitive order and corrects the selected index on every insertion
 * and deletion, so that it follows its entry. Lookups ignore case too, and an index out of range
 * gives an empty text or no selection.
 */
#include "tests/support/SortedStringList.h"

#include <algorithm>

namespace {
bool LessIgnoringCase(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}
} // namespace

int CSortedStringList::FindStringExact(const QString& text) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (QString::compare(m_items[i], text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int CSortedStringList::AddString(const QString& text) {
    // An equal text goes after those already there: adding "com1" to "COM1", "COM2" returns index
    // 1.
    const auto at = std::upper_bound(m_items.begin(), m_items.end(), text, LessIgnoringCase);
    const int index = static_cast<int>(at - m_items.begin());
    m_items.insert(index, text);
    // The selected entry stays selected, as in a list box.
    if (m_nCurSel >= index)
        ++m_nCurSel;
    return index;
}

void CSortedStringList::DeleteString(int index) {
    if (index < 0 || index >= GetCount())
        return;
    m_items.removeAt(index);
    // Deleting the selected entry clears the selection; deleting one above it moves the index down
    // by one.
    if (m_nCurSel == index)
        m_nCurSel = -1;
    else if (m_nCurSel > index)
        --m_nCurSel;
}

QString CSortedStringList::GetText(int index) const {
    return index >= 0 && index < GetCount() ? m_items[index] : QString();
}

void CSortedStringList::SetCurSel(int index) {
    m_nCurSel = index >= 0 && index < GetCount() ? index : -1;
}
