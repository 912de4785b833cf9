#include "platform/menu/NativeMenuTable.h"

#include <limits>
#include <unordered_map>

namespace {

// Handle values start above every 16-bit command id and only ever grow, so a
// stale handle kept somewhere can never name a newer menu.
constexpr UINT_PTR kFirstHandle = 0x00010000u;
constexpr UINT_PTR kLastHandle = std::numeric_limits<std::uint32_t>::max();

struct Table {
    std::unordered_map<UINT_PTR, NativeMenuData> menus;
    UINT_PTR next = kFirstHandle;
};

Table& Menus() {
    static Table table;
    return table;
}

} // namespace

HMENU MakeNativeMenu(bool popup) {
    Table& table = Menus();
    if (table.next > kLastHandle)
        return nullptr;
    const UINT_PTR value = table.next++;
    table.menus[value].popup = popup;
    return IdToMenu(value);
}

NativeMenuData* FindNativeMenu(HMENU menu) {
    Table& table = Menus();
    const auto found = table.menus.find(MenuToId(menu));
    return found != table.menus.end() ? &found->second : nullptr;
}

void EraseNativeMenu(HMENU menu) {
    Menus().menus.erase(MenuToId(menu));
}

int NativeMenuCount() {
    return static_cast<int>(Menus().menus.size());
}
