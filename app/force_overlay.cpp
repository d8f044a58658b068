#include "app/force_overlay.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/qt/force_colour.h"

namespace {

constexpr double kShaftHalfWidth = 1.5;
constexpr double kHeadLength = 10.0;
constexpr double kProxyRadius = 4.0;
constexpr int kNoteMargin = 6;
constexpr int kNotePadding = 4;
constexpr int kNoteFontPixels = 11;
constexpr int kNoteMaxDeviceChars = 40;
// Every line is drawn over a wider light stroke, so that a dark line
// still shows on a dark shape; this much of it shows on each side.
constexpr double kHaloWidth = 1.5;
const QColor kInk(0, 0, 0);
const QColor kProxyInk(40, 40, 40);
const QColor kHalo(255, 255, 255);
// Opaque, so the note reads the same over any shape a small window puts
// under it.
const QColor kNotePanel(255, 255, 255);
const QColor kNoteFrame(128, 128, 128);

// Antialiasing spills up to a pixel past the outline; the pen and its halo
// reach up to three more.
QRect Covering(const QRectF& rc) { return rc.adjusted(-4.0, -4.0, 4.0, 4.0).toAlignedRect(); }

// A line's light underlay: the same path, kHaloWidth wider on each side.
QPen HaloPen(double dWidth)
{
    return QPen(kHalo, dWidth + 2.0 * kHaloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The arrow from foot along the unit vector u, len pixels long: a shaft and
// a head, or only a head when it is shorter than one.
QPolygonF ArrowPolygon(QPointF foot, QPointF u, double len)
{
    const QPointF n(-u.y(), u.x());
    const QPointF tip = foot + u * len;
    const double headLen = std::min(kHeadLength, len);
    const double headHalf = std::max(headLen * 0.5, kShaftHalfWidth + 1.0);
    const QPointF base = tip - u * headLen;
    QPolygonF poly;
    if (len > headLen) {
        poly << foot + n * kShaftHalfWidth << base + n * kShaftHalfWidth << base + n * headHalf
             << tip << base - n * headHalf << base - n * kShaftHalfWidth
             << foot - n * kShaftHalfWidth;
    } else {
        poly << base + n * headHalf << tip << base - n * headHalf;
    }
    return poly;
}

// Points this far outside the view can take no part in a picture of it,
// and their coordinates may be too large for pixel arithmetic.
bool Near(const QRect& view, QPointF p)
{
    constexpr int kReach = 1024;
    return std::isfinite(p.x()) && std::isfinite(p.y()) &&
           QRectF(view.adjusted(-kReach, -kReach, kReach, kReach)).contains(p);
}

QString NoteFor(const ForceState& state, double dMagnitude)
{
    // A servo with nothing to change sleeps until the pointer or an effect
    // moves; no ticks then means resting, not a stalled loop.
    QString strRate;
    if (state.dServoRateHz < 0.0) {
        strRate = QStringLiteral("servo -- Hz");
    } else if (state.dServoRateHz == 0.0) {
        strRate = QStringLiteral("servo at rest");
    } else {
        strRate = QStringLiteral("servo %1 Hz").arg(std::lround(state.dServoRateHz));
    }
    const long nPercent = std::lround(100.0 * dMagnitude / kKesFullForce);
    // The arrow's scale, so that its length can be read.
    const QString strScale = QStringLiteral("arrow %1 px + %2 px per 10%")
                                 .arg(CForceOverlay::kMinArrowLength)
                                 .arg(CForceOverlay::kFullForceLength / 10.0);
    // A device's name is the outside world's; one line of it is enough.
    QString strDevice = state.strDevice.left(kNoteMaxDeviceChars);
    for (QChar& c : strDevice) {
        if (!c.isPrint()) {
            c = QLatin1Char('?');
        }
    }
    QString strNote =
        QStringLiteral("%1\n%2\n|F| %3 (%4%)\n%5")
            .arg(strDevice.isEmpty() ? QStringLiteral("no device") : strDevice, strRate)
            .arg(std::lround(dMagnitude))
            .arg(nPercent)
            .arg(strScale);
    // A vibration under the cursor, and the cap the device's output rate
    // holds it to: four force updates a cycle at least.
    const double dAsked = state.dVibrationAskedHz;
    const double dPlays = state.dVibrationHz;
    const double dCap = state.dVibrationCapHz;
    if (std::isfinite(dAsked) && std::isfinite(dPlays) && std::isfinite(dCap) && dPlays > 0.0 &&
        dAsked > 0.0 && dCap > 0.0 && dCap < 1e6) {
        // Whole hertz, rounded down: a cap of 62.5 Hz is never shown as more.
        const auto hz = [](double d) { return static_cast<long>(std::floor(d + 1e-9)); };
        const QString strCap = QStringLiteral("at most %1 Hz at %2 Hz output")
                                   .arg(hz(dCap))
                                   .arg(std::lround(4.0 * dCap));
        strNote += dPlays < dAsked
                       ? QStringLiteral("\nvibration %1 Hz, asked %2 Hz (%3)")
                             .arg(hz(dPlays))
                             .arg(hz(dAsked))
                             .arg(strCap)
                       : QStringLiteral("\nvibration %1 Hz (%2)").arg(hz(dPlays)).arg(strCap);
    }
    return strNote;
}

}  // namespace

CForceOverlay::CForceOverlay() { m_font.setPixelSize(kNoteFontPixels); }

QRegion CForceOverlay::RegionOf(const Shapes& s)
{
    QRegion region;
    if (s.bArrow) {
        region += s.rcArrow;
    }
    if (s.bProxy) {
        region += s.rcProxy;
    }
    if (!s.strNote.isEmpty()) {
        region += s.rcNote;
    }
    return region;
}

QRegion CForceOverlay::Region() const { return RegionOf(m_now); }

QRegion CForceOverlay::Clear()
{
    const QRegion old = Region();
    m_now = Shapes{};
    return old;
}

QRegion CForceOverlay::Layout(const ForceState& state, const QPoint* pCursor, int nCursorRadius,
                              QPoint viewOrigin, QSize viewSize)
{
    Shapes next;
    // A device that misbehaves must not make the overlay paint nonsense.
    const double fx = std::isfinite(state.force.x) ? state.force.x : 0.0;
    const double fy = std::isfinite(state.force.y) ? state.force.y : 0.0;
    const double dHypot = std::hypot(fx, fy);
    const double dMagnitude = std::isfinite(dHypot) ? dHypot : 0.0;
    const double len =
        kMinArrowLength + kFullForceLength * std::min(1.0, dMagnitude / kKesFullForce);
    const QRect view(QPoint(0, 0), viewSize);
    // Every force the note shows as more than 0 (it rounds to whole units)
    // gets an arrow, the faintest at the shortest length; a cursor far
    // outside the view has no arrow that could show.
    if (pCursor != nullptr && dMagnitude >= 0.5 && Near(view, QPointF(*pCursor))) {
        const QPointF u(fx / dMagnitude, fy / dMagnitude);
        const QPointF foot = QPointF(*pCursor) + u * (nCursorRadius + kArrowGap);
        next.bArrow = true;
        next.arrow = ArrowPolygon(foot, u, len);
        next.colour = ForceColour(dMagnitude / kKesFullForce);
        next.rcArrow = Covering(next.arrow.boundingRect()) & view;
        next.bArrow = !next.rcArrow.isEmpty();
    }

    const QPointF origin(viewOrigin);
    const QPointF probe = QPointF(state.probe.x, state.probe.y) - origin;
    const QPointF proxy = QPointF(state.proxy.x, state.proxy.y) - origin;
    if (state.bHasProxy && Near(view, probe) && Near(view, proxy)) {
        next.probe = probe;
        next.proxy = proxy;
        const QRectF line = QRectF(next.probe, next.proxy).normalized();
        const QRectF ring(next.proxy.x() - kProxyRadius, next.proxy.y() - kProxyRadius,
                          2 * kProxyRadius, 2 * kProxyRadius);
        // Only what lies on the view can show, so only that is repainted.
        next.rcProxy = Covering(line.united(ring)) & view;
        next.bProxy = !next.rcProxy.isEmpty();
    }

    next.strNote = NoteFor(state, dMagnitude);
    if (next.strNote == m_now.strNote &&
        m_now.rcNote.bottom() == viewSize.height() - kNoteMargin - 1) {
        next.rcNote = m_now.rcNote;
        next.rcNoteText = m_now.rcNoteText;
    } else {
        const QFontMetrics fm(m_font);
        const QRect text = fm.boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, next.strNote);
        next.rcNote =
            QRect(kNoteMargin, viewSize.height() - kNoteMargin - text.height() - 2 * kNotePadding,
                  text.width() + 2 * kNotePadding, text.height() + 2 * kNotePadding);
        next.rcNoteText =
            next.rcNote.adjusted(kNotePadding, kNotePadding, -kNotePadding, -kNotePadding);
    }

    if (next == m_now) {
        return QRegion();
    }
    QRegion changed = RegionOf(m_now) + RegionOf(next);
    m_now = std::move(next);
    return changed;
}

void CForceOverlay::Paint(QPainter* pPainter) const
{
    pPainter->save();
    pPainter->setRenderHint(QPainter::Antialiasing, true);
    // Each part stays inside the rectangle it reported, so that repainting
    // those rectangles from the view's image takes every trace of it away.
    if (m_now.bProxy) {
        pPainter->setClipRect(m_now.rcProxy);
        pPainter->setBrush(Qt::NoBrush);
        // The line ends at the ring, leaving the proxy's place itself clear.
        const QPointF d = m_now.probe - m_now.proxy;
        const double dist = std::hypot(d.x(), d.y());
        const bool bLine = dist > kProxyRadius;
        const QLineF line(m_now.probe,
                          bLine ? m_now.proxy + d * (kProxyRadius / dist) : m_now.proxy);
        if (bLine) {
            pPainter->setPen(HaloPen(1.0));
            pPainter->drawLine(line);
        }
        pPainter->setPen(HaloPen(1.5));
        pPainter->drawEllipse(m_now.proxy, kProxyRadius, kProxyRadius);
        if (bLine) {
            pPainter->setPen(QPen(kProxyInk, 1.0));
            pPainter->drawLine(line);
        }
        pPainter->setPen(QPen(kProxyInk, 1.5));
        pPainter->drawEllipse(m_now.proxy, kProxyRadius, kProxyRadius);
    }
    if (m_now.bArrow) {
        pPainter->setClipRect(m_now.rcArrow);
        pPainter->setPen(HaloPen(1.0));
        pPainter->setBrush(Qt::NoBrush);
        pPainter->drawPolygon(m_now.arrow);
        pPainter->setPen(QPen(kInk, 1.0));
        pPainter->setBrush(m_now.colour);
        pPainter->drawPolygon(m_now.arrow);
    }
    if (!m_now.strNote.isEmpty()) {
        pPainter->setClipRect(m_now.rcNote);
        pPainter->fillRect(m_now.rcNote, kNotePanel);
        pPainter->setPen(kNoteFrame);
        pPainter->setBrush(Qt::NoBrush);
        pPainter->setRenderHint(QPainter::Antialiasing, false);
        pPainter->drawRect(m_now.rcNote.adjusted(0, 0, -1, -1));
        pPainter->setFont(m_font);
        pPainter->setPen(kInk);
        pPainter->drawText(m_now.rcNoteText, Qt::AlignLeft | Qt::AlignTop, m_now.strNote);
    }
    pPainter->restore();
}
