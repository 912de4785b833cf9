#pragma once

#include "platform/draw/ImageList.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The record of one owner-drawn menu item: its text as shown (with "&"
// mnemonic markers, optionally a tab and the accelerator text), the native
// flags and command id it was last appended or modified with, and its image.
class COwnerDrawMenuItem {
public:
    COwnerDrawMenuItem();
    COwnerDrawMenuItem(const COwnerDrawMenuItem&) = delete;
    COwnerDrawMenuItem& operator=(const COwnerDrawMenuItem&) = delete;
    ~COwnerDrawMenuItem();

    // The text in the ANSI code page; empty when there is none.
    QByteArray GetText() const;
    // From the ANSI code page; null clears the text.
    void SetText(const char* narrow);
    // Stores a copy; null leaves no text.
    void SetTextW(const char16_t* wide);

    // The record an owner-drawn item's data names, or null when the data is
    // no live record (a foreign item, or one whose record is gone).
    static COwnerDrawMenuItem* FromItemData(std::uintptr_t data);

    std::optional<std::u16string> m_text;
    std::int32_t m_imageIndex = -1; // in m_imageList; -1 none
    std::int32_t m_imageId = -1;    // toolbar resource of the image; -1 none
    std::uint32_t m_flags = 0;      // MF_ bits
    std::uint32_t m_commandId = 0;  // the sub-menu handle for a pop-up, 0 for a separator
    std::int32_t m_claimed = 0;     // scratch mark of SynchronizeItems
    std::unique_ptr<ImageList> m_imageList;
};
