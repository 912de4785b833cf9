#pragma once

#include "platform/menu/MenuTemplate.h"
#include "platform/menu/ToolBarResource.h"

#include <QByteArray>
#include <QImage>
#include <vector>

// Writers of the resource formats the platform layer reads, for tests,
// benchmarks and fuzz seeds that register menus, toolbars and bitmaps of their
// own. The program's own resources never need them, so no product library
// links them.

// The bytes of a template with these items, in order, each with its option
// flags as given (the caller marks each menu's last item with MF_END); the
// depths are not read.
QByteArray BuildMenuTemplate(const std::vector<MenuTemplateItem>& items);

// Short builders for template items, so a template reads like a resource
// script: one line an item.
namespace mnu {
inline MenuTemplateItem Popup(const char16_t* text, UINT flags = 0) {
    return MenuTemplateItem{flags | MF_POPUP, 0, text, 0};
}
inline MenuTemplateItem Command(const char16_t* text, UINT id, UINT flags = 0) {
    return MenuTemplateItem{flags & ~MF_POPUP, id, text, 0};
}
inline MenuTemplateItem Separator(UINT flags = 0) {
    return MenuTemplateItem{flags & ~MF_POPUP, 0, u"", 0};
}
} // namespace mnu

// The bytes of a toolbar resource.
QByteArray EncodeToolBarResource(const ToolBarResource& toolbar);

// Encodes an image as a bitmap resource: 4 or 8 bits per pixel take an indexed
// image with at most 16 or 256 colours, 24 takes any image.
QByteArray EncodeDib(const QImage& image, int bitsPerPixel);
