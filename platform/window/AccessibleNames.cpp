#include "platform/window/AccessibleNames.h"

#include "platform/window/ControlProperties.h"

#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <map>
#include <optional>

namespace {
// The height of one row of a drop-down in dialog units: its template height
// includes the opened list.
constexpr int COMBO_ROW_HEIGHT = 14;
constexpr const char* BOX_CAPTION = "qlnBoxCaption";

bool IsGroupBox(const DialogItem& item) {
    return item.itemClass == DialogItemClass::Button && (item.style & BS_TYPEMASK) == BS_GROUPBOX;
}

bool IsIcon(const DialogItem& item) {
    return item.itemClass == DialogItemClass::Static && (item.style & 0x1Fu) == SS_ICON;
}

bool IsVisible(const DialogItem& item) {
    return (item.style & WS_VISIBLE) != 0;
}

// A control on the screen is read beside what is on the screen; a hidden one,
// which the window may show later, beside anything.
bool CanRelate(const DialogItem& item, const DialogItem& other) {
    return IsVisible(other) || !IsVisible(item);
}

QString ShownCaption(const DialogItem& item) {
    return (item.style & SS_NOPREFIX) ? item.caption : StripPrefix(item.caption);
}

bool IsLabel(const DialogItem& item) {
    return item.itemClass == DialogItemClass::Static && !IsIcon(item) &&
           !ShownCaption(item).trimmed().isEmpty();
}

// Edits, lists and pictures show no text that says what they are; a hosted
// control is never seen.
bool NeedsName(const DialogItem& item) {
    switch (item.itemClass) {
    case DialogItemClass::Edit:
    case DialogItemClass::ComboBox:
    case DialogItemClass::ListView:
        return true;
    case DialogItemClass::Static:
        return IsIcon(item);
    case DialogItemClass::Button:
        return !IsGroupBox(item) && StripPrefix(item.caption).trimmed().isEmpty();
    case DialogItemClass::ActiveX:
        return false;
    }
    return false;
}

int Top(const DialogItem& item) {
    return item.y;
}

int Bottom(const DialogItem& item) {
    const int height =
        item.itemClass == DialogItemClass::ComboBox ? std::min(item.cy, COMBO_ROW_HEIGHT) : item.cy;
    return item.y + height;
}

// Two items share a row when they overlap by at least half the lower one.
bool SameRow(const DialogItem& a, const DialogItem& b) {
    const int overlap = std::min(Bottom(a), Bottom(b)) - std::max(Top(a), Top(b));
    const int lower = std::min(Bottom(a) - Top(a), Bottom(b) - Top(b));
    return overlap > 0 && 2 * overlap >= lower;
}

// The innermost group box around the item's centre, or none.
std::optional<std::size_t> GroupOf(const std::vector<DialogItem>& items, std::size_t index) {
    const DialogItem& item = items[index];
    const int cx = item.x + item.cx / 2;
    const int cy = (Top(item) + Bottom(item)) / 2;
    std::optional<std::size_t> found;
    long long foundArea = 0;
    for (std::size_t g = 0; g < items.size(); ++g) {
        const DialogItem& group = items[g];
        if (g == index || !IsGroupBox(group) || !CanRelate(item, group))
            continue;
        if (cx < group.x || cx >= group.x + group.cx || cy < group.y || cy >= group.y + group.cy)
            continue;
        // A box lies inside another only as a whole.
        if (IsGroupBox(item) &&
            (item.x < group.x || item.y < group.y || item.x + item.cx > group.x + group.cx ||
             item.y + item.cy > group.y + group.cy))
            continue;
        const long long area = static_cast<long long>(group.cx) * group.cy;
        if (!found || area < foundArea) {
            found = g;
            foundArea = area;
        }
    }
    return found;
}

// The nearest label that ends left of the item, on its row and in its box.
std::optional<std::size_t> LabelOf(const std::vector<DialogItem>& items,
                                   const std::vector<std::optional<std::size_t>>& groups,
                                   std::size_t index) {
    const DialogItem& item = items[index];
    std::optional<std::size_t> found;
    for (std::size_t l = 0; l < items.size(); ++l) {
        const DialogItem& label = items[l];
        if (!IsLabel(label) || !CanRelate(item, label) || groups[l] != groups[index])
            continue;
        // A label may reach a unit or two into the box that follows it.
        if (label.x >= item.x || label.x + label.cx > item.x + 2 || !SameRow(label, item))
            continue;
        if (!found || label.x + label.cx > items[*found].x + items[*found].cx)
            found = l;
    }
    if (!found)
        return found;
    // A label belongs to the control right after it: another control between
    // the two takes it.
    const int from = items[*found].x + items[*found].cx;
    for (std::size_t o = 0; o < items.size(); ++o) {
        const DialogItem& other = items[o];
        if (o == index || IsGroupBox(other) || IsLabel(other) || !CanRelate(item, other) ||
            groups[o] != groups[index] || !SameRow(other, item))
            continue;
        if (other.x >= from - 2 && other.x < item.x)
            return std::nullopt;
    }
    return found;
}
} // namespace

std::vector<AccessibleNaming> NameTemplateControls(const DialogTemplate& dialogTemplate) {
    const std::vector<DialogItem>& items = dialogTemplate.items;
    std::vector<AccessibleNaming> names(items.size());
    std::vector<std::optional<std::size_t>> groups(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        groups[i] = GroupOf(items, i);

    // Controls named after their box, per box and visibility, to be numbered.
    std::map<std::pair<std::size_t, bool>, std::vector<std::size_t>> byBox;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (groups[i])
            names[i].box = names[i].description = ShownCaption(items[*groups[i]]);
        if (!NeedsName(items[i]))
            continue;
        if (const auto label = LabelOf(items, groups, i))
            names[i].name = ShownCaption(items[*label]);
        else if (groups[i])
            byBox[{*groups[i], IsVisible(items[i])}].push_back(i);
    }
    for (auto& [box, members] : byBox) {
        // Reading order: rows from the top, each row from the left.
        std::stable_sort(members.begin(), members.end(), [&items](std::size_t a, std::size_t b) {
            return items[a].y < items[b].y;
        });
        for (auto row = members.begin(); row != members.end();) {
            const auto rowEnd = std::find_if(
                row, members.end(), [&](std::size_t m) { return !SameRow(items[m], items[*row]); });
            std::stable_sort(row, rowEnd, [&items](std::size_t a, std::size_t b) {
                return items[a].x < items[b].x;
            });
            row = rowEnd;
        }
        const QString caption = ShownCaption(items[box.first]);
        for (std::size_t n = 0; n < members.size(); ++n) {
            AccessibleNaming& naming = names[members[n]];
            naming.name = members.size() == 1 ? caption : caption + u' ' + QString::number(n + 1);
            naming.description.clear();
        }
    }
    return names;
}

void ApplyAccessibleNames(const DialogTemplate& dialogTemplate,
                          const std::vector<QWidget*>& controls) {
    const std::vector<AccessibleNaming> names = NameTemplateControls(dialogTemplate);
    for (std::size_t i = 0; i < names.size() && i < controls.size(); ++i) {
        if (!names[i].name.isEmpty())
            controls[i]->setAccessibleName(names[i].name);
        if (!names[i].description.isEmpty())
            controls[i]->setAccessibleDescription(names[i].description);
        controls[i]->setProperty(BOX_CAPTION, names[i].box);
    }
}

void RenameAccessible(QWidget* control, const QString& name) {
    if (!control || control->accessibleName() == name)
        return;
    control->setAccessibleName(name);
    const QString box = control->property(BOX_CAPTION).toString();
    control->setAccessibleDescription(box == name ? QString() : box);
}
