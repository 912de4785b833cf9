/*
 * Turns the bytes of a menu template into a flat list of items in template order, each with its
 * depth, and finds such templates by name. The parser keeps a stack of open menus instead of
 * recursing. Items reach the caller only after the whole template has been read without error.
 */
#include "platform/menu/MenuTemplate.h"

#include "platform/draw/LittleEndian.h"
#include "platform/res/ResourceModule.h"

#include <QString>

namespace {

// Deeper templates are refused, so that nothing built from one, and nothing
// that walks the tree later, can run out of stack.
constexpr std::size_t kMaxDepth = 64;

class Reader {
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}

    bool Seek(qsizetype at) {
        if (at < 0 || at > m_data.size())
            return false;
        m_at = at;
        return true;
    }
    bool Word(UINT* value) {
        // Compares what is left, so a read never passes the end; Seek keeps m_at within the data.
        if (m_data.size() - m_at < 2)
            return false;
        *value = ReadU16(m_data, m_at);
        m_at += 2;
        return true;
    }
    bool Text(std::u16string* text) {
        text->clear();
        for (;;) {
            UINT unit = 0;
            if (!Word(&unit))
                return false;
            if (unit == 0)
                return true;
            text->push_back(static_cast<char16_t>(unit));
        }
    }

private:
    const QByteArray& m_data;
    qsizetype m_at = 0;
};

} // namespace

bool ParseMenuTemplate(const QByteArray& data, std::vector<MenuTemplateItem>* items) {
    items->clear();
    Reader reader(data);
    UINT version = 0, headerSize = 0;
    if (!reader.Word(&version) || !reader.Word(&headerSize) || !reader.Seek(4 + headerSize))
        return false;
    // One mark per menu under construction: its last item has been read.
    std::vector<bool> ended{false};
    std::vector<MenuTemplateItem> read;
    while (!ended.empty()) {
        MenuTemplateItem item;
        if (!reader.Word(&item.optionFlags))
            return false;
        if (!(item.optionFlags & MF_POPUP) && !reader.Word(&item.id))
            return false;
        if (!reader.Text(&item.text))
            return false;
        item.depth = static_cast<int>(ended.size()) - 1;
        const bool last = (item.optionFlags & MF_END) != 0;
        read.push_back(std::move(item));
        if (read.back().optionFlags & MF_POPUP) {
            // The mark goes on the parent before its child menu is pushed. If the only top-level
            // pop-up has MF_END and holds one MF_END item, that item then closes both menus.
            if (last)
                ended.back() = true;
            if (ended.size() >= kMaxDepth)
                return false;
            ended.push_back(false);
            continue;
        }
        if (last)
            ended.back() = true;
        // One last item can close several menus at once; the outer loop stops when the outermost
        // is popped.
        while (!ended.empty() && ended.back())
            ended.pop_back();
    }
    *items = std::move(read);
    return true;
}

const QByteArray* FindMenuResource(LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return FindResource(RT_MENU, static_cast<int>(reinterpret_cast<UINT_PTR>(name)));
    const QString text = QString::fromUtf8(name);
    if (!text.startsWith(QLatin1Char('#')))
        return nullptr;
    // "#123" gives 123; "#70000" and "#12x" give null.
    bool number = false;
    const uint id = text.mid(1).toUInt(&number, 10);
    return number && id <= 0xFFFFu ? FindResource(RT_MENU, static_cast<int>(id)) : nullptr;
}
