/*
 * Decodes a toolbar resource into its button size and command list, checking the length before
 * each part is read.
 */
#include "platform/menu/ToolBarResource.h"

#include "platform/draw/LittleEndian.h"

namespace {
constexpr int kHeaderWords = 4;

int Word(const QByteArray& bytes, int index) {
    return ReadU16(bytes, 2 * index);
}
} // namespace

std::optional<ToolBarResource> ParseToolBarResource(const QByteArray& bytes) {
    if (bytes.size() < 2 * kHeaderWords)
        return std::nullopt;
    ToolBarResource toolbar;
    toolbar.version = Word(bytes, 0);
    toolbar.buttonWidth = Word(bytes, 1);
    toolbar.buttonHeight = Word(bytes, 2);
    const int count = Word(bytes, 3);
    // The announced count is checked before the commands are read: 3 buttons need 2 * (4 + 3) = 14
    // bytes. Bytes beyond the list are ignored.
    if (toolbar.buttonWidth == 0 || toolbar.buttonHeight == 0 ||
        bytes.size() < 2 * (kHeaderWords + count))
        return std::nullopt;
    toolbar.commands.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        toolbar.commands.push_back(static_cast<UINT>(Word(bytes, kHeaderWords + i)));
    return toolbar;
}
