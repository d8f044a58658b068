/*
 * Draws into the pixel buffer for the software drawing context. The three overridden primitives
 * fill ellipses and rectangles and draw axis-aligned lines in the current pen and brush colours,
 * skipping any part outside the buffer. Line draws one-pixel overlay lines by error stepping. All
 * pixels are written through At, or through Plot, which drops points outside the buffer.
 */
#include "soft_dc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

Rgb8 ToRgb8(COLORREF c) { return Rgb8{GetRValue(c), GetGValue(c), GetBValue(c)}; }

// The sizes are multiplied as size_t so large pictures do not overflow int; every pixel starts as
// the Rgb8 default, white.
CSoftDC::CSoftDC(int width, int height)
    : m_width(width),
      m_height(height),
      m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
{
}

namespace {

// Whether the centre of pixel (x, y) lies in the ellipse inscribed in rc
// shrunk by 'inset' pixels on every side.
bool InEllipse(const RECT& rc, double inset, int x, int y)
{
    const double rx = (rc.right - rc.left) * 0.5 - inset;
    const double ry = (rc.bottom - rc.top) * 0.5 - inset;
    // An inset of at least the half-width or half-height leaves no ellipse, so a pen that thick
    // paints the whole shape in the pen colour.
    if (rx <= 0.0 || ry <= 0.0) {
        return false;
    }
    const double cx = (rc.left + rc.right) * 0.5;
    const double cy = (rc.top + rc.bottom) * 0.5;
    // The pixel centre's offset is scaled to the radii: for rc from 0 to 10 with no inset, rx is 5
    // and cx is 5, so pixel 9 (centre 9.5) gives dx 0.9.
    const double dx = (x + 0.5 - cx) / rx;
    const double dy = (y + 0.5 - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

}  // namespace

BOOL CSoftDC::DoEllipse(const RECT& rc)
{
    const Rgb8 fill = ToRgb8(CurrentBrush().GetColor());
    const Rgb8 line = ToRgb8(CurrentPen().GetColor());
    // A pen width of 0 still draws a one-pixel outline.
    const double pen = std::max(1, CurrentPen().GetWidth());
    // The loops cover rc with its right and bottom edges excluded, clipped to the buffer.
    for (int y = std::max(0, static_cast<int>(rc.top));
         y < std::min(m_height, static_cast<int>(rc.bottom)); ++y) {
        for (int x = std::max(0, static_cast<int>(rc.left));
             x < std::min(m_width, static_cast<int>(rc.right)); ++x) {
            if (InEllipse(rc, 0.0, x, y)) {
                // A pixel inside the outer ellipse but outside the ellipse shrunk by the pen width
                // belongs to the outline ring.
                At(x, y) = InEllipse(rc, pen, x, y) ? fill : line;
            }
        }
    }
    return TRUE;
}

BOOL CSoftDC::DoRectangle(const RECT& rc)
{
    const Rgb8 fill = ToRgb8(CurrentBrush().GetColor());
    const Rgb8 line = ToRgb8(CurrentPen().GetColor());
    const int pen = std::max(1, CurrentPen().GetWidth());
    for (int y = std::max(0, static_cast<int>(rc.top));
         y < std::min(m_height, static_cast<int>(rc.bottom)); ++y) {
        for (int x = std::max(0, static_cast<int>(rc.left));
             x < std::min(m_width, static_cast<int>(rc.right)); ++x) {
            // The outline is 'pen' pixels deep on each side: for rc.left 0, rc.right 10 and pen 2,
            // columns 0, 1, 8 and 9 are edge.
            const bool bEdge = x < rc.left + pen || x >= rc.right - pen || y < rc.top + pen ||
                               y >= rc.bottom - pen;
            At(x, y) = bEdge ? line : fill;
        }
    }
    return TRUE;
}

BOOL CSoftDC::DoLine(POINT from, POINT to)
{
    // The shapes only draw horizontal and vertical lines; wider pens grow
    // to the right and downward.
    const Rgb8 c = ToRgb8(CurrentPen().GetColor());
    const int pen = std::max(1, CurrentPen().GetWidth());
    // Each step is -1, 0 or +1 per axis.
    const int dx = (to.x > from.x) - (to.x < from.x);
    const int dy = (to.y > from.y) - (to.y < from.y);
    int x = from.x;
    int y = from.y;
    // The loop stops before plotting 'to', so the end point is left out, and a line from a point
    // to itself draws nothing.
    while (x != to.x || y != to.y) {
        for (int k = 0; k < pen; ++k) {
            Plot(dx != 0 ? x : x + k, dx != 0 ? y + k : y, c);
        }
        x += dx;
        y += dy;
        if (dx != 0 && dy != 0) {
            break;  // not needed by any shape; avoid an endless diagonal
        }
    }
    return TRUE;
}

void CSoftDC::Line(int x0, int y0, int x1, int y1, Rgb8 c)
{
    // dy is kept negative so that one error term tracks both axes.
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Plot(x0, y0, c);
        if (x0 == x1 && y0 == y1) {
            break;
        }
        // Doubling the error decides whether x, y or both step on this pixel.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}
