// The menu template reader through the owner-drawn menu's LoadMenu, over any
// bytes registered as a menu resource: a template that reads builds a menu
// bar with one item for each item of its outermost menu, one that does not
// builds nothing, and destroying the menu leaves no menu, object, record or
// registered sub-menu behind.
#include "FuzzCheck.h"
#include "controls/menu/COwnerDrawMenu.h"
#include "platform/draw/LiveCounts.h"
#include "platform/menu/MenuTemplate.h"
#include "platform/menu/NativeMenu.h"
#include "platform/res/ResourceModule.h"

#include <QByteArray>
#include <QGuiApplication>
#include <algorithm>

namespace {
constexpr UINT FUZZ_MENU_ID = 4242;

// The texts are measured to align accelerators, which needs a GUI
// application; it lives to the end of the process (never destroyed, since
// static destructors run after Qt's own).
void EnsureApplication() {
    if (QGuiApplication::instance() != nullptr)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_menu_template";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    RegisterResource(RT_MENU, FUZZ_MENU_ID, bytes);
    std::vector<MenuTemplateItem> items;
    const bool reads = ParseMenuTemplate(bytes, &items);
    FUZZ_CHECK(reads || items.empty());
    const int menus = LiveMenuCount();
    const int objects = LiveOwnerDrawMenuCount();
    const int records = LiveOwnerDrawMenuItemCount();
    {
        COwnerDrawMenu menu;
        const bool loaded = menu.LoadMenu(FUZZ_MENU_ID);
        FUZZ_CHECK(loaded == reads);
        if (loaded) {
            const auto outer = std::count_if(
                items.begin(), items.end(), [](const MenuTemplateItem& i) { return i.depth == 0; });
            FUZZ_CHECK(::GetMenuItemCount(menu.m_hMenu) == outer);
            FUZZ_CHECK(menu.m_items.size() == static_cast<std::size_t>(outer));
        } else {
            FUZZ_CHECK(menu.m_hMenu == nullptr && menu.m_items.empty());
        }
        // A menu holds one tree: a second load is refused and changes nothing.
        FUZZ_CHECK(!menu.LoadMenu(FUZZ_MENU_ID) || !loaded);
    }
    FUZZ_CHECK(LiveMenuCount() == menus);
    FUZZ_CHECK(LiveOwnerDrawMenuCount() == objects);
    FUZZ_CHECK(LiveOwnerDrawMenuItemCount() == records);
    FUZZ_CHECK(g_ownerDrawnSubMenus.empty());
    UnregisterResource(RT_MENU, FUZZ_MENU_ID);
    return 0;
}
