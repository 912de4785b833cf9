/*
 * Serves system colours from one cached table of COLOR_COUNT entries and writes changes back to
 * the application palette. Reads go through CurrentTable, which refills the table when the
 * palette's cache key differs from the one last seen. SetSysColors never touches the table: it
 * sets a new palette, and the next read notices the new key. Both directions use kSources to pair
 * an index with a palette entry.
 */
#include "platform/draw/SysColors.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>

namespace {

// The index is used unchecked as a table position, so it must lie between 0 and COLOR_COUNT - 1.
struct PaletteSource {
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Which palette entry stands for each system colour; the others keep their
// classic values.
constexpr PaletteSource kSources[] = {
    {COLOR_MENU, QPalette::Active, QPalette::Window},
    {COLOR_WINDOW, QPalette::Active, QPalette::Base},
    {COLOR_MENUTEXT, QPalette::Active, QPalette::WindowText},
    {COLOR_WINDOWTEXT, QPalette::Active, QPalette::Text},
    {COLOR_HIGHLIGHT, QPalette::Active, QPalette::Highlight},
    {COLOR_HIGHLIGHTTEXT, QPalette::Active, QPalette::HighlightedText},
    {COLOR_BTNFACE, QPalette::Active, QPalette::Button},
    {COLOR_BTNSHADOW, QPalette::Active, QPalette::Dark},
    {COLOR_GRAYTEXT, QPalette::Disabled, QPalette::WindowText},
    {COLOR_BTNTEXT, QPalette::Active, QPalette::ButtonText},
    {COLOR_BTNHIGHLIGHT, QPalette::Active, QPalette::Light},
    {COLOR_3DDKSHADOW, QPalette::Active, QPalette::Shadow},
    {COLOR_3DLIGHT, QPalette::Active, QPalette::Midlight},
    {COLOR_INFOTEXT, QPalette::Active, QPalette::ToolTipText},
    {COLOR_INFOBK, QPalette::Active, QPalette::ToolTipBase},
};

using Table = std::array<COLORREF, COLOR_COUNT>;

// Position in the list is the colour index, so the order must follow the COLOR_ constants. With
// four values to a row, COLOR_BTNFACE (15) is the last of the fourth row, RGB(212, 208, 200).
Table ClassicTable() {
    return {RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128),
            RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
            RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
            RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
            RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
            RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
            RGB(255, 255, 225)};
}

const Table& CurrentTable() {
    static Table table = ClassicTable();
    static qint64 paletteKey = -1;
    // A plain QCoreApplication fails this cast too, as only a QGuiApplication has a palette to
    // read. The table is then returned as last filled.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return table;
    const QPalette palette = QGuiApplication::palette();
    if (palette.cacheKey() != paletteKey) {
        paletteKey = palette.cacheKey();
        table = ClassicTable();
        for (const PaletteSource& source : kSources)
            table[static_cast<std::size_t>(source.index)] =
                FromQColor(palette.color(source.group, source.role));
    }
    return table;
}

} // namespace

COLORREF GetSysColor(int index) {
    if (index < 0 || index >= COLOR_COUNT)
        return 0;
    return CurrentTable()[static_cast<std::size_t>(index)];
}

bool SetSysColors(int count, const int* elements, const COLORREF* values) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    // All changes are gathered in a copy and set once after the loop, so several elements make a
    // single palette change. If an index occurs twice in the input, the later value wins.
    QPalette palette = QGuiApplication::palette();
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        for (const PaletteSource& source : kSources) {
            if (source.index != elements[i])
                continue;
            const QColor color = ToQColor(values[i]);
            // COLOR_GRAYTEXT is the one disabled entry. It is read back from WindowText alone, but
            // Text and ButtonText are set with it so that disabled text in fields and on buttons
            // matches.
            if (source.group == QPalette::Disabled) {
                palette.setColor(QPalette::Disabled, source.role, color);
                palette.setColor(QPalette::Disabled, QPalette::Text, color);
                palette.setColor(QPalette::Disabled, QPalette::ButtonText, color);
            } else {
                // Reads use the active group only; the inactive group gets the same colour so
                // windows without the focus do not keep the old one.
                palette.setColor(QPalette::Active, source.role, color);
                palette.setColor(QPalette::Inactive, source.role, color);
            }
            changed = true;
        }
    }
    // Indices without a palette source, such as COLOR_SCROLLBAR, are skipped; if nothing else was
    // passed, the palette stays as it is and the result is false.
    if (changed)
        QGuiApplication::setPalette(palette);
    return changed;
}
