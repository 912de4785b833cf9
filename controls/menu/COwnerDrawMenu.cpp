/*
 * Builds menus whose items draw themselves, keeping a record with text, flags and command beside
 * each native item, and answers measuring, text and shortcut-letter requests from those records.
 * LoadMenu turns a checked template into a tree of menus through AppendOwnerDrawnItem, pads the
 * texts with AlignAccelerators, then turns the top level back into plain text items. Lookups find
 * a position in the native menu and use it as an index into m_items, so the two must stay in the
 * same order; SynchronizeItems restores this after outside changes. A menu owns its records and
 * the sub-menu objects attached to its handles, and DestroyMenu frees both. The handles of
 * sub-menus also stand in one list shared by all menus.
 */
#include "controls/menu/COwnerDrawMenu.h"

#include "platform/draw/Fonts.h"
#include "platform/draw/LiveCounts.h"
#include "platform/draw/Surface.h"
#include "platform/draw/SystemMetrics.h"
#include "platform/menu/MenuTemplate.h"
#include "platform/menu/NativeMenu.h"
#include "platform/menu/PlatformVersion.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// With the top bit of the version set, the low byte decides: 4 or more gives PLATFORM_WIN9X, less
// gives PLATFORM_WIN32S. Otherwise the major version is read from the full structure, and a failed
// allocation or query falls back to PLATFORM_NT3.
int ComputePlatformGeneration() {
    const DWORD version = GetVersion();
    if (version & 0x80000000u)
        return (version & 0xFFu) >= 4 ? PLATFORM_WIN9X : PLATFORM_WIN32S;
    std::unique_ptr<OSVERSIONINFOA> info(new (std::nothrow) OSVERSIONINFOA());
    if (!info)
        return PLATFORM_NT3;
    // GetVersionExA checks this size to learn which structure it was given, so it must be set
    // before the call.
    info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(info.get()))
        return PLATFORM_NT3;
    return info->dwMajorVersion >= 4 ? PLATFORM_NT4_OR_LATER : PLATFORM_NT3;
}

void RemoveRegistered(HMENU handle) {
    // Removes every entry equal to the handle; a handle that is not listed changes nothing.
    std::erase(g_ownerDrawnSubMenus, handle);
}

int g_liveMenus = 0;

// The menu font, selected into a surface compatible with the screen, for
// measuring texts as the menu will show them.
class MenuTextSurface {
public:
    MenuTextSurface() {
        m_dc.CreateCompatibleDC(nullptr);
        m_previous = m_dc.SelectObject(MenuFont());
    }
    // The destructor body runs before m_dc is destroyed, so the old font goes back while the
    // surface still exists.
    ~MenuTextSurface() { m_dc.SelectObject(m_previous); }
    int Width(const QString& text) const { return m_dc.GetTextExtent(text).cx; }
    Surface& Dc() { return m_dc; }

private:
    Surface m_dc;
    QFont m_previous;
};

QByteArray LeftPart(const QByteArray& text) {
    const qsizetype tab = text.indexOf('\t');
    return tab < 0 ? text : text.left(tab);
}

// The left part of a tabbed item with blanks after it until it measures at
// least widest.
QByteArray PadToWidth(const MenuTextSurface& dc, const QByteArray& left, int widest,
                      qsizetype longest) {
    const auto width = [&dc](const QByteArray& text) { return dc.Width(QString::fromUtf8(text)); };
    if (width(left) >= widest)
        return left;
    // As many blanks as the gap takes, then a few one at a time for rounding
    // and kerning; a text that blanks do not widen (one that measures nothing)
    // would otherwise be padded for ever.
    constexpr int STEPS = 8;
    // Example: widest 100, left part 61, blank 4. The gap of 39 takes 9 blanks, about 97 wide; one
    // step more reaches 101, and the trimming below keeps that blank because 97 would be too
    // narrow.
    const int blank = width(" ");
    QByteArray padded = left;
    if (blank > 0)
        padded += QByteArray((widest - width(left)) / blank, ' ');
    for (int step = 0; step < STEPS && width(padded) < widest; ++step)
        padded += ' ';
    if (width(padded) >= widest) {
        // No blank more than needed.
        for (int step = 0;
             step < STEPS && padded.size() > left.size() && width(padded.chopped(1)) >= widest;
             ++step)
            padded.chop(1);
        return padded;
    }
    // Width says nothing: pad to the longest left part's length in characters.
    const qsizetype characters = QString::fromUtf8(left).size();
    // Starts again from the unpadded text. Since longest includes the one blank added by
    // AlignAccelerators, a left part of 4 characters with a longest of 8 gets 4 blanks.
    return left + QByteArray(std::max<qsizetype>(0, longest - characters), ' ');
}

} // namespace

const int g_platformGeneration = ComputePlatformGeneration();
// AppendOwnerDrawnItem adds a handle here and DestroyMenu takes it out. The list does not own the
// menus; an entry that outlived its menu would make IsRegisteredMenuHandle answer 1 for a dead or
// reused handle.
std::vector<HMENU> g_ownerDrawnSubMenus;

bool IsNewShell() {
    return g_platformGeneration == PLATFORM_WIN9X || g_platformGeneration == PLATFORM_NT4_OR_LATER;
}

int IsRegisteredMenu(const CMenu* menu) {
    return menu != nullptr ? IsRegisteredMenuHandle(menu->GetSafeHmenu()) : 0;
}

int IsRegisteredMenuHandle(HMENU handle) {
    return std::find(g_ownerDrawnSubMenus.begin(), g_ownerDrawnSubMenus.end(), handle) !=
                   g_ownerDrawnSubMenus.end()
               ? 1
               : 0;
}

COwnerDrawMenu::COwnerDrawMenu() {
    ++g_liveMenus;
}

COwnerDrawMenu::~COwnerDrawMenu() {
    // m_items holds plain pointers, so records and sub-menu objects would leak unless they are
    // freed here. After an earlier explicit DestroyMenu both lists are empty and nothing is
    // deleted twice.
    COwnerDrawMenu::DestroyMenu();
    --g_liveMenus;
}

int LiveOwnerDrawMenuCount() {
    return g_liveMenus;
}

// ---- Building ------------------------------------------------------------------

void COwnerDrawMenu::AppendOwnerDrawnItem(const char16_t* text, UINT flags, UINT_PTR commandId,
                                          std::int32_t imageId) {
    // Command 0 means a separator: of the flags passed in only MF_BYPOSITION survives, so MF_POPUP
    // is dropped too and the block below is skipped.
    if (commandId == 0)
        flags = (flags & MF_BYPOSITION) | MF_SEPARATOR | MF_OWNERDRAW;
    else
        flags |= MF_OWNERDRAW;
    if (flags & MF_POPUP) {
        // For a popup the command id carries the sub-menu's handle. The shared list makes it
        // recognisable as owner-drawn; m_subMenuHandles makes this menu responsible for deleting
        // the attached object.
        g_ownerDrawnSubMenus.push_back(IdToMenu(commandId));
        m_subMenuHandles.push_back(IdToMenu(commandId));
    }
    auto* item = new COwnerDrawMenuItem();
    m_items.push_back(item);
    item->SetTextW(text);
    item->m_imageId = imageId;
    item->m_imageIndex = -1;
    if (imageId >= 0)
        AttachImage(item, commandId, imageId);
    item->m_flags = flags;
    item->m_commandId = static_cast<std::uint32_t>(commandId);
    // With MF_OWNERDRAW the last argument is item data, not text. MeasureItem gets the record back
    // from it, so the record must live as long as the native item refers to it.
    AppendMenuA(m_hMenu, flags, commandId, item);
}

bool COwnerDrawMenu::LoadMenu(UINT id) {
    return LoadMenu(MAKEINTRESOURCEA(id & 0xFFFFu));
}

bool COwnerDrawMenu::LoadMenu(LPCSTR name) {
    // A menu is loaded once; loading again needs DestroyMenu first.
    if (m_hMenu != nullptr)
        return false;
    const QByteArray* resource = FindMenuResource(name);
    if (resource == nullptr)
        return false;
    // The whole template is checked first, so a malformed one builds nothing.
    std::vector<MenuTemplateItem> items;
    if (!ParseMenuTemplate(*resource, &items))
        return false;
    if (!CreateMenu())
        return false;

    struct Level {
        COwnerDrawMenu* menu;
        bool ended;
    };
    // The top of the stack is the menu now being filled. A level is marked ended when its last
    // item is read, but stays until the sub-menu opened by that item is finished.
    std::vector<Level> stack{{this, false}};
    for (const MenuTemplateItem& item : items) {
        if (stack.empty())
            break;
        // MF_END only marks the last item of a template level, so it is kept out of the flags
        // given to the menu.
        const UINT flags = item.optionFlags & ~MF_END;
        const bool last = (item.optionFlags & MF_END) != 0;
        if (item.optionFlags & MF_POPUP) {
            if (last)
                stack.back().ended = true;
            auto sub = std::make_unique<COwnerDrawMenu>();
            if (!sub->CreatePopupMenu()) {
                // Out of menu handles: nothing of the half-built tree is kept.
                DestroyMenu();
                return false;
            }
            // From here the object belongs to its handle: the append records the handle in the
            // parent, whose DestroyMenu finds and deletes the object. Until then the unique_ptr
            // frees it on failure.
            COwnerDrawMenu* made = sub.release();
            stack.back().menu->AppendOwnerDrawnItem(item.text.c_str(), flags,
                                                    MenuToId(made->m_hMenu), -1);
            stack.push_back({made, false});
            continue;
        }
        stack.back().menu->AppendOwnerDrawnItem(item.text.c_str(), flags, item.id, -1);
        if (last)
            stack.back().ended = true;
        // One last item can close several levels. With File {Open, Exit} and a final Help {About},
        // Exit closes only File, while About closes Help and then the bar, which Help had marked
        // as ended. Alignment waits until a level closes because it needs all its texts.
        while (!stack.empty() && stack.back().ended) {
            stack.back().menu->AlignAccelerators();
            stack.pop_back();
        }
    }

    // The menu bar level shows plain text items.
    for (int p = 0; p < ::GetMenuItemCount(m_hMenu); ++p) {
        if (static_cast<std::size_t>(p) >= m_items.size())
            break;
        COwnerDrawMenuItem* record = m_items[static_cast<std::size_t>(p)];
        const QByteArray text = record->GetText();
        if (HMENU sub = ::GetSubMenu(m_hMenu, p)) {
            // Without MF_OWNERDRAW the last argument of ModifyMenuA is read as text. The record
            // stays in m_items, where GetItemText and FindMnemonic still read it.
            record->m_flags = MF_BYPOSITION | MF_POPUP;
            ModifyMenuA(m_hMenu, static_cast<UINT>(p), MF_BYPOSITION | MF_POPUP, MenuToId(sub),
                        text.constData());
        } else {
            record->m_flags = MF_BYPOSITION;
            ModifyMenuA(m_hMenu, static_cast<UINT>(p), MF_BYPOSITION, record->m_commandId,
                        text.constData());
        }
    }
    return true;
}

// The first pass measures the left part of every item plus one blank, which keeps a gap before the
// tab even in the widest; the second pads only items with a tab. If each character is 6 wide,
// "Save As " gives 48, so "Open" gets 4 blanks and "Save As" gets 1.
void COwnerDrawMenu::AlignAccelerators() {
    MenuTextSurface dc;
    int widest = -1;
    qsizetype longest = 0; // in characters, the blank included
    for (const COwnerDrawMenuItem* record : m_items) {
        const QString left = QString::fromUtf8(LeftPart(record->GetText()) + ' ');
        widest = std::max(widest, dc.Width(left));
        longest = std::max(longest, left.size());
    }
    for (COwnerDrawMenuItem* record : m_items) {
        const QByteArray text = record->GetText();
        const qsizetype tab = text.indexOf('\t');
        if (tab < 0)
            continue;
        const QByteArray left = text.left(tab);
        record->SetText((PadToWidth(dc, left, widest, longest) + text.mid(tab)).constData());
    }
}

bool COwnerDrawMenu::DestroyMenu() {
    RemoveRegistered(m_hMenu);
    // Deleting a sub-menu object runs its own destructor and so frees the levels below it. This
    // comes before the base class destroys this menu's native handle.
    for (auto it = m_subMenuHandles.rbegin(); it != m_subMenuHandles.rend(); ++it) {
        RemoveRegistered(*it);
        // Only an object attached to the handle is this menu's to delete.
        delete CMenu::FromHandlePermanent(*it);
    }
    m_subMenuHandles.clear();
    for (COwnerDrawMenuItem* record : m_items)
        delete record;
    m_items.clear();
    return CMenu::DestroyMenu();
}

// ---- Measuring -------------------------------------------------------------------

void COwnerDrawMenu::MeasureItem(LPMEASUREITEMSTRUCT measureItem) {
    if (measureItem == nullptr)
        return;
    const COwnerDrawMenuItem* record = COwnerDrawMenuItem::FromItemData(measureItem->itemData);
    if (record == nullptr)
        return;
    if (record->m_flags & MF_SEPARATOR) {
        measureItem->itemWidth = 0;
        measureItem->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU) / 2);
        return;
    }
    Surface dc;
    dc.CreateCompatibleDC(nullptr);
    const QFont previous = dc.GetCurrentFont();
    if (IsNewShell())
        dc.SelectObject(MenuFont());
    const QString text = record->m_text
                             ? QString::fromUtf16(record->m_text->data(),
                                                  static_cast<qsizetype>(record->m_text->size()))
                             : QString();
    int width = 0;
    if (g_platformGeneration != PLATFORM_WIN32S) {
        width = dc.GetTextExtent(text).cx;
    } else {
        RECT laidOut{0, 0, 0, 0};
        dc.DrawText(QString::fromUtf8(record->GetText()), laidOut,
                    DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);
        // Example: 57 wide with 10 characters becomes 60, then gains 3 * (60 / 10) = 18, giving
        // 78.
        width = laidOut.Width() + 3;
        // An empty text has no characters to share the extra space.
        const int characters = static_cast<int>(record->GetText().size());
        if (characters > 0)
            width += 3 * (width / characters);
    }
    if (IsNewShell())
        dc.SelectObject(previous);
    // Leaves an icon's width twice beside the text and one more: text 50 with icon width 16 gives
    // 83. The height is the larger of the menu height and the icon height plus 4, so 19 and 16
    // give 20.
    measureItem->itemWidth = static_cast<UINT>(width + 2 * m_iconWidth + 1);
    const int menuHeight = GetSystemMetrics(SM_CYMENU);
    measureItem->itemHeight =
        static_cast<UINT>(menuHeight > m_iconHeight + 4 ? menuHeight : m_iconHeight + 4);
}

// ---- Lookups ---------------------------------------------------------------------

COwnerDrawMenu* COwnerDrawMenu::FindMenuContaining(UINT commandId, int* position) {
    // Searches depth first and returns the first match. A popup item itself is not compared, only
    // what lies inside it, and the position counts within the returned menu, which may be a
    // sub-menu of this one.
    const int count = ::GetMenuItemCount(m_hMenu);
    for (int p = 0; p < count; ++p) {
        if (HMENU sub = ::GetSubMenu(m_hMenu, p)) {
            // Only sub-menus built by this class hold records to search.
            if (auto* menu = dynamic_cast<COwnerDrawMenu*>(CMenu::FromHandle(sub)))
                if (COwnerDrawMenu* found = menu->FindMenuContaining(commandId, position))
                    return found;
        } else if (::GetMenuItemID(m_hMenu, p) == commandId) {
            if (position != nullptr)
                *position = p;
            return this;
        }
    }
    if (position != nullptr)
        *position = -1;
    return nullptr;
}

bool COwnerDrawMenu::GetItemText(UINT id, QByteArray* text, UINT flags) {
    if (flags & MF_BYPOSITION) {
        if (id >= m_items.size())
            return false;
        if (text != nullptr)
            *text = m_items[id]->GetText();
        return true;
    }
    int position = -1;
    COwnerDrawMenu* menu = FindMenuContaining(id, &position);
    if (menu == nullptr)
        return false;
    // The position came from the native menu but is used on that menu's records, which is why the
    // two must be in step.
    return menu->GetItemText(static_cast<UINT>(position), text, MF_BYPOSITION);
}

// Takes the first free record with this id. Separators all share id 0, so the mark gives each its
// own record; two items sharing one would later have it deleted twice.
COwnerDrawMenuItem* COwnerDrawMenu::ClaimItem(UINT_PTR id) {
    for (COwnerDrawMenuItem* record : m_items) {
        if (record->m_commandId == id && record->m_claimed == 0) {
            record->m_claimed = 1;
            return record;
        }
    }
    return nullptr;
}

// The new record is not yet in m_items; the caller must put it there, or nothing frees it.
COwnerDrawMenuItem* COwnerDrawMenu::MakeItemOwnerDrawn(int position, UINT flags, UINT_PTR id,
                                                       const char* text) {
    auto* record = new COwnerDrawMenuItem();
    record->SetText(text);
    record->m_flags = flags;
    record->m_commandId = static_cast<std::uint32_t>(id);
    ModifyMenuA(m_hMenu, static_cast<UINT>(position), flags, id,
                (flags & MF_OWNERDRAW) ? record : nullptr);
    return record;
}

// Walks the native menu in order, reusing a matching record or making one for each item, then
// deletes the records that no item claimed.
void COwnerDrawMenu::SynchronizeItems() {
    for (COwnerDrawMenuItem* record : m_items)
        record->m_claimed = 0;
    std::vector<COwnerDrawMenuItem*> rebuilt;
    for (int p = 0; p < ::GetMenuItemCount(m_hMenu); ++p) {
        const UINT position = static_cast<UINT>(p);
        const UINT state = ::GetMenuState(m_hMenu, position, MF_BYPOSITION);
        QByteArray nativeText;
        const int length = GetMenuStringA(m_hMenu, position, nullptr, 0, MF_BYPOSITION);
        // An item without native text leaves nativeText empty, and a reused record then keeps the
        // text it has.
        if (length >= 1) {
            QByteArray buffer(2 * length + 2, '\0');
            const int read = GetMenuStringA(m_hMenu, position, buffer.data(),
                                            static_cast<int>(buffer.size()), MF_BYPOSITION);
            nativeText = buffer.left(read);
        }
        COwnerDrawMenuItem* record = nullptr;
        // Popups must be tested first: for them GetMenuState returns the number of items in the
        // high byte, so a sub-menu of 8 items also has the MF_SEPARATOR bit set.
        if (state & MF_POPUP) {
            const UINT_PTR sub = MenuToId(::GetSubMenu(m_hMenu, p));
            record = ClaimItem(sub);
            if (record != nullptr) {
                if (!nativeText.isEmpty())
                    record->SetText(nativeText.constData());
            } else {
                record =
                    MakeItemOwnerDrawn(p, (state & 0xEFu) | 0x510u, sub, nativeText.constData());
            }
        } else if (state & MF_SEPARATOR) {
            record = ClaimItem(0);
            if (record != nullptr)
                ModifyMenuA(m_hMenu, position, record->m_flags | MF_BYPOSITION, 0, record);
            else
                record = MakeItemOwnerDrawn(p, state | 0xD00u, 0, "");
        } else {
            const UINT id = ::GetMenuItemID(m_hMenu, p);
            record = ClaimItem(id);
            const UINT flags = state | MF_BYPOSITION | MF_OWNERDRAW;
            if (record == nullptr) {
                record = MakeItemOwnerDrawn(p, flags, id, nativeText.constData());
            } else {
                // The native state wins, so a check mark or greying set directly on the native
                // menu reaches the record.
                record->m_flags = flags;
                if (!nativeText.isEmpty())
                    record->SetText(nativeText.constData());
                ModifyMenuA(m_hMenu, position, flags, id, record);
            }
        }
        rebuilt.push_back(record);
    }
    // Must come before the move below, which drops the old list and with it the last pointers to
    // these records.
    for (COwnerDrawMenuItem* record : m_items)
        if (record->m_claimed == 0)
            delete record;
    m_items = std::move(rebuilt);
}

// Looks for "&" and the typed character, ignoring case: S finds "&Save" but not "Save &As". The
// first match wins, and the result holds MNC_EXECUTE in the high word and the item's position in
// the low word.
LRESULT COwnerDrawMenu::FindMnemonic(UINT nChar, UINT nFlags, CMenu* pMenu) {
    // Only a menu built by this class has records to search.
    auto* menu = dynamic_cast<COwnerDrawMenu*>(pMenu);
    if (menu == nullptr || !(nFlags & MF_POPUP))
        return MNC_IGNORE;
    const char32_t character = nChar;
    const QString key = (QStringLiteral("&") + QString::fromUcs4(&character, 1)).toLower();
    const int count = ::GetMenuItemCount(menu->m_hMenu);
    // Items were added or removed natively; the loop below reads records by native position, so
    // they are rebuilt first.
    if (count != static_cast<int>(menu->m_items.size()))
        menu->SynchronizeItems();
    for (int i = 0; i < count; ++i) {
        QByteArray text;
        if (menu->GetItemText(static_cast<UINT>(i), &text, MF_BYPOSITION) &&
            QString::fromUtf8(text).toLower().contains(key))
            return (MNC_EXECUTE << 16) + i;
    }
    return MNC_IGNORE;
}
