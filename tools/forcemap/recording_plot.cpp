/*
 * Draws a recording's force ticks as three stacked time panels (fx, fy, |F|) in a fixed-size
 * image, and separately paints the probe's path onto a scene image, coloured by force. Time is
 * measured from the first tick and scaled so the last tick reaches each panel's right edge. Forces
 * are scaled against kKesFullForce and clamped, so any value stays inside its panel.
 * RecordingPlotPanels supplies the panel rectangles the plot draws into. The path painter replays
 * origin events in tick order to turn probe coordinates into view coordinates.
 */
#include "tools/forcemap/recording_plot.h"

#include <QFont>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "forcelib/kes_types.h"
#include "platform/qt/force_colour.h"
#include "scene/shape_scene.h"

namespace {

// kLeft is the left margin that holds the panel names and force labels; panel i starts at y = 30 +
// i * 178, so the panels' tops are at 30, 208 and 386.
constexpr int kLeft = 70;
constexpr int kRight = 16;
constexpr int kTitleHeight = 30;
constexpr int kPanelHeight = 160;
constexpr int kPanelGap = 18;
const QColor kFrame(110, 110, 110);
const QColor kGrid(225, 225, 225);
const QColor kInk(0, 0, 0);
const QColor kFxColour(0, 90, 200);
const QColor kFyColour(0, 150, 60);

// Elapsed seconds from the first tick to tick i; the caller must pass a valid index into a
// non-empty ticks vector.
double Seconds(const Recording& r, std::size_t i)
{
    return static_cast<double>(r.ticks[i].tNs - r.ticks.front().tNs) * 1e-9;
}

}  // namespace

std::array<QRect, 3> RecordingPlotPanels()
{
    std::array<QRect, 3> panels;
    for (int i = 0; i < 3; ++i) {
        panels[static_cast<std::size_t>(i)] =
            QRect(kLeft, kTitleHeight + i * (kPanelHeight + kPanelGap), kPlotWidth - kLeft - kRight,
                  kPanelHeight);
    }
    return panels;
}

QImage PlotRecordingForces(const Recording& recording, const QString& title)
{
    QImage image(kPlotWidth, kPlotHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(kInk);
    painter.drawText(QRect(kLeft, 0, kPlotWidth - kLeft - kRight, kTitleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, title);

    const std::array<QRect, 3> panels = RecordingPlotPanels();
    const std::size_t n = recording.ticks.size();
    // With fewer than two ticks the span falls back to one second, and a longer recording gets at
    // least 1 ms, so xOf never divides by zero.
    const double dSpan = n >= 2 ? std::max(Seconds(recording, n - 1), 1e-3) : 1.0;
    const auto xOf = [&](const QRect& p, double t) { return p.left() + t / dSpan * p.width(); };

    const char* const names[3] = {"fx", "fy", "|F|"};
    for (std::size_t k = 0; k < 3; ++k) {
        const QRect& p = panels[k];
        const bool bSigned = k < 2;
        const auto yOf = [&](double f) {
            // Signed panels map -full..full to the bottom..top with zero in the middle, so fx =
            // full/2 gives u = 0.5 and y = top + 40; the |F| panel maps 0..full from bottom + 1 up
            // to top.
            const double u = std::clamp(f / kKesFullForce, bSigned ? -1.0 : 0.0, 1.0);
            return bSigned ? p.top() + (1.0 - u) * p.height() / 2.0
                           : p.bottom() + 1 - u * p.height();
        };
        // Grid: every second, and the zero and half-force lines.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(kGrid);
        // Recordings over 20 s get a grid line every 5 s, for example 0, 5, ... 30 for a 30 s
        // span; shorter ones get one every second.
        const double dStep = dSpan > 20.0 ? 5.0 : 1.0;
        // Starting at dStep and stopping before dSpan keeps grid lines off the frame's left and
        // right edges.
        for (double t = dStep; t < dSpan; t += dStep) {
            painter.drawLine(QPointF(xOf(p, t), p.top()), QPointF(xOf(p, t), p.bottom()));
        }
        for (const double f : {-0.5, 0.5}) {
            // The |F| panel has no negative half, so it gets only the +0.5 line.
            if (bSigned || f > 0.0) {
                painter.drawLine(QPointF(p.left(), yOf(f * kKesFullForce)),
                                 QPointF(p.right(), yOf(f * kKesFullForce)));
            }
        }
        if (bSigned) {
            painter.setPen(QColor(170, 170, 170));
            painter.drawLine(QPointF(p.left(), yOf(0.0)), QPointF(p.right(), yOf(0.0)));
        }

        if (k == 2) {
            // |F| as columns in the ramp's colour, so the picture reads as the
            // force map does: pale for a faint push, deep red at full force.
            std::vector<double> top(static_cast<std::size_t>(p.width()), -1.0);
            // Several ticks can fall in one pixel column; each column keeps the largest magnitude,
            // and a non-finite one counts as zero.
            for (std::size_t i = 0; i < n; ++i) {
                const RecTick& tick = recording.ticks[i];
                const double m = std::hypot(tick.forceX, tick.forceY);
                // The tick at t = dSpan maps to column width, so the clamp puts it in the last
                // column.
                const int col = std::clamp(
                    static_cast<int>(std::floor(Seconds(recording, i) / dSpan * p.width())), 0,
                    p.width() - 1);
                top[static_cast<std::size_t>(col)] =
                    std::max(top[static_cast<std::size_t>(col)], std::isfinite(m) ? m : 0.0);
            }
            for (int col = 0; col < p.width(); ++col) {
                const double m = top[static_cast<std::size_t>(col)];
                // Columns still at -1 had no tick, and zero-force columns have nothing to fill.
                if (m <= 0.0) {
                    continue;
                }
                const QColor c = ForceColour(m / kKesFullForce);
                const double y = yOf(m);
                // Each column is filled from its magnitude's height down to the panel bottom.
                painter.fillRect(QRectF(p.left() + col, y, 1.0, p.bottom() + 1 - y), c);
            }
        }

        if (n > 0) {
            QPolygonF line;
            line.reserve(static_cast<qsizetype>(n));
            for (std::size_t i = 0; i < n; ++i) {
                const RecTick& tick = recording.ticks[i];
                const double f = k == 0   ? tick.forceX
                                 : k == 1 ? tick.forceY
                                          : std::hypot(tick.forceX, tick.forceY);
                // A non-finite force is drawn at zero so the line stays continuous.
                line << QPointF(xOf(p, Seconds(recording, i)), yOf(std::isfinite(f) ? f : 0.0));
            }
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(QPen(k == 0 ? kFxColour : k == 1 ? kFyColour : kInk, 1.2));
            painter.drawPolyline(line);
        }

        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(kFrame);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(p.adjusted(0, 0, -1, -1));
        painter.setPen(kInk);
        painter.drawText(QRect(4, p.top(), kLeft - 10, 16), Qt::AlignLeft | Qt::AlignTop,
                         QString::fromLatin1(names[k]));
        const auto label = [&](double f, const QString& text) {
            painter.drawText(QRect(4, static_cast<int>(yOf(f)) - 8, kLeft - 8, 16),
                             Qt::AlignRight | Qt::AlignVCenter, text);
        };
        label(kKesFullForce, QStringLiteral("10000"));
        label(0.0, QStringLiteral("0"));
        if (bSigned) {
            label(-kKesFullForce, QStringLiteral("-10000"));
        }
    }
    // Seconds under the last panel.
    const QRect& last = panels[2];
    const double dStep = dSpan > 20.0 ? 5.0 : 1.0;
    // The 1e-9 slack keeps the final label when dSpan is an exact multiple of the step despite
    // floating-point drift in t. These labels use the ink pen left over from the last panel.
    for (double t = 0.0; t <= dSpan + 1e-9; t += dStep) {
        const int x = static_cast<int>(std::lround(xOf(last, t)));
        painter.drawText(QRect(x - 30, last.bottom() + 2, 60, 16), Qt::AlignCenter,
                         QStringLiteral("%1 s").arg(t));
    }
    return image;
}

void PaintRecordingPath(QImage* pScene, const Recording& recording)
{
    QPainter painter(pScene);
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin, from the header and then each origin event as it comes.
    double ox = static_cast<double>(recording.header.lOriginX);
    double oy = static_cast<double>(recording.header.lOriginY);
    std::size_t nextEvent = 0;
    // Applies every event whose tick index is at or before tickIndex. Events are used in vector
    // order, so an event waits until all earlier ones have been applied. A well-formed origin
    // event carries two integers, and an unparsable one leaves the origin as it was.
    const auto originAt = [&](std::size_t tickIndex) {
        while (nextEvent < recording.events.size() &&
               recording.eventTicksBefore[nextEvent] <= tickIndex) {
            const RecEvent& e = recording.events[nextEvent++];
            if (e.name == "origin") {
                std::istringstream in(e.value);
                long x = 0;
                long y = 0;
                if (in >> x >> y) {
                    ox = static_cast<double>(x);
                    oy = static_cast<double>(y);
                }
            }
        }
    };
    const std::size_t n = recording.ticks.size();
    // Two passes: the dark edge under the whole path, then the colour.
    for (int pass = 0; pass < 2; ++pass) {
        // originAt changes nextEvent and the origin, so both must be reset for the second pass to
        // replay the same origins.
        nextEvent = 0;
        ox = static_cast<double>(recording.header.lOriginX);
        oy = static_cast<double>(recording.header.lOriginY);
        QPointF prev;
        bool bHavePrev = false;
        for (std::size_t i = 0; i < n; ++i) {
            originAt(i);
            const RecTick& tick = recording.ticks[i];
            // A non-finite probe position breaks the path. The next valid tick starts a new
            // segment from itself, which draws just a round-capped dot.
            if (!std::isfinite(tick.probeX) || !std::isfinite(tick.probeY)) {
                bHavePrev = false;
                continue;
            }
            // The origin is the frame's client corner; the view starts below
            // the toolbar band.
            const QPointF here(tick.probeX - ox, tick.probeY - oy - g_nToolbarHeight);
            const QPointF from = bHavePrev ? prev : here;
            const double m = std::hypot(tick.forceX, tick.forceY);
            if (pass == 0) {
                // The 6 px dark stroke under the 3.5 px coloured one leaves a 1.25 px edge on each
                // side.
                painter.setPen(QPen(QColor(40, 40, 40), 6.0, Qt::SolidLine, Qt::RoundCap));
            } else {
                painter.setPen(QPen(ForceColour(std::isfinite(m) ? m / kKesFullForce : 0.0), 3.5,
                                    Qt::SolidLine, Qt::RoundCap));
            }
            painter.drawLine(from, here);
            prev = here;
            bHavePrev = true;
        }
    }
}
