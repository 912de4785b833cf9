#include "controls/menu/COwnerDrawMenu.h"

void COwnerDrawMenu::DrawItem(LPDRAWITEMSTRUCT drawItem) {
    CMenu::DrawItem(drawItem);
}
