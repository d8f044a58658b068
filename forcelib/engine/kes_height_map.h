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

// The slope of a height map at each texel's centre (central differences,
// the map repeated on every side), in heights per texel, and the largest
// change of slope from one centre to the next: a texture's stiffness is its
// magnitude times that. Made by KesMakeTextureField; a model holds it
// shared, so copying a model never copies the map.
struct KesTextureField {
    KesHeightMapPtr pMap;
    int nWidth = 0;
    int nHeight = 0;
    std::vector<float> slopeX;  // nWidth * nHeight, d(height)/d(column)
    std::vector<float> slopeY;  // d(height)/d(row)
    double dSlopeChangeMax = 0.0;
};
using KesTextureFieldPtr = std::shared_ptr<const KesTextureField>;
