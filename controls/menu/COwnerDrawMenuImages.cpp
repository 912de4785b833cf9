#include "controls/menu/COwnerDrawMenu.h"
#include "controls/menu/MenuItemImages.h"

void COwnerDrawMenu::AttachImage(COwnerDrawMenuItem* item, UINT_PTR commandId,
                                 std::int32_t imageId) {
    // A toolbar that cannot be read, or lacks the command, leaves the first image.
    item->m_imageIndex = 0;
    FindToolbarImageIndex(static_cast<UINT>(commandId), imageId, item->m_imageIndex);
    item->m_imageList = std::make_unique<ImageList>();
    item->m_imageList->Create(m_iconWidth, m_iconHeight, ILC_COLORDDB | ILC_MASK, 1, 1);
    if (!AddBitmapToImageList(*item->m_imageList, imageId)) {
        item->m_imageList->DeleteImageList();
        item->m_imageList.reset();
        item->m_imageId = -1;
        item->m_imageIndex = -1;
    }
}
