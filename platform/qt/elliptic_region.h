#pragma once
// The classic elliptic region: the pixels of the ellipse inscribed in a
// bounding rectangle whose right and bottom edges are excluded. The region
// always reaches the first and last column and row of its rectangle and is
// mirror-symmetric in both axes, so a 12 by 12 box gives a round disc from
// centre - 6 to centre + 5.
//
// All row arithmetic runs in 64 bits, so any pair of 32-bit edges is safe;
// callers pass a clip rectangle and only its rows are ever visited.

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/win_types.h"

// One run of pixels of a row: x0 included, x1 excluded.
struct EllipseSpan {
    int y;
    int x0;
    int x1;
    bool operator==(const EllipseSpan&) const = default;
};

// Row-by-row geometry of the region for one bounding rectangle. A rectangle
// given with its edges swapped is taken as the normalised one.
class CEllipseRows {
public:
    explicit CEllipseRows(const RECT& rc);
    // The same from edges in 64 bits, for a box scaled to device pixels.
    CEllipseRows(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);

    bool IsEmpty() const { return m_right <= m_left || m_bottom <= m_top; }
    std::int64_t Left() const { return m_left; }
    std::int64_t Top() const { return m_top; }
    std::int64_t Right() const { return m_right; }
    std::int64_t Bottom() const { return m_bottom; }

    // The pixels of row y as [x0, x1); false when the row misses the region.
    bool Row(std::int64_t y, std::int64_t& x0, std::int64_t& x1) const;

private:
    std::int64_t m_left;
    std::int64_t m_top;
    std::int64_t m_right;
    std::int64_t m_bottom;
};

// Calls fn(const EllipseSpan&) for every non-empty span of the region of rc
// that lies inside clip (right and bottom excluded), from top to bottom.
// Allocates nothing.
template <typename Fn>
void ForEachEllipticSpan(const RECT& rc, const RECT& clip, Fn&& fn)
{
    const CEllipseRows rows(rc);
    if (rows.IsEmpty()) {
        return;
    }
    const std::int64_t yBegin = std::max<std::int64_t>(rows.Top(), clip.top);
    const std::int64_t yEnd = std::min<std::int64_t>(rows.Bottom(), clip.bottom);
    for (std::int64_t y = yBegin; y < yEnd; ++y) {
        std::int64_t x0 = 0;
        std::int64_t x1 = 0;
        rows.Row(y, x0, x1);
        x0 = std::max<std::int64_t>(x0, clip.left);
        x1 = std::min<std::int64_t>(x1, clip.right);
        if (x0 < x1) {
            // Inside the clip every value fits the clip's own 32-bit range.
            fn(EllipseSpan{static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1)});
        }
    }
}

// The spans of the region of rc inside clip, written into out (cleared
// first; its capacity is reused, so a caller that keeps the vector pays for
// the allocation once).
void EllipticRegionSpans(const RECT& rc, const RECT& clip, std::vector<EllipseSpan>& out);
std::vector<EllipseSpan> EllipticRegionSpans(const RECT& rc, const RECT& clip);

// Rounds half away from zero, as the raster painter rounds the edges of a
// filled rectangle, so figures placed with it meet the rectangles it fills
// edge to edge. d must be well within the range of 64-bit integers.
inline std::int64_t RoundToPixel(double d)
{
    return static_cast<std::int64_t>(d >= 0.0 ? std::floor(d + 0.5) : std::ceil(d - 0.5));
}

// The device pixel where logical coordinate v begins at a device pixel
// ratio. Consecutive logical pixels map to consecutive, non-overlapping runs
// of device pixels.
inline std::int64_t ToDevicePixel(std::int64_t v, double ratio)
{
    return RoundToPixel(static_cast<double>(v) * ratio);
}

// Replaces every pixel of the region of rc that lies in img by its bitwise
// colour complement (alpha untouched), so doing it twice restores the image.
// rc is in the image's logical pixels: on an image with a device pixel ratio
// other than 1 each logical pixel of the region inverts the whole run of
// device pixels that ToDevicePixel gives it, so the region keeps its shape
// in logical pixels and inverting it twice still restores every pixel.
// Handles Format_RGB32 and Format_ARGB32; any other format, or a null image,
// is left alone. Returns the bounding box of the logical pixels changed,
// empty when none were, so the caller can repaint just that.
QRect InvertEllipticRegion(QImage& img, const RECT& rc);
