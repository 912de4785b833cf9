#include "controls/menu/COwnerDrawMenu.h"

#include "platform/draw/SysColors.h"
#include "platform/res/ResourceModule.h"

void COwnerDrawMenu::AttachImage(COwnerDrawMenuItem* item, UINT_PTR, std::int32_t imageId) {
    item->m_imageIndex = 0;
    item->m_imageList = std::make_unique<ImageList>();
    item->m_imageList->Create(m_iconWidth, m_iconHeight, ILC_COLORDDB | ILC_MASK, 1, 1);
    HBITMAP bitmap = LoadBitmapResource(imageId & 0xFFFF);
    const bool added =
        bitmap != nullptr && item->m_imageList->AddMasked(bitmap, GetSysColor(COLOR_BTNFACE)) >= 0;
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    if (!added) {
        item->m_imageList.reset();
        item->m_imageId = -1;
        item->m_imageIndex = -1;
    }
}
