/*
 * Reads the toolbar's command list from a little-endian binary record and its image strip from a
 * BMP. It then maps the strip's four button colours to the current palette and cuts the strip into
 * one pixmap per button. ButtonCount gives the number of images to cut.
 */
#include "platform/qt/toolbar_resources.h"

#include <QPalette>

#include "platform/qt/resource_reader.h"
#include "platform/resource_ids.h"

int ToolBarRecord::ButtonCount() const
{
    int n = 0;
    for (UINT item : items) {
        if (item != ID_SEPARATOR) {
            ++n;
        }
    }
    return n;
}

bool ParseToolBarRecord(const QByteArray& bytes, ToolBarRecord* out)
{
    constexpr qsizetype kHeaderWords = 4;
    if (!out || bytes.size() < kHeaderWords * 2) {
        return false;
    }
    // Each word is a little-endian byte pair, so bytes 0x34 0x12 read as 0x1234. The size checks
    // before each use keep every index in range.
    const auto word = [&bytes](qsizetype i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        return static_cast<WORD>(lo | (hi << 8));
    };
    const WORD count = word(3);
    // With four header words and count items, the size must be exactly (4 + count) * 2. A count of
    // 3 needs 14 bytes, and 13 or 15 fail.
    if (word(0) != 1 || bytes.size() != (kHeaderWords + count) * 2) {
        return false;
    }
    ToolBarRecord record;
    record.version = word(0);
    // The declared image size is stored as given and is not checked against kToolBarImageSize.
    record.imageWidth = word(1);
    record.imageHeight = word(2);
    for (qsizetype i = 0; i < count; ++i) {
        record.items.push_back(word(kHeaderWords + i));
    }
    *out = std::move(record);
    return true;
}

bool LoadToolBarRecord(UINT id, ToolBarRecord* out)
{
    const auto bytes = ReadResource(QStringLiteral("toolbar%1.bin").arg(id));
    return bytes && ParseToolBarRecord(*bytes, out);
}

QImage MapButtonColours(const QImage& image, const QPalette& palette)
{
    if (image.isNull()) {
        return {};
    }
    QImage result = image.convertToFormat(QImage::Format_RGB32);
    const QRgb from[] = {qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(192, 192, 192),
                         qRgb(255, 255, 255)};
    const QRgb to[] = {palette.color(QPalette::ButtonText).rgb(),
                       palette.color(QPalette::Dark).rgb(), palette.color(QPalette::Button).rgb(),
                       palette.color(QPalette::Light).rgb()};
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            for (std::size_t k = 0; k < std::size(from); ++k) {
                // The match is exact, including the opaque alpha that Format_RGB32 stores, so a
                // near-grey such as (127,127,127) keeps its value.
                if (line[x] == from[k]) {
                    line[x] = to[k];
                    break;
                }
            }
        }
    }
    return result;
}

QImage LoadToolBarBitmap(UINT id, const QPalette& palette)
{
    QImage strip;
    // The format is named outright, so the file is read only as a BMP.
    if (!strip.load(QStringLiteral(":/res/toolbar%1.bmp").arg(id), "BMP")) {
        return {};
    }
    return MapButtonColours(strip, palette);
}

std::vector<QPixmap> CutImageStrip(const QImage& strip, int count)
{
    if (strip.isNull() || count <= 0 || strip.height() < kToolBarImageSize ||
        count > strip.width() / kToolBarImageSize) {
        return {};
    }
    std::vector<QPixmap> images;
    images.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        images.push_back(QPixmap::fromImage(
            strip.copy(k * kToolBarImageSize, 0, kToolBarImageSize, kToolBarImageSize)));
    }
    return images;
}
