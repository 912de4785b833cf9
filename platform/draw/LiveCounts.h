#pragma once

// How many objects of each kind that must be released are alive now. The
// program never reads these: a test takes them before and after a piece of
// work to show that everything it made was released. Each is defined by the
// layer that owns the kind, so a caller links that layer.

// platform/draw
int LiveBitmapCount();
int LiveIconCount();
int LiveSurfaceCount();
int LiveImageListCount();
// platform/menu: native menus
int LiveMenuCount();
// controls/menu: owner-drawn menu objects and their item records
int LiveOwnerDrawMenuCount();
int LiveOwnerDrawMenuItemCount();
