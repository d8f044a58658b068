#include "platform/qt/elliptic_region.h"

#include <cmath>

CEllipseRows::CEllipseRows(const RECT& rc) : CEllipseRows(rc.left, rc.top, rc.right, rc.bottom) {}

CEllipseRows::CEllipseRows(std::int64_t left, std::int64_t top, std::int64_t right,
                           std::int64_t bottom)
    : m_left(std::min(left, right)),
      m_top(std::min(top, bottom)),
      m_right(std::max(left, right)),
      m_bottom(std::max(top, bottom))
{
}

bool CEllipseRows::Row(std::int64_t y, std::int64_t& x0, std::int64_t& x1) const
{
    if (y < m_top || y >= m_bottom) {
        return false;
    }
    const std::int64_t w = m_right - m_left;
    const std::int64_t h = m_bottom - m_top;
    // Distances are kept doubled so that pixel centres (x + 0.5) and the
    // centre of an odd-sized box stay integers.
    const std::int64_t dy = 2 * y + 1 - (m_top + m_bottom);
    std::int64_t inset = 0;
    // The middle row (or the two middle rows of an even height) always spans
    // the full width, so that very flat ellipses still touch both sides.
    if (dy > 1 || dy < -1) {
        const double v = static_cast<double>(dy) / static_cast<double>(h);
        const double span = static_cast<double>(w) * std::sqrt(std::max(0.0, 1.0 - v * v));
        // Pixel l + k is in when its centre lies within the ellipse:
        // w - 2k - 1 <= span. The small slack keeps exact boundary cases in.
        const double k = std::ceil((static_cast<double>(w) - 1.0 - span) * 0.5 - 1e-9);
        if (k > 0.0) {
            inset = static_cast<std::int64_t>(k);
        }
        // Every row keeps its centre pixel (two for an even width), so the
        // top and bottom rows of a thin ellipse are never empty.
        inset = std::min(inset, (w - 1) / 2);
    }
    x0 = m_left + inset;
    x1 = m_right - inset;
    return true;
}

void EllipticRegionSpans(const RECT& rc, const RECT& clip, std::vector<EllipseSpan>& out)
{
    out.clear();
    ForEachEllipticSpan(rc, clip, [&out](const EllipseSpan& s) { out.push_back(s); });
}

std::vector<EllipseSpan> EllipticRegionSpans(const RECT& rc, const RECT& clip)
{
    std::vector<EllipseSpan> out;
    EllipticRegionSpans(rc, clip, out);
    return out;
}

QRect InvertEllipticRegion(QImage& img, const RECT& rc)
{
    if (img.isNull() ||
        (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32)) {
        return {};
    }
    const double ratio = img.devicePixelRatio();
    // Both formats hold one 32-bit 0xAARRGGBB word per pixel.
    auto invertRow = [&img](int y, std::int64_t x0, std::int64_t x1) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (std::int64_t x = x0; x < x1; ++x) {
            line[x] ^= 0x00FFFFFFu;
        }
    };
    QRect touched;
    if (ratio == 1.0) {
        const RECT clip{0, 0, img.width(), img.height()};
        ForEachEllipticSpan(rc, clip, [&](const EllipseSpan& s) {
            invertRow(s.y, s.x0, s.x1);
            touched |= QRect(QPoint(s.x0, s.y), QPoint(s.x1 - 1, s.y));
        });
        return touched;
    }
    // The logical pixels whose device pixels begin inside the image.
    auto logicalExtent = [ratio](std::int64_t device) {
        auto n = static_cast<std::int64_t>(std::ceil(static_cast<double>(device) / ratio));
        while (ToDevicePixel(n, ratio) < device) {
            ++n;
        }
        while (n > 0 && ToDevicePixel(n - 1, ratio) >= device) {
            --n;
        }
        return static_cast<LONG>(n);
    };
    const RECT clip{0, 0, logicalExtent(img.width()), logicalExtent(img.height())};
    const std::int64_t width = img.width();
    const std::int64_t height = img.height();
    ForEachEllipticSpan(rc, clip, [&](const EllipseSpan& s) {
        const std::int64_t x0 = std::max<std::int64_t>(ToDevicePixel(s.x0, ratio), 0);
        const std::int64_t x1 = std::min(ToDevicePixel(s.x1, ratio), width);
        const std::int64_t y0 = std::max<std::int64_t>(ToDevicePixel(s.y, ratio), 0);
        const std::int64_t y1 = std::min(ToDevicePixel(s.y + 1, ratio), height);
        if (x0 >= x1 || y0 >= y1) {
            return;
        }
        for (std::int64_t y = y0; y < y1; ++y) {
            invertRow(static_cast<int>(y), x0, x1);
        }
        touched |= QRect(QPoint(s.x0, s.y), QPoint(s.x1 - 1, s.y));
    });
    return touched;
}
