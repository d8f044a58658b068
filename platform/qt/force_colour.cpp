#include "platform/qt/force_colour.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
    int r, g, b;
};

constexpr Rgb kFaint{30, 40, 170};
constexpr Rgb kHalf{250, 210, 0};
constexpr Rgb kFull{200, 0, 0};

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
    const double t = std::isnan(dFraction) ? 0.0 : std::clamp(dFraction, 0.0, 1.0);
    return t < 0.5 ? Mix(kFaint, kHalf, t * 2.0) : Mix(kHalf, kFull, (t - 0.5) * 2.0);
}
