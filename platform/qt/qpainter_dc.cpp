#include "platform/qt/qpainter_dc.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cmath>

#include "platform/qt/elliptic_region.h"
#include "platform/qt/qt_conversions.h"

namespace {

// Far beyond any screen, yet small enough that sums of two such values and
// QRect widths stay within int.
constexpr std::int64_t kFar = std::int64_t{1} << 24;

std::int64_t Abs64(std::int64_t v) { return v < 0 ? -v : v; }

// Where a logical coordinate lands on the device. Boxes reach at most
// 2^32 device pixels from the origin, so the row arithmetic stays exact.
std::int64_t DevicePixel(std::int64_t v, double scale, double offset)
{
    constexpr double kBound = 4294967296.0;
    return RoundToPixel(std::clamp(static_cast<double>(v) * scale + offset, -kBound, kBound));
}

// floor(sqrt(v)) for small non-negative v, exact.
std::int64_t ISqrt(std::int64_t v)
{
    auto r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v) {
        --r;
    }
    while ((r + 1) * (r + 1) <= v) {
        ++r;
    }
    return r;
}

}  // namespace

CQPainterDC::CQPainterDC(QPaintDevice* pDevice)
{
    if (pDevice != nullptr) {
        m_ownPainter.emplace(pDevice);
        m_pPainter = &*m_ownPainter;
        m_pPainter->setRenderHint(QPainter::Antialiasing, false);
    }
}

CQPainterDC::CQPainterDC(QPainter& painter) : m_pPainter(&painter)
{
    m_pPainter->setRenderHint(QPainter::Antialiasing, false);
}

CQPainterDC::~CQPainterDC()
{
    if (m_ownPainter && m_ownPainter->isActive()) {
        m_ownPainter->end();
    }
}

std::int64_t CQPainterDC::PenWidth() const { return std::max(1, CurrentPen().GetWidth()); }

QColor CQPainterDC::PenColor() const { return ToQColor(CurrentPen().GetColor()); }

QColor CQPainterDC::BrushColor() const { return ToQColor(CurrentBrush().GetColor()); }

CQPainterDC::Area CQPainterDC::VisibleArea() const
{
    Area area{-kFar, -kFar, kFar, kFar};
    const QPaintDevice* dev = m_pPainter->device();
    if (dev == nullptr) {
        return area;
    }
    // Whether the device transform already holds the pixel ratio or not,
    // scaling by it can only make the rectangle larger, never too small.
    const double ratio = std::max(1.0, std::ceil(dev->devicePixelRatio()));
    const QRectF device(0.0, 0.0, dev->width() * ratio, dev->height() * ratio);
    bool invertible = false;
    const QTransform toLogical = m_pPainter->deviceTransform().inverted(&invertible);
    if (!invertible) {
        return area;
    }
    const QRectF logical = toLogical.mapRect(device);
    auto clampFar = [](double v) {
        return static_cast<std::int64_t>(
            std::clamp(v, static_cast<double>(-kFar), static_cast<double>(kFar)));
    };
    area.left = clampFar(std::floor(logical.left()) - 2.0);
    area.top = clampFar(std::floor(logical.top()) - 2.0);
    area.right = clampFar(std::ceil(logical.right()) + 2.0);
    area.bottom = clampFar(std::ceil(logical.bottom()) + 2.0);
    return area;
}

void CQPainterDC::Fill(const Area& visible, std::int64_t left, std::int64_t top, std::int64_t right,
                       std::int64_t bottom, const QColor& color)
{
    left = std::max(left, visible.left);
    top = std::max(top, visible.top);
    right = std::min(right, visible.right);
    bottom = std::min(bottom, visible.bottom);
    if (left >= right || top >= bottom) {
        return;
    }
    // Cut to the visible area, every value lies within +-2^24.
    m_pPainter->fillRect(QRect(static_cast<int>(left), static_cast<int>(top),
                               static_cast<int>(right - left), static_cast<int>(bottom - top)),
                         color);
}

BOOL CQPainterDC::DoRectangle(const RECT& rc)
{
    if (!IsActive()) {
        return FALSE;
    }
    const std::int64_t l = std::min(rc.left, rc.right);
    const std::int64_t r = std::max(rc.left, rc.right);
    const std::int64_t t = std::min(rc.top, rc.bottom);
    const std::int64_t b = std::max(rc.top, rc.bottom);
    if (l >= r || t >= b) {
        return TRUE;
    }
    const Area visible = VisibleArea();
    const std::int64_t w = PenWidth();
    const QColor pen = PenColor();
    if (2 * w >= r - l || 2 * w >= b - t) {
        // The frame leaves no inside.
        Fill(visible, l, t, r, b, pen);
        return TRUE;
    }
    // Four strips and the inside, each pixel painted once, so that a
    // painter with a non-opaque composition mode sees every pixel once.
    Fill(visible, l, t, r, t + w, pen);
    Fill(visible, l, b - w, r, b, pen);
    Fill(visible, l, t + w, l + w, b - w, pen);
    Fill(visible, r - w, t + w, r, b - w, pen);
    Fill(visible, l + w, t + w, r - w, b - w, BrushColor());
    return TRUE;
}

double CQPainterDC::FineScale() const
{
    const QTransform t = m_pPainter->deviceTransform();
    if (t.type() != QTransform::TxScale || t.m11() != t.m22() || t.m11() <= 1.0) {
        return 1.0;
    }
    return t.m11();
}

BOOL CQPainterDC::DoEllipse(const RECT& rc)
{
    if (!IsActive()) {
        return FALSE;
    }
    const CEllipseRows rows(rc);
    if (rows.IsEmpty()) {
        return TRUE;
    }
    const double scale = FineScale();
    if (scale == 1.0) {
        PaintEllipseRows(rows, PenWidth(), VisibleArea());
        return TRUE;
    }
    // On a denser device the region is worked out again in device pixels,
    // so a curved edge is as fine as the device allows instead of logical
    // pixels blown up into blocks. Its box and pen are the logical ones
    // scaled, rounded as the painter rounds a filled rectangle's edges, so
    // the figure still meets rectangles and lines edge to edge.
    const QTransform toDevice = m_pPainter->deviceTransform();
    auto deviceX = [&](std::int64_t x) { return DevicePixel(x, scale, toDevice.dx()); };
    auto deviceY = [&](std::int64_t y) { return DevicePixel(y, scale, toDevice.dy()); };
    const CEllipseRows deviceRows(deviceX(rows.Left()), deviceY(rows.Top()), deviceX(rows.Right()),
                                  deviceY(rows.Bottom()));
    if (deviceRows.IsEmpty()) {
        return TRUE;
    }
    const Area logical = VisibleArea();
    const Area visible{deviceX(logical.left), deviceY(logical.top), deviceX(logical.right),
                       deviceY(logical.bottom)};
    const std::int64_t w = std::max<std::int64_t>(1, DevicePixel(PenWidth(), scale, 0.0));
    // Painted through a transform that leaves device pixels as they are.
    m_pPainter->save();
    m_pPainter->setWorldTransform(toDevice.inverted() * m_pPainter->worldTransform());
    PaintEllipseRows(deviceRows, w, visible);
    m_pPainter->restore();
    return TRUE;
}

void CQPainterDC::PaintEllipseRows(const CEllipseRows& rows, std::int64_t penWidth,
                                   const Area& visible)
{
    // A pen wider than half the box leaves no inside; capping it there keeps
    // the per-row work below bounded by the box's size.
    const std::int64_t w =
        std::min(penWidth, std::min(rows.Right() - rows.Left(), rows.Bottom() - rows.Top()));
    const QColor pen = PenColor();
    const QColor brush = BrushColor();
    const std::int64_t yBegin = std::max(rows.Top(), visible.top);
    const std::int64_t yEnd = std::min(rows.Bottom(), visible.bottom);
    for (std::int64_t y = yBegin; y < yEnd; ++y) {
        std::int64_t x0 = 0;
        std::int64_t x1 = 0;
        rows.Row(y, x0, x1);
        // A pixel is inside when every pixel within distance w of it belongs
        // to the region. That gives an outline of w pixels measured across
        // the edge, and with w = 1 a closed eight-connected ring even where
        // a narrow ellipse's edge runs steeply.
        std::int64_t in0 = x0 + w;
        std::int64_t in1 = x1 - w;
        for (std::int64_t j = 1; j <= w && in0 < in1; ++j) {
            const std::int64_t reach = ISqrt(w * w - j * j);
            for (const std::int64_t yy : {y - j, y + j}) {
                std::int64_t a = 0;
                std::int64_t b = 0;
                if (!rows.Row(yy, a, b)) {
                    in1 = in0;
                    break;
                }
                in0 = std::max(in0, a + reach);
                in1 = std::min(in1, b - reach);
            }
        }
        if (in0 < in1) {
            Fill(visible, x0, y, in0, y + 1, pen);
            Fill(visible, in0, y, in1, y + 1, brush);
            Fill(visible, in1, y, x1, y + 1, pen);
        } else {
            Fill(visible, x0, y, x1, y + 1, pen);
        }
    }
}

BOOL CQPainterDC::DoLine(POINT from, POINT to)
{
    if (!IsActive()) {
        return FALSE;
    }
    const std::int64_t dx = std::int64_t{to.x} - from.x;
    const std::int64_t dy = std::int64_t{to.y} - from.y;
    const std::int64_t steps = std::max(Abs64(dx), Abs64(dy));
    if (steps == 0) {
        return TRUE;
    }
    // Walk the main axis one pixel per step; the cross coordinate is the
    // exact line rounded to the nearest pixel. Steps 0 .. steps - 1 are
    // painted, so the end point is not.
    const bool xMajor = Abs64(dx) >= Abs64(dy);
    const std::int64_t major0 = xMajor ? from.x : from.y;
    const std::int64_t minor0 = xMajor ? from.y : from.x;
    const std::int64_t majorDir = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const std::int64_t minorDelta = xMajor ? dy : dx;

    const Area visible = VisibleArea();
    const std::int64_t lo = xMajor ? visible.left : visible.top;
    const std::int64_t hi = (xMajor ? visible.right : visible.bottom) - 1;
    // Only the steps whose main coordinate can be seen are walked.
    std::int64_t iBegin = 0;
    std::int64_t iEnd = 0;
    if (majorDir > 0) {
        iBegin = std::max<std::int64_t>(0, lo - major0);
        iEnd = std::min(steps, hi - major0 + 1);
    } else {
        iBegin = std::max<std::int64_t>(0, major0 - hi);
        iEnd = std::min(steps, major0 - lo + 1);
    }
    if (iBegin >= iEnd) {
        return TRUE;
    }

    const std::int64_t w = PenWidth();
    const std::int64_t before = w / 2;
    const QColor pen = PenColor();
    auto minorAt = [&](std::int64_t i) {
        if (minorDelta == 0) {
            return minor0;
        }
        const double exact =
            static_cast<double>(i) * static_cast<double>(minorDelta) / static_cast<double>(steps);
        return minor0 + static_cast<std::int64_t>(std::llround(exact));
    };
    // Steps that share a cross coordinate are painted as one rectangle.
    auto paintRun = [&](std::int64_t first, std::int64_t last, std::int64_t minor) {
        const std::int64_t a = major0 + majorDir * first;
        const std::int64_t b = major0 + majorDir * last;
        const std::int64_t majorLo = std::min(a, b);
        const std::int64_t majorHi = std::max(a, b) + 1;
        const std::int64_t minorLo = minor - before;
        const std::int64_t minorHi = minorLo + w;
        if (xMajor) {
            Fill(visible, majorLo, minorLo, majorHi, minorHi, pen);
        } else {
            Fill(visible, minorLo, majorLo, minorHi, majorHi, pen);
        }
    };
    std::int64_t runStart = iBegin;
    std::int64_t runMinor = minorAt(iBegin);
    for (std::int64_t i = iBegin + 1; i < iEnd; ++i) {
        const std::int64_t minor = minorAt(i);
        if (minor != runMinor) {
            paintRun(runStart, i - 1, runMinor);
            runStart = i;
            runMinor = minor;
        }
    }
    paintRun(runStart, iEnd - 1, runMinor);
    return TRUE;
}

BOOL CQPainterDC::DoText(int x, int y, std::string_view text)
{
    if (!IsActive()) {
        return FALSE;
    }
    const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QFontMetrics metrics(m_pPainter->font());
    m_pPainter->save();
    m_pPainter->setPen(PenColor());
    m_pPainter->drawText(QPoint(x - metrics.horizontalAdvance(line) / 2, y + metrics.ascent()),
                         line);
    m_pPainter->restore();
    return TRUE;
}

BOOL CQPainterDC::DoImage(const RECT& rc, POINT ptOrigin, const CDCGreyImage& image, int nScale,
                          BOOL bEllipse)
{
    if (!IsActive()) {
        return FALSE;
    }
    if (image.nWidth <= 0 || image.nHeight <= 0 || image.pLevels == nullptr) {
        return TRUE;
    }
    const std::int64_t scale = std::max(1, nScale);
    const Area visible = VisibleArea();
    const std::int64_t left = std::max<std::int64_t>(std::min(rc.left, rc.right), visible.left);
    const std::int64_t right = std::min<std::int64_t>(std::max(rc.left, rc.right), visible.right);
    const std::int64_t top = std::max<std::int64_t>(std::min(rc.top, rc.bottom), visible.top);
    const std::int64_t bottom = std::min<std::int64_t>(std::max(rc.top, rc.bottom), visible.bottom);
    if (left >= right || top >= bottom) {
        return TRUE;
    }
    const CEllipseRows rows(rc);
    const QColor base = BrushColor();
    QImage picture(static_cast<int>(right - left), static_cast<int>(bottom - top),
                   QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (std::int64_t y = top; y < bottom; ++y) {
        std::int64_t x0 = left;
        std::int64_t x1 = right;
        if (bEllipse && !rows.Row(y, x0, x1)) {
            continue;
        }
        x0 = std::max(x0, left);
        x1 = std::min(x1, right);
        const std::int64_t ty = ((y - ptOrigin.y) / scale) % image.nHeight;
        const std::int64_t row = (ty + image.nHeight) % image.nHeight;
        auto* pLine = reinterpret_cast<QRgb*>(picture.scanLine(static_cast<int>(y - top)));
        for (std::int64_t x = x0; x < x1; ++x) {
            const std::int64_t tx =
                (((x - ptOrigin.x) / scale) % image.nWidth + image.nWidth) % image.nWidth;
            const float level = std::clamp(image.pLevels[row * image.nWidth + tx], 0.0f, 1.0f);
            const auto shade = [level](int c) {
                return static_cast<int>(std::lround(c + (255 - c) * static_cast<double>(level)));
            };
            pLine[x - left] = qRgb(shade(base.red()), shade(base.green()), shade(base.blue()));
        }
    }
    m_pPainter->drawImage(QPoint(static_cast<int>(left), static_cast<int>(top)), picture);
    return TRUE;
}
