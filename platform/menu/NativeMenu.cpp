/*
 * Implements the menu calls on top of the process-wide menu table: a handle is looked up there,
 * and the items live in the entry it names. Appending and replacing share one item builder, while
 * calls that address an item by command or position share one search, which yields the menu that
 * really holds the item and its index there. A pop-up item is tied to its sub-menu only by the
 * handle stored in its id, so walks over the tree look up each sub-menu again and pass over
 * handles that no longer exist.
 */
#include "platform/menu/NativeMenu.h"

#include "platform/draw/LiveCounts.h"
#include "platform/menu/NativeMenuTable.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The bits an item keeps; the addressing bit MF_BYPOSITION is not part of it.
constexpr UINT kItemBits = MF_GRAYED | MF_DISABLED | MF_BITMAP | MF_CHECKED | MF_POPUP |
                           MF_MENUBARBREAK | MF_MENUBREAK | MF_HILITE | MF_OWNERDRAW |
                           MF_SEPARATOR | MF_DEFAULT | MF_RIGHTJUSTIFY;

// Whether `inner` is `outer` or lies anywhere below it.
bool Contains(HMENU outer, HMENU inner) {
    std::vector<HMENU> pending{outer};
    std::vector<HMENU> seen;
    while (!pending.empty()) {
        HMENU menu = pending.back();
        pending.pop_back();
        if (menu == inner)
            return true;
        // A sub-menu reached through two items is expanded once, which also ends the walk if
        // handles ever lead back to a menu already visited.
        if (std::find(seen.begin(), seen.end(), menu) != seen.end())
            continue;
        seen.push_back(menu);
        if (const NativeMenuData* data = FindNativeMenu(menu))
            for (const NativeMenuItem& item : data->items)
                if (item.flags & MF_POPUP)
                    pending.push_back(IdToMenu(item.id));
    }
    return false;
}

// Fills a new item from the arguments of AppendMenuA and ModifyMenuA. Masking with kItemBits lets
// ModifyMenuA use one flags value both to address the old item and to describe the new one. On
// false the item may be half filled, so callers drop it.
bool BuildItem(HMENU menu, UINT flags, UINT_PTR id, const void* newItem, NativeMenuItem* item) {
    item->flags = flags & kItemBits;
    item->id = id;
    if (flags & MF_POPUP) {
        // A sub-menu must exist and may not hold the menu it is put into.
        HMENU sub = IdToMenu(id);
        if (!IsMenu(sub) || Contains(sub, menu))
            return false;
    }
    // Owner-drawn data is kept as a bare value and not read through, whereas text is copied, so
    // the caller's string need not outlive the call. Without MF_OWNERDRAW, a separator or bitmap
    // item ignores newItem.
    if (flags & MF_OWNERDRAW)
        item->data = reinterpret_cast<ULONG_PTR>(newItem);
    else if (!(flags & (MF_SEPARATOR | MF_BITMAP)) && newItem != nullptr)
        item->text = static_cast<const char*>(newItem);
    return true;
}

// The menu and index of an item: a position of this menu, or the first item
// with the command id (or sub-menu handle) searched depth first.
bool Locate(HMENU menu, UINT id, UINT flags, NativeMenuData** owner, std::size_t* index) {
    NativeMenuData* data = FindNativeMenu(menu);
    if (data == nullptr)
        return false;
    if (flags & MF_BYPOSITION) {
        if (id >= data->items.size())
            return false;
        *owner = data;
        *index = id;
        return true;
    }
    // One menu on the current search path, with the index of the item to look at next.
    struct Frame {
        NativeMenuData* data;
        std::size_t next;
    };
    std::vector<Frame> stack{{data, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.data->items.size()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before the item is examined, so the search resumes at the following
        // sibling once a sub-menu is done. Pushing that sub-menu may move the stack's storage, so
        // top must not be used after the push.
        const std::size_t at = top.next++;
        NativeMenuItem& item = top.data->items[at];
        // The item is compared before its sub-menu is entered, so a pop-up item can be found by
        // its handle and comes ahead of matches below it.
        if (item.id == id) {
            *owner = top.data;
            *index = at;
            return true;
        }
        if (item.flags & MF_POPUP)
            if (NativeMenuData* sub = FindNativeMenu(IdToMenu(item.id)))
                stack.push_back({sub, 0});
    }
    return false;
}

// The pointer leads into the owning menu's item vector, so it holds only until items are added
// there or that menu is destroyed.
const NativeMenuItem* LocateItem(HMENU menu, UINT id, UINT flags) {
    NativeMenuData* owner = nullptr;
    std::size_t index = 0;
    return Locate(menu, id, flags, &owner, &index) ? &owner->items[index] : nullptr;
}

} // namespace

HMENU CreateMenu() {
    return MakeNativeMenu(false);
}

HMENU CreatePopupMenu() {
    return MakeNativeMenu(true);
}

bool IsMenu(HMENU menu) {
    return FindNativeMenu(menu) != nullptr;
}

bool DestroyMenu(HMENU menu) {
    if (!IsMenu(menu))
        return false;
    // Depth first without recursion; a sub-menu shared by two items, or
    // destroyed already, is skipped.
    std::vector<HMENU> pending{menu};
    while (!pending.empty()) {
        HMENU next = pending.back();
        pending.pop_back();
        NativeMenuData* data = FindNativeMenu(next);
        if (data == nullptr)
            continue;
        // The sub-menu handles are collected first because erasing the entry frees the items that
        // hold them.
        for (const NativeMenuItem& item : data->items)
            if (item.flags & MF_POPUP)
                pending.push_back(IdToMenu(item.id));
        EraseNativeMenu(next);
    }
    return true;
}

bool AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, const void* newItem) {
    NativeMenuData* data = FindNativeMenu(menu);
    NativeMenuItem item;
    if (data == nullptr || !BuildItem(menu, flags, idNewItem, newItem, &item))
        return false;
    data->items.push_back(std::move(item));
    return true;
}

bool ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, const void* newItem) {
    NativeMenuData* owner = nullptr;
    std::size_t index = 0;
    NativeMenuItem item;
    // Both steps must succeed before anything changes, so a failed call leaves the old item as it
    // was. Building only reads the table, which keeps owner valid.
    if (!Locate(menu, position, flags, &owner, &index) ||
        !BuildItem(menu, flags, idNewItem, newItem, &item))
        return false;
    NativeMenuItem& old = owner->items[index];
    // A freshly built item has no check-mark bitmaps, so those given by SetMenuItemBitmaps are
    // carried over.
    item.checked = old.checked;
    item.unchecked = old.unchecked;
    // A sub-menu that the new item no longer opens goes with the old item.
    const bool dropsSubMenu =
        (old.flags & MF_POPUP) && !((item.flags & MF_POPUP) && item.id == old.id);
    // The handle is saved now because the assignment below overwrites the old item's id.
    const HMENU oldSub = IdToMenu(old.id);
    old = std::move(item);
    if (dropsSubMenu)
        DestroyMenu(oldSub);
    return true;
}

int GetMenuItemCount(HMENU menu) {
    const NativeMenuData* data = FindNativeMenu(menu);
    return data ? static_cast<int>(data->items.size()) : -1;
}

// The failure value has every bit set, so a caller must compare against it before testing single
// flags.
UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
    const NativeMenuItem* item = LocateItem(menu, id, flags);
    return item ? item->flags : std::numeric_limits<UINT>::max();
}

UINT GetMenuItemID(HMENU menu, int position) {
    const NativeMenuData* data = FindNativeMenu(menu);
    if (data == nullptr || position < 0 || static_cast<std::size_t>(position) >= data->items.size())
        return std::numeric_limits<UINT>::max();
    const NativeMenuItem& item = data->items[static_cast<std::size_t>(position)];
    return (item.flags & MF_POPUP) ? std::numeric_limits<UINT>::max() : static_cast<UINT>(item.id);
}

HMENU GetSubMenu(HMENU menu, int position) {
    const NativeMenuData* data = FindNativeMenu(menu);
    if (data == nullptr || position < 0 || static_cast<std::size_t>(position) >= data->items.size())
        return nullptr;
    const NativeMenuItem& item = data->items[static_cast<std::size_t>(position)];
    // A pop-up item can outlive its sub-menu when that was destroyed through its own handle; the
    // stale handle is then answered with null.
    return (item.flags & MF_POPUP) && IsMenu(IdToMenu(item.id)) ? IdToMenu(item.id) : nullptr;
}

int GetMenuStringA(HMENU menu, UINT id, char* buffer, int maxCount, UINT flags) {
    const NativeMenuItem* item = LocateItem(menu, id, flags);
    if (buffer != nullptr && maxCount > 0)
        buffer[0] = '\0';
    if (item == nullptr)
        return 0;
    const std::string& text = item->text;
    if (buffer == nullptr)
        return static_cast<int>(text.size());
    if (maxCount <= 0)
        return 0;
    // One byte is kept back for the terminator. With maxCount 4 and a text of the bytes 61 62 C3
    // A9, count starts at 3; byte 3 is A9, a continuation byte, so count drops to 2, where C3
    // starts a character, and only "ab" is copied.
    std::size_t count = std::min(text.size(), static_cast<std::size_t>(maxCount - 1));
    // Never cut inside a character.
    while (count > 0 && count < text.size() &&
           (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
        --count;
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

bool GetMenuItemInfoA(HMENU menu, UINT item, bool byPosition, MENUITEMINFOA* info) {
    if (info == nullptr)
        return false;
    const NativeMenuItem* found = LocateItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (found == nullptr)
        return false;
    // These bits go to fState and the rest, less MF_POPUP, to fType: flags 0x0111 (owner-drawn,
    // pop-up, grayed) give state 0x0001 and type 0x0100. Fields that fMask does not ask for keep
    // their old values.
    constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
    if (info->fMask & MIIM_STATE)
        info->fState = found->flags & kStateBits;
    if (info->fMask & MIIM_ID)
        info->wID = static_cast<UINT>(found->id);
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = (found->flags & MF_POPUP) ? IdToMenu(found->id) : nullptr;
    if (info->fMask & MIIM_CHECKMARKS) {
        info->hbmpChecked = found->checked;
        info->hbmpUnchecked = found->unchecked;
    }
    if (info->fMask & MIIM_TYPE)
        info->fType = found->flags & ~(kStateBits | MF_POPUP);
    if (info->fMask & MIIM_DATA)
        info->dwItemData = found->data;
    return true;
}

bool SetMenuItemBitmaps(HMENU menu, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked) {
    NativeMenuData* owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, position, flags, &owner, &index))
        return false;
    owner->items[index].checked = checked;
    owner->items[index].unchecked = unchecked;
    return true;
}

int LiveMenuCount() {
    return NativeMenuCount();
}

HMENU FindMenuHoldingItem(HMENU root, UINT id, ULONG_PTR data) {
    std::vector<HMENU> pending{root};
    std::vector<HMENU> seen;
    while (!pending.empty()) {
        // Taking from the front while sub-menus are added at the back gives the level-by-level
        // order.
        HMENU menu = pending.front();
        pending.erase(pending.begin());
        const NativeMenuData* found = FindNativeMenu(menu);
        if (found == nullptr || std::find(seen.begin(), seen.end(), menu) != seen.end())
            continue;
        seen.push_back(menu);
        for (const NativeMenuItem& item : found->items) {
            if ((item.flags & MF_OWNERDRAW) && static_cast<UINT>(item.id) == id &&
                item.data == data)
                return menu;
        }
        for (const NativeMenuItem& item : found->items)
            if (item.flags & MF_POPUP)
                pending.push_back(IdToMenu(item.id));
    }
    return nullptr;
}
