#pragma once
// A greyscale height map and what the engine derives from it once, off the
// servo thread: the slope at every texel's centre, for a texture's force.

#include <memory>
#include <vector>

// A greyscale height map, row by row from the top left, heights 0 (low) to
// 1 (high). Shared read-only between the effect and the engine's models.
struct KesHeightMap {
    int nWidth = 0;
    int nHeight = 0;
    std::vector<float> heights;  // nWidth * nHeight
};
using KesHeightMapPtr = std::shared_ptr<const KesHeightMap>;

// The slope of a height map between neighbouring texels' centres (the
// difference of their heights, the map repeated on every side), in heights
// per texel, and the largest change of slope from one such point to the
// next: a texture's stiffness is its
// magnitude times that. Made by KesMakeTextureField; a model holds it
// shared, so copying a model never copies the map.
struct KesTextureField {
    KesHeightMapPtr pMap;
    int nWidth = 0;
    int nHeight = 0;
    double dInvWidth = 0.0;  // 1 / nWidth
    double dInvHeight = 0.0;
    std::vector<float> slopeX;  // nWidth * nHeight: column i + 1 less column i
    std::vector<float> slopeY;  // row j + 1 less row j
    double dSlopeChangeMax = 0.0;
};
using KesTextureFieldPtr = std::shared_ptr<const KesTextureField>;
