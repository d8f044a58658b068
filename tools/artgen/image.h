// Plain pixel containers shared by the drawing code and the file encoders.
#pragma once

#include <cstdint>
#include <vector>

namespace artgen {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One byte per pixel, each a palette index; rows top-down.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;

    IndexedImage(int w, int h, std::uint8_t ground)
        : width(w),
          height(h),
          pixels(static_cast<std::size_t>(w * h), ground)
    {
    }

    std::uint8_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Straight (not premultiplied) RGBA, four bytes per pixel; rows top-down.
struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    RgbaImage(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w * h * 4), 0) {}
};

}  // namespace artgen
