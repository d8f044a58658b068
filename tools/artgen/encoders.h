// Byte-exact writers for the three file formats the resources need. They take
// finished pixels and add nothing that varies between runs (no time stamps).
#pragma once

#include "image.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace artgen {

using Bytes = std::vector<std::uint8_t>;

// Uncompressed 4-bit Windows bitmap (BITMAPINFOHEADER, BI_RGB, bottom-up).
Bytes EncodeBmp4(const IndexedImage& image, const std::array<Rgb, 16>& palette);

// One image of an .ico file: palette indices plus which pixels are opaque.
struct IconImage {
    IndexedImage indices;
    std::vector<bool> opaque;  // row-major, top-down, same size as indices
};

// .ico with 8-bit images that share one 256-entry palette, each followed by
// its 1-bit AND mask (set bit = transparent).
Bytes EncodeIco8(const std::vector<IconImage>& images, const std::array<Rgb, 256>& palette);

// 8-bit RGBA PNG whose zlib stream uses stored deflate blocks only.
Bytes EncodePng(const RgbaImage& image);

std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);
std::uint32_t Adler32(std::span<const std::uint8_t> data);

}  // namespace artgen
