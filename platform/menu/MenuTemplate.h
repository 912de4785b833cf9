#pragma once

#include "platform/menu/MenuTypes.h"

#include <QByteArray>
#include <string>
#include <vector>

// Menu template resources (RT_MENU), little-endian: a version word, a header
// size word h, then from byte 4 + h the items. An item is an option-flags word
// (MF_GRAYED, MF_CHECKED, MF_POPUP, MF_MENUBARBREAK, MF_MENUBREAK, MF_END for the
// last item of its menu), a command-id word unless it is a pop-up, and a
// UTF-16 text with its terminating 0. A pop-up's children follow it directly;
// its child marked MF_END closes it.

// A resource name: a string, or an integer id carried in the pointer
// (MAKEINTRESOURCEA).
inline LPCSTR MAKEINTRESOURCEA(UINT id) {
    return reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(id & 0xFFFFu));
}
inline bool IS_INTRESOURCE(LPCSTR name) {
    return (reinterpret_cast<UINT_PTR>(name) >> 16) == 0;
}

struct MenuTemplateItem {
    UINT optionFlags = 0; // as in the template, MF_END included
    UINT id = 0;          // 0 for a pop-up
    std::u16string text;
    int depth = 0; // 0 for the items of the outermost menu
};

// Reads and checks a whole template before anything is built: every text ends
// inside the data, every item lies inside it, and the outermost menu ends with
// its MF_END item, every pop-up closed. Bytes after that end are not read.
// False, with `items` empty, for a template that fails any check.
bool ParseMenuTemplate(const QByteArray& data, std::vector<MenuTemplateItem>* items);

// The bytes of the RT_MENU resource of that name in the application's resource
// module, or null. An integer name is its id; a string "#123" names id 123;
// the module has no other named resources.
const QByteArray* FindMenuResource(LPCSTR name);
