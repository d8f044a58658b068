// The toolbar strip of resource 128: eight 32 x 32 images in the 16 VGA colours.
#pragma once

#include "image.h"

#include <array>
#include <cstdint>

namespace artgen {

// Palette indices, in the VGA default order the bitmap's palette uses.
enum Vga : std::uint8_t {
    kBlack,
    kDarkRed,
    kDarkGreen,
    kOlive,
    kDarkBlue,
    kDarkMagenta,
    kDarkCyan,
    kLightGrey,
    kDarkGrey,
    kRed,
    kGreen,
    kYellow,
    kBlue,
    kMagenta,
    kCyan,
    kWhite
};

const std::array<Rgb, 16>& VgaPalette();

inline constexpr int kToolbarImageSize = 32;
inline constexpr int kToolbarImageCount = 8;

// 256 x 32 palette indices; image k at columns 32k to 32k + 31.
IndexedImage DrawToolbar();

}  // namespace artgen
