#include "emblem.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace artgen {
namespace {

// Geometry in thousandths of the icon's side, origin at its top-left corner.
// All tests below are in 64-bit integers, so every size renders the same on
// any compiler.
struct Disc {
    int cx, cy, r;
    Rgb fill, line;
    int lineWidth;  // drawn at least one pixel wide
};

constexpr Disc kRedDisc{400, 600, 400, {210, 24, 24}, {112, 0, 0}, 40};
constexpr Disc kGreenDisc{720, 280, 280, {40, 190, 40}, {0, 88, 0}, 40};

// The cursor inverts what lies under it, as the program's drawn cursor does;
// over the empty background (taken as white) it shows black. A dark rim keeps
// the smoothed edge between complementary colours from turning grey.
struct Cursor {
    int cx, cy, r;
    Rgb line;
    int lineWidth;  // drawn at least one pixel wide
};
constexpr Cursor kCursor{522, 478, 115, {24, 24, 40}, 25};

constexpr int kSupersample = 8;  // samples per pixel along each axis

Rgb Inverted(Rgb c)
{
    return {static_cast<std::uint8_t>(255 - c.r), static_cast<std::uint8_t>(255 - c.g),
            static_cast<std::uint8_t>(255 - c.b)};
}

// Works in one integer unit, 1 / (1000 * 2 * size * kSupersample) of the
// side, in which sample i sits at (2i + 1) * 1000 and a length v given in
// thousandths is v * m_side: both whole numbers.
class Sampler {
public:
    explicit Sampler(int size) : m_side(2LL * size * kSupersample), m_pixel(2000LL * kSupersample)
    {
    }

    std::optional<Rgb> At(int i, int j) const
    {
        const long long x = (2LL * i + 1) * 1000, y = (2LL * j + 1) * 1000;
        std::optional<Rgb> colour;
        for (const Disc& d : {kRedDisc, kGreenDisc}) {
            const long long d2 = Dist2(x, y, d.cx, d.cy);
            const long long outer = d.r * m_side;
            if (d2 > outer * outer) {
                continue;
            }
            const long long inner = outer - std::max(d.lineWidth * m_side, m_pixel);
            colour = d2 > inner * inner ? d.line : d.fill;
        }
        const long long d2 = Dist2(x, y, kCursor.cx, kCursor.cy);
        const long long outer = kCursor.r * m_side;
        if (d2 > outer * outer) {
            return colour;
        }
        const long long inner = outer - std::max(kCursor.lineWidth * m_side, m_pixel);
        return d2 > inner * inner ? kCursor.line : Inverted(colour.value_or(Rgb{255, 255, 255}));
    }

private:
    long long Dist2(long long x, long long y, int cx, int cy) const
    {
        const long long dx = x - cx * m_side, dy = y - cy * m_side;
        return dx * dx + dy * dy;
    }

    long long m_side;   // units per thousandth of the side
    long long m_pixel;  // units per pixel
};

// Every colour the sampler can return.
std::vector<Rgb> BaseColours()
{
    std::vector<Rgb> colours{kRedDisc.fill, kRedDisc.line, kGreenDisc.fill, kGreenDisc.line};
    for (std::size_t i = 0, n = colours.size(); i < n; ++i) {
        colours.push_back(Inverted(colours[i]));
    }
    colours.push_back(Rgb{0, 0, 0});
    colours.push_back(kCursor.line);
    return colours;
}

std::uint8_t Mix(std::uint8_t a, std::uint8_t b, int k, int steps)
{
    return static_cast<std::uint8_t>((a * (steps - k) + b * k + steps / 2) / steps);
}

// Entry 0 is black (the colour under transparent pixels); then the base
// colours and, for every pair, the blends an antialiased edge between them
// passes through.
std::array<Rgb, 256> IconPalette()
{
    std::vector<Rgb> entries{Rgb{0, 0, 0}};
    auto add = [&entries](Rgb c) {
        if (std::find(entries.begin(), entries.end(), c) == entries.end()) {
            entries.push_back(c);
        }
    };
    const std::vector<Rgb> base = BaseColours();
    for (Rgb c : base) {
        add(c);
    }
    constexpr int kSteps = 6;
    for (std::size_t i = 0; i < base.size(); ++i) {
        for (std::size_t j = i + 1; j < base.size(); ++j) {
            for (int k = 1; k < kSteps; ++k) {
                add({Mix(base[i].r, base[j].r, k, kSteps), Mix(base[i].g, base[j].g, k, kSteps),
                     Mix(base[i].b, base[j].b, k, kSteps)});
            }
        }
    }
    if (entries.size() > 256) {
        throw std::logic_error("emblem needs more than 256 palette entries");
    }
    std::array<Rgb, 256> palette{};
    std::copy(entries.begin(), entries.end(), palette.begin());
    return palette;
}

std::uint8_t Nearest(const std::array<Rgb, 256>& palette, std::uint8_t r, std::uint8_t g,
                     std::uint8_t b)
{
    std::size_t best = 0;
    int bestDistance = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = palette[i].r - r, dg = palette[i].g - g, db = palette[i].b - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

}  // namespace

RgbaImage RenderEmblem(int size)
{
    const Sampler sampler(size);
    constexpr int kSamples = kSupersample * kSupersample;
    RgbaImage image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int r = 0, g = 0, b = 0, covered = 0;
            for (int j = 0; j < kSupersample; ++j) {
                for (int i = 0; i < kSupersample; ++i) {
                    const auto c = sampler.At(x * kSupersample + i, y * kSupersample + j);
                    if (!c) {
                        continue;
                    }
                    r += c->r;
                    g += c->g;
                    b += c->b;
                    ++covered;
                }
            }
            if (covered == 0) {
                continue;
            }
            std::uint8_t* px = &image.rgba[static_cast<std::size_t>(y * size + x) * 4];
            px[0] = static_cast<std::uint8_t>((r + covered / 2) / covered);
            px[1] = static_cast<std::uint8_t>((g + covered / 2) / covered);
            px[2] = static_cast<std::uint8_t>((b + covered / 2) / covered);
            px[3] = static_cast<std::uint8_t>((covered * 255 + kSamples / 2) / kSamples);
        }
    }
    return image;
}

namespace {

// A coverage threshold leaves one-pixel spurs where a disc's extreme point
// just crosses into a pixel row or column; at icon sizes they read as
// specks, so they go back to the background.
void RemoveSpurs(std::vector<bool>& opaque, int size)
{
    const std::vector<bool> before = opaque;
    auto isOpaque = [&before, size](int x, int y) {
        return x >= 0 && y >= 0 && x < size && y < size &&
               before[static_cast<std::size_t>(y * size + x)];
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int neighbours = int{isOpaque(x - 1, y)} + int{isOpaque(x + 1, y)} +
                                   int{isOpaque(x, y - 1)} + int{isOpaque(x, y + 1)};
            if (neighbours <= 1) {
                opaque[static_cast<std::size_t>(y * size + x)] = false;
            }
        }
    }
}

}  // namespace

EmblemIcon MakeEmblemIcon()
{
    EmblemIcon icon;
    icon.palette = IconPalette();
    for (int size : {16, 20, 32, 48}) {
        const RgbaImage rgba = RenderEmblem(size);
        IconImage image{IndexedImage(size, size, 0),
                        std::vector<bool>(static_cast<std::size_t>(size * size))};
        for (std::size_t i = 0; i < image.opaque.size(); ++i) {
            image.opaque[i] = rgba.rgba[i * 4 + 3] >= 128;
        }
        RemoveSpurs(image.opaque, size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * size + x);
                if (!image.opaque[i]) {
                    continue;  // stays index 0 under the mask
                }
                const std::uint8_t* px = &rgba.rgba[i * 4];
                image.indices.At(x, y) = Nearest(icon.palette, px[0], px[1], px[2]);
            }
        }
        icon.images.push_back(std::move(image));
    }
    return icon;
}

}  // namespace artgen
