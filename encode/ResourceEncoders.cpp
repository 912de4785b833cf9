/*
 * Builds menu templates, toolbar records and bitmaps as little-endian bytes. The three functions
 * are independent and share no state: each fills a fresh array front to back. The fields carry no
 * tags, so the order of the append calls is itself the format. Only the bitmap encoder refuses
 * input, and it does so by returning an empty array.
 */
#include "encode/ResourceEncoders.h"

#include "platform/draw/Dib.h"
#include "platform/draw/LittleEndian.h"

QByteArray BuildMenuTemplate(const std::vector<MenuTemplateItem>& items) {
    QByteArray bytes;
    auto word = [&bytes](UINT value) { AppendU16(bytes, static_cast<quint16>(value)); };
    word(0); // version
    word(0); // header size
    for (const MenuTemplateItem& item : items) {
        word(item.optionFlags);
        // A popup has no id word; its text follows the flags directly.
        if (!(item.optionFlags & MF_POPUP))
            word(item.id);
        for (const char16_t unit : item.text)
            word(unit);
        // The zero unit ends the text, so an item with empty text is still written as this one
        // word.
        word(0);
    }
    return bytes;
}

QByteArray EncodeToolBarResource(const ToolBarResource& toolbar) {
    QByteArray bytes;
    auto append = [&bytes](int value) { AppendU16(bytes, static_cast<quint16>(value)); };
    append(toolbar.version);
    append(toolbar.buttonWidth);
    append(toolbar.buttonHeight);
    append(static_cast<int>(toolbar.commands.size()));
    for (UINT command : toolbar.commands)
        append(static_cast<int>(command));
    return bytes;
}

QByteArray EncodeDib(const QImage& image, int bitsPerPixel) {
    if (image.isNull() || (bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24))
        return {};
    const bool indexed = bitsPerPixel != 24;
    const QImage source = indexed ? image.convertToFormat(QImage::Format_Indexed8)
                                  : image.convertToFormat(QImage::Format_RGB32);
    const QList<QRgb> table = indexed ? source.colorTable() : QList<QRgb>();
    // Without this check the 4-bit mask below would fold index 17 onto colour 1.
    if (indexed && table.size() > (1 << bitsPerPixel))
        return {};
    const int entries = indexed ? (1 << bitsPerPixel) : 0;
    // Rows are padded to whole 32-bit units: 3 pixels at 24 bits give (72 + 31) / 32 = 3 units, so
    // 12 bytes for 9 of colour.
    const int stride = ((source.width() * bitsPerPixel + 31) / 32) * 4;
    QByteArray dib;
    AppendU32(dib, DIB_INFO_HEADER_SIZE);
    AppendU32(dib, static_cast<quint32>(source.width()));
    AppendU32(dib, static_cast<quint32>(source.height()));
    AppendU16(dib, 1);
    AppendU16(dib, static_cast<quint16>(bitsPerPixel));
    AppendU32(dib, 0); // uncompressed
    AppendU32(dib, static_cast<quint32>(stride * source.height()));
    AppendU32(dib, 2835);
    AppendU32(dib, 2835);
    // Zero colours used means the full palette for the depth, so the table below is padded with
    // black to 16 or 256 entries.
    AppendU32(dib, 0);
    AppendU32(dib, 0);
    for (int i = 0; i < entries; ++i)
        AppendU32(dib, i < table.size() ? (table[i] & 0xFFFFFFu) : 0u);
    // A positive height in the header means bottom-up rows, so the last image row goes first.
    for (int y = source.height() - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < source.width(); ++x) {
            if (bitsPerPixel == 8) {
                row[x] = static_cast<char>(source.pixelIndex(x, y));
            } else if (bitsPerPixel == 4) {
                const int value = source.pixelIndex(x, y) & 0x0F;
                // The left pixel of a pair takes the high half: indexes 3 and 10 make 0x3A.
                row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 == 0 ? value << 4 : value));
            } else {
                const QRgb pixel = source.pixel(x, y);
                row[3 * x] = static_cast<char>(qBlue(pixel));
                row[3 * x + 1] = static_cast<char>(qGreen(pixel));
                row[3 * x + 2] = static_cast<char>(qRed(pixel));
            }
        }
        dib.append(row);
    }
    return dib;
}
