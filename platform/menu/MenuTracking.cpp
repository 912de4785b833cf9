/*
 * Shows a pop-up menu and waits in a nested event loop until an item is chosen or the menu is
 * dismissed. TrackPopupMenu makes one Tracker, which keeps the open menus as a stack of PopupLevel
 * windows, the root first. An application-wide event filter takes keys and pointer events and
 * turns them into selecting, opening, closing or choosing. A level measures its items when it is
 * built and paints them through a back buffer, asking the CMenuOwner about owner-drawn ones. Those
 * handlers may destroy menus or the owner, so StillValid is checked after measuring and after a
 * menu character.
 */
#include "platform/menu/CMenu.h"
#include "platform/menu/CMenuOwner.h"
#include "platform/menu/MenuTypes.h"
#include "platform/menu/NativeMenu.h"
#include "platform/menu/NativeMenuTable.h"

#include "platform/draw/BasicTypes.h"
#include "platform/draw/Color.h"
#include "platform/draw/DeviceScale.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GdiTypes.h"
#include "platform/draw/Surface.h"
#include "platform/draw/SysColors.h"
#include "platform/draw/SystemMetrics.h"
#include "platform/window/WindowMessages.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Frame of a pop-up menu: two 3-D edges and one pixel of menu colour.
constexpr int kFrame = 3;
// Plain text items: the check column on the left, the arrow column on the right.
constexpr int kCheckColumn = 18;
constexpr int kArrowColumn = 18;
constexpr int kAcceleratorGap = 16;

class Tracker;

// The small arrow at the right of an item that opens a sub-menu; the layer
// draws it for owner-drawn pop-up items too, after their owner has drawn them.
void DrawSubMenuArrow(Surface& dc, const RECT& r, COLORREF color) {
    // Four columns of heights 7, 5, 3 and 1 around the item's middle make a triangle that points
    // right.
    const int x = r.right - 10, y = r.top + r.Height() / 2;
    for (int k = 0; k < 4; ++k)
        dc.FillSolidRect(RECT{x + k, y - 3 + k, x + k + 1, y + 4 - k}, color);
}

// One open level of a tracked menu: a pop-up window with its items laid out
// top to bottom. Owner-drawn items are measured once when the level opens and
// drawn by the owner; plain items are drawn here.
class PopupLevel : public QWidget {
public:
    // A copy of the menu's item taken when the level opens, with its place in window coordinates.
    // Later changes to the menu do not reach an open level.
    struct Item {
        NativeMenuItem native;
        RECT rect;
    };

    PopupLevel(Tracker* tracker, HMENU menu);

    HMENU Menu() const { return m_menu; }
    int Selected() const { return m_selected; }
    const std::vector<Item>& Items() const { return m_items; }
    bool IsSelectable(int index) const;
    bool IsEnabled(int index) const;
    void Select(int index);
    void SelectStep(int step);
    // The item under a point in this window's coordinates, or -1.
    int ItemAt(const QPoint& point) const;
    QRect ItemScreenRect(int index) const;
    // Hides the window as the tracking closes this level.
    void Close() {
        // Set before hide(), which runs hideEvent; without the mark that would end the whole
        // tracking when just a sub-menu closes.
        m_bClosing = true;
        hide();
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Measure();
    void DrawPlainItem(Surface& dc, const Item& item, bool selected);
    void InvalidateItem(int index);

    // Not owned. The tracker owns its levels and so outlives them.
    Tracker* m_tracker;
    HMENU m_menu;
    std::vector<Item> m_items;
    int m_selected = -1;
    // Kept between paints, so that a change of selection redraws two rows and not the whole menu.
    QImage m_backBuffer;
    // One mark per item: its selection has changed since it was last drawn. Painting uses it to
    // choose the owner-draw action.
    std::vector<bool> m_stateChanged;
    bool m_bClosing = false;
};

// A running TrackPopupMenu: its levels, its nested event loop, and the input
// filter that sees every key and pointer event of the application while the
// menu is open.
class Tracker : public QObject {
public:
    Tracker(HMENU menu, UINT flags, QWidget* owner)
        : m_root(menu), m_flags(flags), m_owner(owner) {}
    ~Tracker() override { CloseLevelsFrom(0); }

    HMENU Root() const { return m_root; }
    CMenuOwner* Handlers() const { return CMenuOwner::Of(m_owner); }

    // Opens the root menu at a screen point and returns the chosen id, or 0 when nothing was
    // chosen or the menu went away while it was measured.
    UINT Run(int x, int y) {
        if (!OpenLevel(m_root, QPoint(x, y), true))
            return 0;
        // Without this, an owner destroyed while the menu is open would be noticed only at the
        // next key, pointer or paint event.
        if (m_owner)
            QObject::connect(m_owner, &QObject::destroyed, this, [this] { End(0); });
        qApp->installEventFilter(this);
        // Showing the level can already have ended the tracking. A quit() before exec() is lost,
        // so the loop would then wait for another End.
        if (!m_bDone)
            m_loop.exec();
        qApp->removeEventFilter(this);
        CloseLevelsFrom(0);
        ScheduleTemporaryRelease();
        return m_chosen;
    }

    // The first call decides. If a command was chosen and the window system then hides a level,
    // the End(0) from hideEvent cannot erase the choice.
    void End(UINT chosen) {
        if (m_bDone)
            return;
        m_bDone = true;
        m_chosen = chosen;
        m_loop.quit();
    }

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Checks that the menus and the owner are still there; ends otherwise.
    bool StillValid() {
        if (m_bDone)
            return false;
        // A menu may be tracked with no owner at all, so the test is whether the owner has
        // vanished since the start, not whether it is null.
        if (!IsMenu(m_root) || m_owner.isNull() != m_bOwnerWasNull) {
            End(0);
            return false;
        }
        for (const auto& level : m_levels)
            if (!IsMenu(level->Menu())) {
                End(0);
                return false;
            }
        return true;
    }

private:
    bool OpenLevel(HMENU menu, QPoint at, bool first);
    void CloseLevelsFrom(std::size_t index);
    PopupLevel* Top() const { return m_levels.empty() ? nullptr : m_levels.back().get(); }
    int LevelIndexAt(const QPoint& global, int* item) const;
    void OpenSubMenuOf(std::size_t levelIndex, bool selectFirst);
    void Execute(std::size_t levelIndex, int item);
    void HandleKey(QKeyEvent* key);
    void HandleMouse(QMouseEvent* mouse);
    void HandleCharacter(const QString& text);

    HMENU m_root;
    UINT m_flags;
    QPointer<QWidget> m_owner;
    // Must stay declared after m_owner, as members are initialised in the order of their
    // declaration.
    bool m_bOwnerWasNull = m_owner.isNull();
    QEventLoop m_loop;
    // The root menu is at 0, and each further level is a sub-menu opened from the one before it.
    // The last level gets the keys.
    std::vector<std::unique_ptr<PopupLevel>> m_levels;
    // 0 means that no command was chosen.
    UINT m_chosen = 0;
    bool m_bDone = false;
};

// The running tracker, or null. It limits the application to one tracked menu and lets EndMenu and
// GetTrackedPopupMenu reach it.
Tracker* g_tracker = nullptr;

// The usable area of the screen at a point. A point on no screen takes the primary one, and a
// fixed area stands in when there is none.
QRect ScreenArea(const QPoint& at) {
    QScreen* screen = QGuiApplication::screenAt(at);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// ---- PopupLevel -----------------------------------------------------------------

PopupLevel::PopupLevel(Tracker* tracker, HMENU menu)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_tracker(tracker), m_menu(menu) {
    // The tracker's unique_ptr deletes the window; Qt must not do so as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Hovering selects items, so moves are needed while no button is pressed.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    if (const NativeMenuData* data = FindNativeMenu(menu))
        for (const NativeMenuItem& native : data->items)
            m_items.push_back({native, RECT{}});
    m_stateChanged.assign(m_items.size(), false);
    Measure();
}

// Stacks the items from the top of the frame and sizes the window to the widest one. With rows of
// 20, an item, a separator and an item cover 3 to 23, 23 to 33 and 33 to 53, and the window is 56
// high.
void PopupLevel::Measure() {
    const QFont font = MenuFont();
    const QFontMetrics metrics(font);
    const int rowHeight = GetSystemMetrics(SM_CYMENU);
    int width = 0;
    int y = kFrame;
    for (Item& item : m_items) {
        int itemWidth = 0, itemHeight = 0;
        const NativeMenuItem& native = item.native;
        if (native.flags & MF_OWNERDRAW) {
            MEASUREITEMSTRUCT request;
            request.CtlType = ODT_MENU;
            // For a pop-up item the id field carries the sub-menu's handle, cut here to the width
            // of a UINT.
            request.itemID = static_cast<UINT>(native.id);
            request.itemData = native.data;
            m_tracker->Handlers()->OnMeasureItem(0, &request);
            itemWidth = static_cast<int>(request.itemWidth);
            itemHeight = static_cast<int>(request.itemHeight);
        } else if (native.flags & MF_SEPARATOR) {
            itemHeight = rowHeight / 2;
        } else {
            const QString text = QString::fromStdString(native.text);
            // A tab splits the text into the label and the accelerator shown at the right. A label
            // 30 wide with an accelerator 40 wide needs 18 + 30 + 18 + 16 + 40 = 122.
            const qsizetype tab = text.indexOf(QLatin1Char('\t'));
            const QString left = tab < 0 ? text : text.left(tab);
            const QString right = tab < 0 ? QString() : text.mid(tab + 1);
            itemWidth =
                kCheckColumn + metrics.horizontalAdvance(QString(left).remove('&')) + kArrowColumn;
            if (!right.isEmpty())
                itemWidth += kAcceleratorGap + metrics.horizontalAdvance(right);
            itemHeight = rowHeight;
        }
        // The right edge is provisional until the widest item is known.
        item.rect = RECT{kFrame, y, kFrame + itemWidth, y + itemHeight};
        width = std::max(width, itemWidth);
        y += itemHeight;
    }
    // Every item spans the menu's inner width.
    for (Item& item : m_items)
        item.rect.right = kFrame + width;
    resize(width + 2 * kFrame, y + kFrame);
}

// Grayed items count as selectable, so the highlight can rest on them; IsEnabled is the stricter
// test for choosing or opening. Both are false for -1.
bool PopupLevel::IsSelectable(int index) const {
    return index >= 0 && index < static_cast<int>(m_items.size()) &&
           !(m_items[static_cast<std::size_t>(index)].native.flags & MF_SEPARATOR);
}

bool PopupLevel::IsEnabled(int index) const {
    return IsSelectable(index) &&
           !(m_items[static_cast<std::size_t>(index)].native.flags & (MF_GRAYED | MF_DISABLED));
}

// Ignores -1, so Select can pass the old and the new selection without checking whether there is
// one.
void PopupLevel::InvalidateItem(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    const RECT& r = m_items[static_cast<std::size_t>(index)].rect;
    m_stateChanged[static_cast<std::size_t>(index)] = true;
    update(QRect(r.left, r.top, r.Width(), r.Height()));
}

// A separator or an index outside the list clears the selection.
void PopupLevel::Select(int index) {
    if (!IsSelectable(index))
        index = -1;
    if (index == m_selected)
        return;
    InvalidateItem(m_selected);
    m_selected = index;
    InvalidateItem(m_selected);
}

// Moves the selection by 1 or -1, skipping separators and wrapping around. Of three items, 2 steps
// down to (2 + 1 + 3) % 3 = 0, and 0 steps up to (0 - 1 + 3) % 3 = 2. The search ends after one
// round, so a menu of separators alone keeps its selection.
void PopupLevel::SelectStep(int step) {
    const int count = static_cast<int>(m_items.size());
    if (count == 0)
        return;
    int index = m_selected;
    for (int tried = 0; tried < count; ++tried) {
        // With nothing selected the first candidate is the end itself: the top item when going
        // down, the bottom one when going up.
        if (index < 0)
            index = step > 0 ? 0 : count - 1;
        else
            index = (index + step + count) % count;
        if (IsSelectable(index)) {
            Select(index);
            return;
        }
    }
}

// Right and bottom edges are exclusive, so a point on the border of two rows belongs to the lower
// one. The frame gives -1, but a separator gives its own index.
int PopupLevel::ItemAt(const QPoint& point) const {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const RECT& r = m_items[i].rect;
        if (point.x() >= r.left && point.x() < r.right && point.y() >= r.top &&
            point.y() < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

// The index must be valid, as at() throws otherwise.
QRect PopupLevel::ItemScreenRect(int index) const {
    const RECT& r = m_items.at(static_cast<std::size_t>(index)).rect;
    return QRect(mapToGlobal(QPoint(r.left, r.top)), QSize(r.Width(), r.Height()));
}

void PopupLevel::paintEvent(QPaintEvent* event) {
    // Owner drawing needs the menu and its owner; if either has gone, this ends the tracking and
    // paints nothing.
    if (!m_tracker->StillValid())
        return;
    // At the screen's density, drawn in logical pixels as every owner-drawn
    // control's back buffer is.
    const double ratio = devicePixelRatioF();
    // True for the first paint, when the buffer is still empty, and after a change of size or
    // screen density.
    const bool fresh =
        m_backBuffer.devicePixelRatio() != ratio ||
        m_backBuffer.size() != QSize(DeviceEdge(width(), ratio), DeviceEdge(height(), ratio));
    if (fresh)
        m_backBuffer = NewDeviceImage(width(), height(), ratio, QImage::Format_RGB32);
    {
        // The surrounding block ends the surface before the buffer is copied to the window.
        Surface dc(m_backBuffer);
        // A new buffer holds no earlier picture, so everything is drawn; otherwise only the items
        // touching the exposed area are.
        const QRect area = fresh ? rect() : event->rect();
        if (fresh) {
            const RECT all{0, 0, width(), height()};
            dc.FillSolidRect(all, GetSysColor(COLOR_MENU));
            dc.Draw3dRect(all, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
            const RECT inner{1, 1, width() - 1, height() - 1};
            dc.Draw3dRect(inner, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        }
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const Item& item = m_items[i];
            const QRect itemRect(item.rect.left, item.rect.top, item.rect.Width(),
                                 item.rect.Height());
            // An item its owner measured with no height or width has nothing to draw.
            if (!area.intersects(itemRect) || item.rect.IsEmpty())
                continue;
            const bool selected = static_cast<int>(i) == m_selected;
            if (item.native.flags & MF_OWNERDRAW) {
                DRAWITEMSTRUCT request;
                request.CtlType = ODT_MENU;
                request.itemID = static_cast<UINT>(item.native.id);
                // ODA_SELECT tells the owner that only the selection differs from what the buffer
                // holds. A new buffer, or a repaint without a change of selection, asks for the
                // entire item.
                request.itemAction = fresh || !m_stateChanged[i] ? ODA_DRAWENTIRE : ODA_SELECT;
                request.itemState = (selected ? ODS_SELECTED : 0u) |
                                    ((item.native.flags & MF_GRAYED) ? ODS_GRAYED : 0u) |
                                    ((item.native.flags & MF_CHECKED) ? ODS_CHECKED : 0u);
                request.hwndItem = m_menu;
                request.hDC = &dc;
                request.rcItem = item.rect;
                request.itemData = item.native.data;
                m_tracker->Handlers()->OnDrawItem(0, &request);
                if (item.native.flags & MF_POPUP)
                    DrawSubMenuArrow(dc, item.rect,
                                     GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
            } else {
                DrawPlainItem(dc, item, selected);
            }
            m_stateChanged[i] = false;
        }
    }
    QPainter painter(this);
    // The target is given in logical pixels, so a buffer with more device pixels keeps its full
    // detail.
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size())), m_backBuffer);
}

void PopupLevel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden by the window system (another application became active, the
    // screen went away): the menu closes without a choice rather than leave
    // an invisible menu holding the keyboard and the pointer.
    if (!m_bClosing)
        m_tracker->End(0);
}

void PopupLevel::DrawPlainItem(Surface& dc, const Item& item, bool selected) {
    const RECT& r = item.rect;
    const UINT flags = item.native.flags;
    const COLORREF face = GetSysColor(COLOR_MENU);
    if (flags & MF_SEPARATOR) {
        dc.FillSolidRect(r, face);
        // Only the top edge is drawn, so the etched line runs through the middle of the row.
        RECT line{r.left + 1, r.top + r.Height() / 2, r.right - 1, r.bottom};
        dc.DrawEdge(line, EDGE_ETCHED, BF_TOP);
        return;
    }
    const bool grayed = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
    dc.FillSolidRect(r, selected ? GetSysColor(COLOR_HIGHLIGHT) : face);
    const COLORREF text = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_MENUTEXT);
    const QFont previousFont = dc.SelectObject(MenuFont());
    const int previousMode = dc.SetBkMode(TRANSPARENT);
    const QString all = QString::fromStdString(item.native.text);
    const qsizetype tab = all.indexOf(QLatin1Char('\t'));
    const QString left = tab < 0 ? all : all.left(tab);
    const QString right = tab < 0 ? QString() : all.mid(tab + 1);
    // Draws the label and the accelerator, shifted by dx to the right and down.
    auto drawTexts = [&](int dx, COLORREF color) {
        dc.SetTextColor(color);
        RECT box{r.left + kCheckColumn + dx, r.top + dx, r.right - kArrowColumn + dx,
                 r.bottom + dx};
        dc.DrawText(left, box, DT_SINGLELINE | DT_VCENTER);
        if (!right.isEmpty())
            dc.DrawText(right, box, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    };
    // The embossed look of a grayed item: a light copy one pixel off, then the gray text over it.
    // The order matters, and the light copy is left out on the selection colour.
    if (grayed && !selected) {
        drawTexts(1, GetSysColor(COLOR_BTNHIGHLIGHT));
        drawTexts(0, GetSysColor(COLOR_GRAYTEXT));
    } else {
        drawTexts(0, grayed ? GetSysColor(COLOR_GRAYTEXT) : text);
    }
    const COLORREF mark = grayed ? GetSysColor(COLOR_GRAYTEXT) : text;
    if (flags & MF_CHECKED) {
        // A tick in the check column.
        const int x = r.left + 5, y = r.top + (r.Height() - 7) / 2;
        // The top of each one-pixel column of the tick. It falls from 2 to 4 and rises to 0; with
        // columns 3 high the tick covers 7 rows, the height it is centred by.
        static constexpr int kRise[7] = {2, 3, 4, 3, 2, 1, 0};
        for (int k = 0; k < 7; ++k)
            dc.FillSolidRect(RECT{x + k, y + kRise[k], x + k + 1, y + kRise[k] + 3}, mark);
    }
    if (flags & MF_POPUP)
        DrawSubMenuArrow(dc, r, mark);
    // The same surface goes on to later items, including owner-drawn ones, so its mode and font
    // are put back.
    dc.SetBkMode(previousMode);
    dc.SelectObject(previousFont);
}

// ---- Tracker --------------------------------------------------------------------

bool Tracker::OpenLevel(HMENU menu, QPoint at, bool first) {
    // The constructor measures the items and so calls the owner, which is why the state is checked
    // again before anything is shown.
    auto level = std::make_unique<PopupLevel>(this, menu);
    if (!StillValid())
        return false;
    const QRect screen = ScreenArea(at);
    QPoint place = at;
    // The alignment flags apply to the root menu alone; a sub-menu is placed beside its parent
    // item.
    if (first) {
        if (m_flags & TPM_RIGHTALIGN)
            place.rx() -= level->width();
        else if (m_flags & TPM_CENTERALIGN)
            place.rx() -= level->width() / 2;
        if (m_flags & TPM_BOTTOMALIGN)
            place.ry() -= level->height();
        else if (m_flags & TPM_VCENTERALIGN)
            place.ry() -= level->height() / 2;
    }
    // Kept on the screen, as far as it fits.
    place.setX(std::max(screen.left(), std::min(place.x(), screen.right() + 1 - level->width())));
    // QRect::bottom() is the last row inside, hence the + 1. On a 768-row screen starting at 0, a
    // level 200 high asked for at 700 moves to 568. The outer max keeps the top visible when the
    // level is taller than the screen.
    place.setY(std::max(screen.top(), std::min(place.y(), screen.bottom() + 1 - level->height())));
    level->move(place);
    level->show();
    m_levels.push_back(std::move(level));
    return true;
}

// Closes from the innermost level outwards until `index` levels are left. The windows are
// destroyed, so pointers to them must not be used afterwards.
void Tracker::CloseLevelsFrom(std::size_t index) {
    while (m_levels.size() > index) {
        m_levels.back()->Close();
        m_levels.pop_back();
    }
}

int Tracker::LevelIndexAt(const QPoint& global, int* item) const {
    // Innermost first, because a sub-menu overlaps its parent and lies on top of it.
    for (std::size_t i = m_levels.size(); i-- > 0;) {
        const PopupLevel* level = m_levels[i].get();
        if (level->geometry().contains(global)) {
            *item = level->ItemAt(level->mapFromGlobal(global));
            return static_cast<int>(i);
        }
    }
    *item = -1;
    return -1;
}

void Tracker::OpenSubMenuOf(std::size_t levelIndex, bool selectFirst) {
    PopupLevel* level = m_levels[levelIndex].get();
    const int selected = level->Selected();
    if (selected < 0 || !level->IsEnabled(selected))
        return;
    const NativeMenuItem& native = level->Items()[static_cast<std::size_t>(selected)].native;
    if (!(native.flags & MF_POPUP))
        return;
    // The id of a pop-up item is the handle of its sub-menu.
    HMENU sub = IdToMenu(native.id);
    // The sub-menu is already open: it stays as it is, with any deeper levels, and at most gets
    // its first selection.
    if (levelIndex + 1 < m_levels.size() && m_levels[levelIndex + 1]->Menu() == sub) {
        if (selectFirst && m_levels[levelIndex + 1]->Selected() < 0)
            m_levels[levelIndex + 1]->SelectStep(1);
        return;
    }
    CloseLevelsFrom(levelIndex + 1);
    if (!IsMenu(sub))
        return;
    const QRect item = level->ItemScreenRect(selected);
    // Going back by the frame's width lets the two frames overlap and puts the child's first row
    // level with the parent item. A parent ending at x 199 gives 197.
    QPoint at(level->geometry().right() + 1 - kFrame, item.top() - kFrame);
    // May reallocate m_levels, but `level` stays valid because the vector holds pointers to the
    // windows.
    if (!OpenLevel(sub, at, false))
        return;
    PopupLevel* child = m_levels.back().get();
    // A sub-menu that does not fit right of its parent opens on the left.
    if (child->x() < at.x())
        child->move(std::max(0, level->x() - child->width() + kFrame), child->y());
    // Hovering over the parent item or pressing it passes false, so nothing in the child is
    // highlighted yet.
    if (selectFirst)
        child->SelectStep(1);
}

// Acts on an item as a click does: a pop-up opens, an enabled command ends the tracking with its
// id, and a grayed one is just highlighted. A position outside the menu, which an owner's answer
// may carry, does nothing.
void Tracker::Execute(std::size_t levelIndex, int item) {
    PopupLevel* level = m_levels[levelIndex].get();
    if (!level->IsSelectable(item))
        return;
    level->Select(item);
    const NativeMenuItem& native = level->Items()[static_cast<std::size_t>(item)].native;
    if (native.flags & MF_POPUP) {
        OpenSubMenuOf(levelIndex, true);
        return;
    }
    if (level->IsEnabled(item))
        End(static_cast<UINT>(native.id));
}

void Tracker::HandleCharacter(const QString& text) {
    PopupLevel* level = Top();
    if (level == nullptr || text.isEmpty() || !text.at(0).isPrint())
        return;
    const std::size_t levelIndex = m_levels.size() - 1;
    // Plain items answer their own mnemonics first.
    const QString key = (QStringLiteral("&") + text).toLower();
    const auto& items = level->Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const NativeMenuItem& native = items[i].native;
        if (!(native.flags & (MF_OWNERDRAW | MF_SEPARATOR)) &&
            QString::fromStdString(native.text).toLower().contains(key)) {
            Execute(levelIndex, static_cast<int>(i));
            return;
        }
    }
    // Taken as a whole code point, since one character may fill two UTF-16 units.
    const char32_t character = text.toUcs4().value(0);
    CMenu* menu = CMenu::FromHandle(level->Menu());
    const LRESULT answer = Handlers()->OnMenuChar(character, MF_POPUP, menu);
    // The owner's handler may have destroyed a menu or ended the tracking.
    if (!StillValid())
        return;
    // The answer packs the action in the high word and an item position in the low word:
    // 0x00020003 is action 2 for item 3.
    const int action = static_cast<int>((answer >> 16) & 0xFFFF);
    const int position = static_cast<int>(answer & 0xFFFF);
    switch (action) {
    case MNC_EXECUTE:
        Execute(levelIndex, position);
        break;
    case MNC_SELECT:
        level->Select(position);
        break;
    case MNC_CLOSE:
        End(0);
        break;
    // Includes MNC_IGNORE, the answer of the default handler, so an unknown character beeps.
    default:
        QApplication::beep();
        break;
    }
}

// Keys go to the innermost level. Left and Escape destroy that level when it is a sub-menu, so
// `level` is not used after them.
void Tracker::HandleKey(QKeyEvent* key) {
    PopupLevel* level = Top();
    if (level == nullptr)
        return;
    const std::size_t levelIndex = m_levels.size() - 1;
    switch (key->key()) {
    case Qt::Key_Down:
        level->SelectStep(1);
        break;
    case Qt::Key_Up:
        level->SelectStep(-1);
        break;
    case Qt::Key_Right:
        // Does nothing unless the selected item is an enabled pop-up.
        OpenSubMenuOf(levelIndex, true);
        break;
    case Qt::Key_Left:
        // The root menu stays open on Left; only Escape dismisses it.
        if (levelIndex > 0)
            CloseLevelsFrom(levelIndex);
        break;
    case Qt::Key_Escape:
        if (levelIndex > 0)
            CloseLevelsFrom(levelIndex);
        else
            End(0);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (level->Selected() >= 0)
            Execute(levelIndex, level->Selected());
        break;
    default:
        HandleCharacter(key->text());
        break;
    }
}

void Tracker::HandleMouse(QMouseEvent* mouse) {
    // Screen coordinates are used because the event may have been sent to a window other than the
    // one under the pointer.
    const QPoint global = mouse->globalPosition().toPoint();
    int item = -1;
    const int levelIndex = LevelIndexAt(global, &item);
    const bool choosingButton = mouse->button() == Qt::LeftButton ||
                                ((m_flags & TPM_RIGHTBUTTON) && mouse->button() == Qt::RightButton);
    switch (mouse->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (levelIndex < 0) {
            End(0); // a click outside the menu closes it
            return;
        }
        // Deeper levels belong to the item selected before, so they close before the new selection
        // is made.
        CloseLevelsFrom(static_cast<std::size_t>(levelIndex) + 1);
        m_levels[static_cast<std::size_t>(levelIndex)]->Select(item);
        OpenSubMenuOf(static_cast<std::size_t>(levelIndex), false);
        break;
    case QEvent::MouseButtonRelease:
        // A release outside the menu or on its frame is ignored, so letting go of the button that
        // opened the menu there does not dismiss it.
        if (levelIndex >= 0 && choosingButton && item >= 0)
            Execute(static_cast<std::size_t>(levelIndex), item);
        break;
    case QEvent::MouseMove:
        if (levelIndex < 0)
            return;
        if (item >= 0 && static_cast<std::size_t>(levelIndex) + 1 < m_levels.size() &&
            item == m_levels[static_cast<std::size_t>(levelIndex)]->Selected())
            return; // still on the item whose sub-menu is open
        // On the frame of a parent level the open sub-menu stays, so the pointer can cross into
        // it. On the innermost level the frame clears the selection.
        if (item >= 0 || static_cast<std::size_t>(levelIndex) + 1 == m_levels.size()) {
            CloseLevelsFrom(static_cast<std::size_t>(levelIndex) + 1);
            m_levels[static_cast<std::size_t>(levelIndex)]->Select(item);
            OpenSubMenuOf(static_cast<std::size_t>(levelIndex), false);
        }
        break;
    default:
        break;
    }
}

bool Tracker::eventFilter(QObject* watched, QEvent* event) {
    // Qt delivers input to the native window object first and then to the widget. Letting the
    // first pass means each event is handled once.
    if (!watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        // The key is swallowed even when the tracking has just ended, so it does not reach the
        // window behind.
        if (StillValid())
            HandleKey(static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (StillValid())
            HandleMouse(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true; // the menu has the keyboard and the pointer while it is open
    default:
        return false;
    }
}

} // namespace

// Blocks until the menu closes. A call made while another menu is tracked, for example from an
// owner's handler, returns 0 at once.
int TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, QWidget* owner, const RECT*) {
    if (g_tracker != nullptr || !IsMenu(menu) || qApp == nullptr)
        return 0;
    Tracker tracker(menu, flags, owner);
    // Set before Run, because opening the root level already measures its items and the default
    // OnMeasureItem looks for them through GetTrackedPopupMenu.
    g_tracker = &tracker;
    const UINT chosen = tracker.Run(x, y);
    // Cleared before the command is posted, so that the command may itself track a menu.
    g_tracker = nullptr;
    if (chosen != 0 && !(flags & TPM_NONOTIFY))
        PostCommandMessage(owner, chosen);
    // Independent of the posting above: with TPM_RETURNCMD alone the command is both posted and
    // returned. Without it the result only tells whether something was chosen.
    if (flags & TPM_RETURNCMD)
        return static_cast<int>(chosen);
    return chosen != 0 ? 1 : 0;
}

HMENU GetTrackedPopupMenu() {
    return g_tracker != nullptr ? g_tracker->Root() : nullptr;
}

bool EndMenu() {
    if (g_tracker == nullptr)
        return false;
    // Only asks the loop to stop; the levels close when Run resumes.
    g_tracker->End(0);
    return true;
}
