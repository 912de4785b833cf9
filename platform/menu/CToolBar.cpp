/*
 * Loads a toolbar resource into a list of buttons and a bitmap. LoadToolBar works with or without
 * Create, which only sets the flag that DestroyWindow needs before it clears anything. The image
 * index kept with a button counts pictures in the bitmap, not positions in the list.
 */
#include "platform/menu/CToolBar.h"

#include "platform/menu/ToolBarResource.h"
#include "platform/res/ResourceModule.h"

CToolBar::~CToolBar() {
    DestroyWindow();
}

bool CToolBar::Create(CDialog* /*parent*/, DWORD /*style*/, UINT /*id*/) {
    if (m_bCreated)
        return false;
    m_bCreated = true;
    return true;
}

bool CToolBar::LoadToolBar(UINT id) {
    // The old contents go first, so a load that fails below leaves no buttons behind.
    m_buttons.clear();
    m_bitmap.DeleteObject();
    const QByteArray* bytes = FindResource(RT_TOOLBAR, static_cast<int>(id));
    if (bytes == nullptr)
        return false;
    const std::optional<ToolBarResource> toolbar = ParseToolBarResource(*bytes);
    if (!toolbar)
        return false;
    if (!m_bitmap.Attach(LoadSysColorBitmapResource(static_cast<int>(id))))
        return false;
    // Separators take no picture: commands 5, 0, 7 get the images 0, -1, 1.
    int image = 0;
    for (UINT command : toolbar->commands) {
        if (command == 0)
            m_buttons.push_back({0, TBBS_SEPARATOR, -1});
        else
            m_buttons.push_back({command, TBBS_BUTTON, image++});
    }
    m_buttonSize = {toolbar->buttonWidth, toolbar->buttonHeight};
    return true;
}

bool CToolBar::DestroyWindow() {
    if (!m_bCreated)
        return false;
    m_buttons.clear();
    m_bitmap.DeleteObject();
    m_bCreated = false;
    return true;
}

int CToolBar::CommandToIndex(UINT command) const {
    // Separators are stored with command 0, which would otherwise match here.
    if (command == 0)
        return -1;
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].command == command)
            return static_cast<int>(i);
    return -1;
}

void CToolBar::GetButtonInfo(int index, UINT& command, UINT& style, int& image) const {
    if (index < 0 || index >= GetCount()) {
        command = style = 0;
        image = 0;
        return;
    }
    const Button& button = m_buttons[static_cast<std::size_t>(index)];
    command = button.command;
    style = button.style;
    image = button.image;
}
