// The application's emblem: a red disc, a green disc overlapping it, and the
// program's own cursor, a small inverted disc, held on the green disc's rim.
// One vector description, rendered at any size with supersampling.
#pragma once

#include "encoders.h"
#include "image.h"

#include <array>
#include <vector>

namespace artgen {

// The emblem at size x size pixels, with straight alpha from coverage.
RgbaImage RenderEmblem(int size);

// The .ico images (16, 20, 32 and 48 pixels) and their shared palette. Edges
// toward the background are hard (the AND mask has no partial alpha); the
// colours inside keep their smoothing through the palette's blends.
struct EmblemIcon {
    std::array<Rgb, 256> palette{};
    std::vector<IconImage> images;
};
EmblemIcon MakeEmblemIcon();

}  // namespace artgen
