#pragma once

#include "platform/draw/BitmapHandle.h"
#include "platform/draw/IconHandle.h"
#include "platform/res/DialogTemplate.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

// The application's resource module: dialog templates, strings, icons and typed
// binary resources by id. Every look-up of a missing id is refused with a null
// or empty result. The module holds no resources of its own: the program
// registers its resources once at start-up, and tests register what they need.

// Resource types of the binary resources, numbered as their formats expect.
inline constexpr int RT_BITMAP = 2;
inline constexpr int RT_MENU = 4;
inline constexpr int RT_TOOLBAR = 241;

// Registering again under the same id replaces the template; a pointer found
// before then sees the new one.
void RegisterDialogTemplate(const DialogTemplate& dialog);
const DialogTemplate* FindDialogTemplate(int id);

void RegisterStringResource(int id, const QString& text);

// The string with that id, or an empty string.
QString LoadStringResource(int id);

// A new icon of resource `id`, which the caller destroys. Size 0 takes the
// image the resource has for the system icon size (or its largest); another size
// takes the image of exactly that size, or scales the nearest larger one.
// With a ratio above 1 the icon also gets its rendering for a screen with that
// many device pixels per logical one, chosen the same way among the larger
// images (none when the resource has nothing larger than the icon); the icon's
// own size stays the logical one.
HICON LoadIconResource(int id, int cx = 0, int cy = 0, double ratio = 1.0);
// The sizes the icon resource holds, largest first; empty for a missing id.
std::vector<int> IconResourceSizes(int id);

// Binary resources by type and id; registering again replaces the bytes.
void RegisterResource(int type, int id, const QByteArray& bytes);
bool UnregisterResource(int type, int id);
// The registered bytes, or null.
const QByteArray* FindResource(int type, int id);

// An RT_BITMAP resource decoded as it stands (no colour mapping); the caller
// deletes it. Null when missing or not decodable.
HBITMAP LoadBitmapResource(int id);
// The same with the system-colour mapping of toolbar images: a 16-colour
// bitmap's black, dark grey, light grey and white become the current button
// text, shadow, face and highlight colours.
HBITMAP LoadSysColorBitmapResource(int id);

// Adds or replaces one image of an icon resource, for tests and tools.
void RegisterIconImage(int id, const QImage& image);
bool UnregisterIconResource(int id);
