/*
 * Decodes bitmap resources by checking the header and sizes, putting a file header in front of the
 * bytes and leaving the pixels to Qt's BMP reader. HasHeader has to pass before the other helpers
 * read fields, and IsComplete before the table and pixels are used. System colours are written
 * into a copy of the bytes, so the caller's resource stays as it was.
 */
#include "platform/draw/Dib.h"

#include "platform/draw/Color.h"
#include "platform/draw/LittleEndian.h"
#include "platform/draw/SysColors.h"

#include <array>

namespace {

// Two signature bytes and three 32-bit fields: file size, a reserved zero and the offset of the
// pixels.
constexpr int kFileHeaderSize = 14;

bool HasHeader(const QByteArray& dib) {
    return dib.size() >= DIB_INFO_HEADER_SIZE && ReadU32(dib, 0) >= DIB_INFO_HEADER_SIZE &&
           static_cast<int>(ReadU32(dib, 0)) <= dib.size();
}

// Entries in the colour table that precedes the pixels.
int TableEntries(const QByteArray& dib) {
    const int bits = DibBitsPerPixel(dib);
    const int used = static_cast<int>(ReadU32(dib, 32));
    if (bits <= 8)
        return used != 0 ? used : (1 << bits);
    // The masks stand after the header only when it is the 40-byte one; longer headers hold them
    // inside and so add no entries here.
    if (ReadU32(dib, 16) == 3 && ReadU32(dib, 0) == DIB_INFO_HEADER_SIZE)
        return 3; // BI_BITFIELDS masks
    return used;
}

// The header describes a bitmap this reader can decode, and every byte it needs
// (colour table and pixel rows) lies inside the resource: a short or damaged
// resource is refused rather than decoded from whatever follows it.
bool IsComplete(const QByteArray& dib) {
    const int bits = DibBitsPerPixel(dib);
    const qint64 width = static_cast<qint32>(ReadU32(dib, 4));
    const qint64 height = static_cast<qint32>(ReadU32(dib, 8));
    const quint32 compression = ReadU32(dib, 16);
    const quint32 sizeImage = ReadU32(dib, 20);
    if (width <= 0 || height == 0 || ReadU16(dib, 12) != 1)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    // Compared unsigned and before TableEntries is called, so a huge count is refused instead of
    // turning negative. At 4 bits, at most 16 entries pass.
    const quint32 used = ReadU32(dib, 32);
    if (used > 256 || (bits <= 8 && used > (1u << bits)))
        return false;
    qint64 pixelBytes = 0;
    if (compression == 0 || compression == 3) { // BI_RGB, BI_BITFIELDS
        if (compression == 3 && bits != 16 && bits != 32)
            return false;
        // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, which take 8 words or 32
        // bytes.
        const qint64 rowBytes = ((width * bits + 31) / 32) * 4;
        // A negative height marks rows stored from the top down; only its size matters for the
        // byte count.
        const qint64 rows = height < 0 ? -height : height;
        // Dividing keeps the product below from growing past the resource size; rowBytes is at
        // least 4 because the width is positive.
        if (rows > dib.size() / rowBytes) // more rows than the bytes could hold
            return false;
        pixelBytes = rowBytes * rows;
    } else if ((compression == 1 && bits == 8) || (compression == 2 && bits == 4)) { // RLE
        // The length of run-length data does not follow from width and height, so the header must
        // state it. Compressed rows cannot be stored from the top down.
        if (sizeImage == 0 || height < 0)
            return false;
        pixelBytes = sizeImage;
    } else {
        return false;
    }
    const qint64 needed =
        static_cast<qint64>(ReadU32(dib, 0)) + 4 * qint64{TableEntries(dib)} + pixelBytes;
    return needed <= dib.size();
}

} // namespace

int DibBitsPerPixel(const QByteArray& dib) {
    return HasHeader(dib) ? ReadU16(dib, 14) : 0;
}

int DibColorCount(const QByteArray& dib) {
    if (!HasHeader(dib))
        return 0;
    const int used = static_cast<int>(ReadU32(dib, 32));
    if (used != 0)
        return used;
    switch (DibBitsPerPixel(dib)) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

HBITMAP CreateBitmapFromDib(const QByteArray& dib, bool mapSysColors) {
    if (!HasHeader(dib) || !IsComplete(dib))
        return nullptr;
    const int headerSize = static_cast<int>(ReadU32(dib, 0));
    const int entries = TableEntries(dib);
    QByteArray info = dib;
    // This also takes an 8-bit bitmap whose header says that just 16 colours are used.
    if (mapSysColors && DibColorCount(dib) == 16 && DibBitsPerPixel(dib) <= 8) {
        const std::array<std::pair<QRgb, int>, 4> mapping = {{{0x000000u, COLOR_BTNTEXT},
                                                              {0x808080u, COLOR_BTNSHADOW},
                                                              {0xC0C0C0u, COLOR_BTNFACE},
                                                              {0xFFFFFFu, COLOR_BTNHIGHLIGHT}}};
        for (int i = 0; i < entries && headerSize + 4 * i + 4 <= info.size(); ++i) {
            const int offset = headerSize + 4 * i;
            const QRgb entry = ReadU32(info, offset) & 0xFFFFFFu; // stored as blue, green, red
            // The comparison uses the entry as read before any replacement, so a system colour
            // that happens to equal a later key is not mapped again.
            for (const auto& [from, index] : mapping) {
                if (entry != from)
                    continue;
                const COLORREF to = GetSysColor(index);
                // A COLORREF has red in its low byte while the table starts with blue, so the
                // bytes are stored one by one: RGB(236, 233, 216) becomes 216, 233, 236.
                info[offset] = static_cast<char>(GetBValue(to));
                info[offset + 1] = static_cast<char>(GetGValue(to));
                info[offset + 2] = static_cast<char>(GetRValue(to));
            }
        }
    }
    QByteArray file;
    file.append("BM", 2);
    AppendU32(file, static_cast<quint32>(kFileHeaderSize + info.size()));
    AppendU32(file, 0);
    // Pixels start after both headers and the table: with a 40-byte header and 16 entries that is
    // 14 + 40 + 64 = 118.
    AppendU32(file, static_cast<quint32>(kFileHeaderSize + headerSize + 4 * entries));
    file.append(info);
    QImage image;
    if (!image.loadFromData(file, "BMP"))
        return nullptr;
    return DibBitsPerPixel(dib) == 1 ? CreateMonoBitmapFromImage(image)
                                     : CreateBitmapFromImage(image);
}
