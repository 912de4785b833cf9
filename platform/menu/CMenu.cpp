/*
 * Ties menu handles to CMenu objects through two maps: a permanent one for attached objects and a
 * temporary one for wrappers made on demand. FromHandle looks in the permanent map, then the
 * temporary one, and only then makes a wrapper. The temporary map owns its wrappers and frees them
 * from the event loop, by a posted event or when the dispatcher wakes. Attached objects own their
 * native menu and destroy it with themselves, whereas temporary wrappers have their handle cleared
 * before they are deleted.
 */
#include "platform/menu/CMenu.h"

#include "platform/menu/NativeMenu.h"
#include "platform/menu/NativeMenuTable.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Holds plain pointers and owns nothing; an entry is valid only because Detach removes it before
// its object is gone.
std::unordered_map<HMENU, CMenu*>& PermanentMap() {
    static std::unordered_map<HMENU, CMenu*> map;
    return map;
}

int EventLoopLevel() {
    QThread* thread = QThread::currentThread();
    return thread ? thread->loopLevel() : 0;
}

// Temporary wrappers, each with the event-loop level it was made at. A
// wrapper is released only when the loop running is no deeper than that one,
// so one held across a nested loop (a pop-up's tracking, a modal dialog)
// stays valid until its maker's loop runs again.
class TemporaryMap : public QObject {
public:
    // The level is the loop depth when the wrapper was made, which Release compares with the
    // current depth.
    struct Entry {
        std::unique_ptr<CMenu> menu;
        int level = 0;
    };

    CMenu* Make(HMENU handle) {
        auto wrapper = std::make_unique<CMenu>();
        // The handle is set directly rather than through Attach, which would enter the wrapper in
        // the permanent map.
        wrapper->m_hMenu = handle;
        CMenu* made = wrapper.get();
        m_entries[handle] = Entry{std::move(wrapper), EventLoopLevel()};
        ScheduleRelease();
        return made;
    }

    CMenu* Find(HMENU handle) const {
        const auto found = m_entries.find(handle);
        return found != m_entries.end() ? found->second.menu.get() : nullptr;
    }

    int Count() const { return static_cast<int>(m_entries.size()); }

    // Clears the handles first, since the CMenu destructor destroys whatever menu it still holds.
    ~TemporaryMap() override {
        for (auto& [handle, entry] : m_entries)
            entry.menu->m_hMenu = nullptr;
    }

    void Release() {
        // Cleared before the sweep so that later requests can post a new event.
        m_bPosted = false;
        const int level = EventLoopLevel();
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            // A wrapper made at level 1 survives a release at level 2, because 1 >= 2 is false,
            // and goes at the next release back at level 1. One made at level 2 goes at either
            // level.
            if (it->second.level >= level) {
                it->second.menu->m_hMenu = nullptr; // a wrapper never destroys its menu
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Asks the event loop for a release once it next runs; every later pass
    // of a loop asks again, so wrappers kept through a nested loop go as soon
    // as their own loop runs again.
    void ScheduleRelease() {
        if (QCoreApplication::instance() == nullptr)
            return;
        // Connected once only. While the thread has no dispatcher the flag stays false, so a later
        // call tries again.
        if (!m_bConnected) {
            if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
                QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] {
                    if (!m_entries.empty())
                        Release();
                });
                m_bConnected = true;
            }
        }
        // At most one release event is pending, however many wrappers are made before the loop
        // runs.
        if (!m_bPosted) {
            m_bPosted = true;
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        }
    }

    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        Release();
        return true;
    }

private:
    std::unordered_map<HMENU, Entry> m_entries;
    bool m_bPosted = false;
    bool m_bConnected = false;
};

TemporaryMap& Temporaries() {
    static TemporaryMap map;
    return map;
}

} // namespace

void ScheduleTemporaryRelease() {
    if (CMenu::TemporaryCount() > 0)
        Temporaries().ScheduleRelease();
}

CMenu::CMenu() = default;

CMenu::~CMenu() {
    // A detached object, or a wrapper whose handle was cleared, leaves the native menu alone.
    if (m_hMenu != nullptr)
        CMenu::DestroyMenu();
}

bool CMenu::Attach(HMENU menu) {
    // One object per handle and one handle per object; a second attach would leave two owners
    // destroying the same menu.
    if (m_hMenu != nullptr || !IsMenu(menu) || PermanentMap().count(menu) != 0)
        return false;
    m_hMenu = menu;
    PermanentMap()[menu] = this;
    return true;
}

HMENU CMenu::Detach() {
    HMENU menu = m_hMenu;
    if (menu != nullptr) {
        const auto found = PermanentMap().find(menu);
        // The entry is erased only if it names this object: a temporary wrapper may share its
        // handle with an attached object, whose entry must stay.
        if (found != PermanentMap().end() && found->second == this)
            PermanentMap().erase(found);
    }
    m_hMenu = nullptr;
    return menu;
}

bool CMenu::CreateMenu() {
    if (m_hMenu != nullptr)
        return false;
    HMENU made = ::CreateMenu();
    if (made != nullptr && Attach(made))
        return true;
    ::DestroyMenu(made);
    return false;
}

bool CMenu::CreatePopupMenu() {
    if (m_hMenu != nullptr)
        return false;
    HMENU made = ::CreatePopupMenu();
    if (made != nullptr && Attach(made))
        return true;
    ::DestroyMenu(made);
    return false;
}

bool CMenu::DestroyMenu() {
    if (m_hMenu == nullptr)
        return false;
    // The native menu goes first because Detach clears the handle. Detaching follows even if the
    // call fails, so the destructor does not try again.
    const bool destroyed = ::DestroyMenu(m_hMenu);
    Detach();
    return destroyed;
}

CMenu* CMenu::FromHandle(HMENU menu) {
    if (!IsMenu(menu))
        return nullptr;
    if (CMenu* permanent = FromHandlePermanent(menu))
        return permanent;
    if (CMenu* temporary = Temporaries().Find(menu))
        return temporary;
    return Temporaries().Make(menu);
}

CMenu* CMenu::FromHandlePermanent(HMENU menu) {
    const auto found = PermanentMap().find(menu);
    return found != PermanentMap().end() ? found->second : nullptr;
}

int CMenu::GetMenuItemCount() const {
    return ::GetMenuItemCount(m_hMenu);
}

// The result may be a temporary wrapper, so keep the handle rather than the pointer beyond the
// current event loop pass.
CMenu* CMenu::GetSubMenu(int position) const {
    return FromHandle(::GetSubMenu(m_hMenu, position));
}

bool CMenu::AppendMenu(UINT flags, UINT_PTR idNewItem, const void* newItem) {
    return ::AppendMenuA(m_hMenu, flags, idNewItem, newItem);
}

int CMenu::TrackPopupMenu(UINT flags, int x, int y, QWidget* owner, const RECT* rect) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner, rect);
}

void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}

int CMenu::TemporaryCount() {
    return Temporaries().Count();
}
