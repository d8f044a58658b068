#include "toolbar.h"

#include <optional>

namespace artgen {
namespace {

// Every coordinate below is a multiple of a quarter pixel, so the squares and
// products in the shape tests are exact in double and the art cannot drift
// with compiler or floating-point settings. Pixel (x, y) is sampled at its
// centre (x + 0.5, y + 0.5).
struct Disc {
    double cx, cy, r;
    bool Contains(int x, int y) const
    {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        return dx * dx + dy * dy <= r * r;
    }
};

struct Ellipse {
    double cx, cy, rx, ry;
    bool Contains(int x, int y) const
    {
        const double dx = (x + 0.5 - cx) * ry, dy = (y + 0.5 - cy) * rx;
        return dx * dx + dy * dy <= rx * rx * ry * ry;
    }
};

struct Rect {  // inclusive pixel columns and rows
    int left, top, right, bottom;
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// One 32 x 32 cell of the strip.
class Tile {
public:
    Tile(IndexedImage& strip, int index) : m_strip(strip), m_left(index * kToolbarImageSize) {}

    void Set(int x, int y, std::uint8_t colour)
    {
        if (x >= 0 && y >= 0 && x < kToolbarImageSize && y < kToolbarImageSize) {
            m_strip.At(m_left + x, y) = colour;
        }
    }

    void Fill(std::uint8_t colour)
    {
        for (int y = 0; y < kToolbarImageSize; ++y) {
            for (int x = 0; x < kToolbarImageSize; ++x) {
                Set(x, y, colour);
            }
        }
    }

    // Paints a shape; its outline is every inside pixel with a 4-neighbour
    // outside, which gives a thin, unbroken edge for any shape.
    template <class Shape>
    void paint(const Shape& shape, std::optional<std::uint8_t> fillColour,
               std::optional<std::uint8_t> lineColour)
    {
        for (int y = 0; y < kToolbarImageSize; ++y) {
            for (int x = 0; x < kToolbarImageSize; ++x) {
                if (!shape.Contains(x, y)) {
                    continue;
                }
                const bool edge = !shape.Contains(x - 1, y) || !shape.Contains(x + 1, y) ||
                                  !shape.Contains(x, y - 1) || !shape.Contains(x, y + 1);
                const auto colour = edge && lineColour ? lineColour : fillColour;
                if (colour) {
                    Set(x, y, *colour);
                }
            }
        }
    }

    void Hline(int x0, int x1, int y, std::uint8_t colour)
    {
        for (int x = x0; x <= x1; ++x) {
            Set(x, y, colour);
        }
    }
    void Vline(int x, int y0, int y1, std::uint8_t colour)
    {
        for (int y = y0; y <= y1; ++y) {
            Set(x, y, colour);
        }
    }

private:
    IndexedImage& m_strip;
    int m_left;
};

constexpr std::nullopt_t kNone = std::nullopt;

// Image 0, the Edges scene in miniature: two overlapping red discs, the green
// disc, the upright blue ring and the magenta bar, each where the scene has it.
void DrawEdges(Tile t)
{
    t.Fill(kWhite);
    t.paint(Disc{12.5, 12.5, 7.5}, kRed, kDarkRed);
    t.paint(Disc{6.5, 6.5, 4.5}, kRed, kDarkRed);
    t.paint(Disc{26.5, 5.5, 4.5}, kGreen, kBlack);
    t.paint(Ellipse{5.0, 24.5, 4.0, 7.0}, kBlue, kNone);
    t.paint(Ellipse{5.0, 24.5, 2.0, 5.0}, kWhite, kNone);
    t.paint(Rect{14, 22, 30, 28}, kMagenta, kBlack);
}

// Image 1, the Textures scene: the large blue disc and three ruled boxes.
void DrawTextures(Tile t)
{
    t.Fill(kWhite);
    t.paint(Disc{10.0, 12.0, 9.5}, kBlue, kBlack);

    const Rect ruledAcross{20, 1, 30, 11};  // top right, horizontal lines
    t.paint(ruledAcross, kNone, kGreen);
    for (int y = ruledAcross.top + 2; y < ruledAcross.bottom; y += 2) {
        t.Hline(21, 29, y, kGreen);
    }

    const Rect grid{10, 22, 19, 31};  // bottom middle, small square grid
    for (int i = 0; i <= 9; i += 3) {
        t.Hline(grid.left, grid.right, grid.top + i, kRed);
        t.Vline(grid.left + i, grid.top, grid.bottom, kRed);
    }

    const Rect ruledDown{22, 15, 30, 30};  // bottom right, vertical lines
    t.paint(ruledDown, kNone, kOlive);
    for (int x = ruledDown.left + 2; x < ruledDown.right; x += 2) {
        t.Vline(x, 16, 29, kOlive);
    }
}

// Images 2 to 6, the force levels: a dot with `rings` rings around it and,
// from level 1 on, a gauge of `rings` steps at bottom right.
void DrawForce(Tile t, int rings)
{
    t.Fill(kLightGrey);
    constexpr double kCentre = 13.5;
    t.paint(Disc{kCentre, kCentre, 2.25}, kBlack, kNone);
    for (int i = 1; i <= rings; ++i) {
        t.paint(Disc{kCentre, kCentre, 1.75 + 2.5 * i}, kNone, kDarkGrey);
    }
    if (rings == 0) {
        return;
    }

    // The gauge grows upwards from the bottom: bars under an arrowhead, in
    // green with a dark edge so that it holds on light and dark button faces.
    constexpr int kLeft = 25, kRight = 31, kMid = 28;
    int bottom = 30;
    for (int bar = 1; bar < rings; ++bar, bottom -= 4) {
        t.paint(Rect{kLeft, bottom - 2, kRight, bottom}, kGreen, kDarkGreen);
    }
    for (int row = 0; row < 4; ++row) {
        t.Hline(kMid - row, kMid + row, bottom - 3 + row, kDarkGreen);
    }
    t.Hline(kMid - 1, kMid + 1, bottom - 1, kGreen);
}

// Image 7, cursor clipping: the drawn cursor held on the top edge of a box.
void DrawClipping(Tile t)
{
    t.Fill(kLightGrey);
    t.paint(Rect{3, 16, 28, 29}, kOlive, kBlack);
    t.paint(Disc{15.0, 11.0, 5.25}, kBlack, kNone);
    t.Hline(13, 16, 16, kYellow);
    t.Hline(14, 15, 15, kYellow);
}

}  // namespace

const std::array<Rgb, 16>& VgaPalette()
{
    static const std::array<Rgb, 16> palette{{
        {0x00, 0x00, 0x00},
        {0x80, 0x00, 0x00},
        {0x00, 0x80, 0x00},
        {0x80, 0x80, 0x00},
        {0x00, 0x00, 0x80},
        {0x80, 0x00, 0x80},
        {0x00, 0x80, 0x80},
        {0xC0, 0xC0, 0xC0},
        {0x80, 0x80, 0x80},
        {0xFF, 0x00, 0x00},
        {0x00, 0xFF, 0x00},
        {0xFF, 0xFF, 0x00},
        {0x00, 0x00, 0xFF},
        {0xFF, 0x00, 0xFF},
        {0x00, 0xFF, 0xFF},
        {0xFF, 0xFF, 0xFF},
    }};
    return palette;
}

IndexedImage DrawToolbar()
{
    IndexedImage strip(kToolbarImageSize * kToolbarImageCount, kToolbarImageSize, kWhite);
    DrawEdges(Tile(strip, 0));
    DrawTextures(Tile(strip, 1));
    for (int level = 0; level <= 4; ++level) {
        DrawForce(Tile(strip, 2 + level), level);
    }
    DrawClipping(Tile(strip, 7));
    return strip;
}

}  // namespace artgen
