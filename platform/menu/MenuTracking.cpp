#include "platform/menu/NativeMenu.h"

int TrackPopupMenu(HMENU, UINT, int, int, int, QWidget*, const RECT*) {
    return 0;
}

HMENU GetTrackedPopupMenu() {
    return nullptr;
}

bool EndMenu() {
    return false;
}
