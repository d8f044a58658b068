/*
 * Reads icon groups stored as .ico resources. The bytes are first checked against their own
 * directory, then decoded image by image through Qt's ico reader. The images are finally gathered
 * into a QIcon with one pixmap per stored size. Any failure along the way gives an empty result
 * rather than a partial set.
 */
#include "platform/qt/icon_resources.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>

#include "platform/qt/resource_reader.h"

namespace {

// Assembles `size` bytes starting at `at`, least significant first, so the bytes 0x01 0x02 give
// 0x0201. Callers must already have checked that these bytes exist.
quint32 LittleEndian(const QByteArray& bytes, qsizetype at, int size)
{
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return v;
}

// Qt's reader trusts the directory's offsets and sizes and hands back
// whatever a short read leaves, so a cut-off file is refused here first.
bool IconDirectoryFits(const QByteArray& ico)
{
    constexpr qsizetype kHeader = 6;
    constexpr qsizetype kEntry = 16;
    // The header is three two-byte fields: reserved 0, type 1 for an icon, and the image count.
    if (ico.size() < kHeader || LittleEndian(ico, 0, 2) != 0 || LittleEndian(ico, 2, 2) != 1) {
        return false;
    }
    const qsizetype count = LittleEndian(ico, 4, 2);
    // The whole directory must fit before any entry is read, and a directory with no entries is
    // refused.
    if (count == 0 || ico.size() < kHeader + kEntry * count) {
        return false;
    }
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype entry = kHeader + kEntry * i;
        const qsizetype size = LittleEndian(ico, entry + 8, 4);
        const qsizetype offset = LittleEndian(ico, entry + 12, 4);
        // Offset is compared first, so size can be checked against the remaining bytes without the
        // sum overflowing. Each entry's fields at 8 and 12 are the image's byte size and its
        // offset in the file.
        if (size == 0 || offset > ico.size() || size > ico.size() - offset) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<QImage> ParseIconImages(const QByteArray& ico)
{
    if (!IconDirectoryFits(ico)) {
        return {};
    }
    QBuffer buffer;
    buffer.setData(ico);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&buffer, "ico");
    // canRead() looks at the current position, so it must come before
    // imageCount() moves on into the directory.
    if (!reader.canRead()) {
        return {};
    }
    const int count = reader.imageCount();
    if (count <= 0) {
        return {};
    }
    std::vector<QImage> images;
    for (int i = 0; i < count; ++i) {
        // One unreadable image discards them all, so callers never see a partial set of sizes.
        if (!reader.jumpToImage(i)) {
            return {};
        }
        QImage image = reader.read();
        if (image.isNull()) {
            return {};
        }
        images.push_back(std::move(image));
    }
    return images;
}

std::vector<QImage> LoadResIconImages(UINT id)
{
    const auto bytes = ReadResource(QStringLiteral("icon%1.ico").arg(id));
    return bytes ? ParseIconImages(*bytes) : std::vector<QImage>();
}

QIcon LoadResIcon(UINT id)
{
    QIcon icon;
    for (const QImage& image : LoadResIconImages(id)) {
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
