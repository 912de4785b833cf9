// The toolbar and bitmap resource readers over any bytes: a toolbar is read
// exactly when its header and the whole button list it announces are there,
// and reads back to the same bytes; a bitmap that decodes has the size its
// header gives. Neither reads past the end (the sanitizers watch that).
#include "FuzzCheck.h"
#include "encode/ResourceEncoders.h"
#include "platform/draw/BitmapHandle.h"
#include "platform/draw/Dib.h"
#include "platform/menu/ToolBarResource.h"

#include <QByteArray>
#include <QtEndian>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto word = [&](std::size_t index) { return qFromLittleEndian<quint16>(data + 2 * index); };

    const std::optional<ToolBarResource> toolbar = ParseToolBarResource(bytes);
    const bool whole = size >= 8 && word(1) != 0 && word(2) != 0 && size >= 8 + 2u * word(3);
    FUZZ_CHECK(toolbar.has_value() == whole);
    if (toolbar)
        FUZZ_CHECK(EncodeToolBarResource(*toolbar) == bytes.left(8 + 2 * word(3)));

    DibColorCount(bytes);
    for (bool mapped : {false, true}) {
        HBITMAP bitmap = CreateBitmapFromDib(bytes, mapped);
        if (bitmap == nullptr)
            continue;
        const qint32 width = qFromLittleEndian<qint32>(data + 4);
        const qint32 height = qFromLittleEndian<qint32>(data + 8);
        BITMAP info;
        FUZZ_CHECK(GetObject(bitmap, &info));
        FUZZ_CHECK(info.bmWidth == width && info.bmHeight == std::abs(height));
        FUZZ_CHECK((info.bmBitsPixel == 1) == (DibBitsPerPixel(bytes) == 1));
        FUZZ_CHECK(DeleteObject(bitmap));
    }
    return 0;
}
