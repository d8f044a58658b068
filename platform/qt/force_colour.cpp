#include "platform/qt/force_colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace {

struct Rgb {
    int r, g, b;
};

// A sequential scale from pale yellow for a faint push to deep red at full
// force: lightness falls steadily, so it reads in grey print as well.
constexpr std::array<Rgb, 5> kStops = {Rgb{255, 230, 140}, Rgb{254, 190, 80}, Rgb{250, 130, 50},
                                       Rgb{225, 50, 30}, Rgb{150, 0, 40}};

QColor Mix(Rgb a, Rgb b, double t)
{
    const auto ch = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b));
}

}  // namespace

QColor ForceColour(double dFraction)
{
    // NaN compares false everywhere; treat it as no force rather than let it
    // reach the rounding.
    const double t = (std::isnan(dFraction) ? 0.0 : std::clamp(dFraction, 0.0, 1.0)) *
                     static_cast<double>(kStops.size() - 1);
    const auto k = std::min(static_cast<std::size_t>(t), kStops.size() - 2);
    return Mix(kStops[k], kStops[k + 1], t - static_cast<double>(k));
}
