/*
 * Keeps the program's resources in in-memory registries, filled by the register calls and read by
 * the find and load calls. Dialogs, strings and icons are keyed by id, other binary resources by
 * type and id, and registering the same key again replaces the earlier entry. Bitmaps are stored
 * as raw bytes and built on loading, while icons are kept as images in several sizes from which a
 * load picks one.
 */
#include "platform/res/ResourceModule.h"

#include "platform/draw/DeviceScale.h"
#include "platform/draw/Dib.h"
#include "platform/draw/SystemMetrics.h"

#include <map>

namespace {

struct IconImages {
    std::map<int, QImage, std::greater<>> bySize; // largest first
};

// Like the other registries, the map is a local static built on first use, so it is ready even for
// registrations made during static initialization.
std::map<int, IconImages>& Icons() {
    static std::map<int, IconImages> icons;
    return icons;
}

std::map<int, DialogTemplate>& Dialogs() {
    static std::map<int, DialogTemplate> dialogs;
    return dialogs;
}

std::map<int, QString>& Strings() {
    static std::map<int, QString> strings;
    return strings;
}

std::map<std::pair<int, int>, QByteArray>& Binaries() {
    static std::map<std::pair<int, int>, QByteArray> binaries;
    return binaries;
}

} // namespace

void RegisterDialogTemplate(const DialogTemplate& dialog) {
    Dialogs()[dialog.id] = dialog;
}

// The pointer leads to the registry's own copy; registering the same id again changes the template
// behind it.
const DialogTemplate* FindDialogTemplate(int id) {
    const auto found = Dialogs().find(id);
    return found != Dialogs().end() ? &found->second : nullptr;
}

void RegisterStringResource(int id, const QString& text) {
    Strings()[id] = text;
}

QString LoadStringResource(int id) {
    const auto found = Strings().find(id);
    return found != Strings().end() ? found->second : QString();
}

std::vector<int> IconResourceSizes(int id) {
    std::vector<int> sizes;
    const auto found = Icons().find(id);
    if (found != Icons().end())
        for (const auto& [size, image] : found->second.bySize)
            sizes.push_back(size);
    return sizes;
}

namespace {
using IconSizes = std::map<int, QImage, std::greater<>>;

// The exact size, else the smallest image larger than asked, else the largest.
const QImage& ChooseIconImage(const IconSizes& images, int size) {
    // The images must not be empty. They run from largest to smallest, so the last one still big
    // enough wins: with 48, 32 and 16, asking for 20 gives 32, and asking for 64 keeps the initial
    // 48.
    const QImage* chosen = &images.begin()->second;
    for (const auto& [each, image] : images)
        if (each >= size)
            chosen = &image;
    return *chosen;
}
} // namespace

HICON LoadIconResource(int id, int cx, int cy, double ratio) {
    const auto found = Icons().find(id);
    if (found == Icons().end() || found->second.bySize.empty())
        return nullptr;
    const auto& images = found->second.bySize;
    HICON icon = nullptr;
    // Without a full size the system icon width is looked for, then the largest image is taken,
    // and it is not scaled to a requested size.
    if (cx <= 0 || cy <= 0) {
        const auto own = images.find(GetSystemMetrics(SM_CXICON));
        icon = CreateIconFromImage(own != images.end() ? own->second : images.begin()->second);
    } else {
        icon = CreateIconFromImage(ChooseIconImage(images, cx), cx, cy);
    }
    if (icon != nullptr && ratio > 1.0) {
        const SIZE size = GetIconSize(icon);
        const int width = DeviceEdge(size.cx, ratio), height = DeviceEdge(size.cy, ratio);
        const QImage& dense = ChooseIconImage(images, width);
        // A denser rendering is attached only when its image has more pixels across than the
        // icon's nominal width; the icon's own image serves otherwise.
        if (dense.width() > size.cx)
            SetIconRendering(icon, dense, width, height);
    }
    return icon;
}

void RegisterResource(int type, int id, const QByteArray& bytes) {
    Binaries()[{type, id}] = bytes;
}

bool UnregisterResource(int type, int id) {
    return Binaries().erase({type, id}) > 0;
}

// The pointer stays valid while other resources come and go, but not after this one is
// unregistered.
const QByteArray* FindResource(int type, int id) {
    const auto found = Binaries().find({type, id});
    return found != Binaries().end() ? &found->second : nullptr;
}

HBITMAP LoadBitmapResource(int id) {
    const QByteArray* bytes = FindResource(RT_BITMAP, id);
    return bytes ? CreateBitmapFromDib(*bytes, false) : nullptr;
}

HBITMAP LoadSysColorBitmapResource(int id) {
    const QByteArray* bytes = FindResource(RT_BITMAP, id);
    return bytes ? CreateBitmapFromDib(*bytes, true) : nullptr;
}

void RegisterIconImage(int id, const QImage& image) {
    // Images are keyed by width, so a second one of equal width replaces the first. A null image
    // is dropped before an entry for the id is made.
    if (!image.isNull())
        Icons()[id].bySize[image.width()] = image;
}

bool UnregisterIconResource(int id) {
    return Icons().erase(id) > 0;
}
