/*
 * Keeps the addresses of all live menu item records in one set, which the constructor and
 * destructor maintain, so that an item's data can be tested before it is used as a record.
 */
#include "controls/menu/COwnerDrawMenuItem.h"

#include "platform/draw/LiveCounts.h"
#include "platform/menu/AnsiText.h"

#include <unordered_set>

namespace {
std::unordered_set<const COwnerDrawMenuItem*>& LiveRecords() {
    static std::unordered_set<const COwnerDrawMenuItem*> records;
    return records;
}
} // namespace

COwnerDrawMenuItem::COwnerDrawMenuItem() {
    LiveRecords().insert(this);
}

COwnerDrawMenuItem::~COwnerDrawMenuItem() {
    LiveRecords().erase(this);
}

QByteArray COwnerDrawMenuItem::GetText() const {
    return m_text ? WideToAnsi(*m_text) : QByteArray();
}

void COwnerDrawMenuItem::SetText(const char* narrow) {
    if (narrow == nullptr) {
        m_text.reset();
        return;
    }
    const std::u16string wide = AnsiToWide(narrow);
    // The local string may end here because SetTextW stores its own copy.
    SetTextW(wide.c_str());
}

void COwnerDrawMenuItem::SetTextW(const char16_t* wide) {
    if (wide == nullptr)
        m_text.reset();
    else
        m_text = std::u16string(wide);
}

COwnerDrawMenuItem* COwnerDrawMenuItem::FromItemData(std::uintptr_t data) {
    auto* record = reinterpret_cast<COwnerDrawMenuItem*>(data);
    // The lookup compares addresses only and reads nothing through the pointer, which may not
    // point to a record.
    return LiveRecords().count(record) != 0 ? record : nullptr;
}

int LiveOwnerDrawMenuItemCount() {
    return static_cast<int>(LiveRecords().size());
}
