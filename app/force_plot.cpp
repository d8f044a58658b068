/*
 * Samples reach a CForcePlotTrack in one of two ways: by draining the feed's ring of servo ticks,
 * or by reading the force source once per timer tick. The track keeps them in time order and trims
 * them to kSpan. PaintForcePlot splits the rectangle with LayOutForcePlot, puts the newest sample
 * at the right edge, and draws fx, fy and a ramp-filled |F| above the probe's speed. UpdateTimer
 * runs on every show, hide, pause and attach change, and starts or stops the timer together with
 * attaching or detaching the feed, so the feed is attached only while the plot refreshes.
 */
#include "app/force_plot.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "forcelib/kes_types.h"
#include "platform/qt/force_colour.h"

namespace {

// kMargin insets every part from rc; kGap separates the readout from the force panel and the force
// panel from the speed panel.
constexpr int kMargin = 4;
constexpr int kTextHeight = 14;
constexpr int kGap = 4;
constexpr int kFontPixels = 11;
// The smallest top of the speed scale, pixels per second, so that a probe
// nearly at rest does not fill the panel with noise.
constexpr double kMinSpeedScale = 100.0;

const QColor kBackground(255, 255, 255);
const QColor kFrame(128, 128, 128);
const QColor kAxis(200, 200, 200);
const QColor kText(0, 0, 0);

// Add uses this so that a bad reading draws on the zero line instead of giving the painter
// non-finite coordinates.
double Finite(double d) { return std::isfinite(d) ? d : 0.0; }

}  // namespace

void CForcePlotTrack::Add(ForcePlotSample sample)
{
    // Equal times are accepted, so the deque's times never decrease; the trimming below and xOf
    // rely on that order.
    if (!std::isfinite(sample.dTime) ||
        (!m_samples.empty() && sample.dTime < m_samples.back().dTime)) {
        return;
    }
    sample.fx = Finite(sample.fx);
    sample.fy = Finite(sample.fy);
    sample.dSpeed = Finite(sample.dSpeed);
    // A non-finite rate becomes -1 rather than 0, because the readout shows a negative rate as
    // "--" and zero as "at rest".
    sample.dServoRateHz = std::isfinite(sample.dServoRateHz) ? sample.dServoRateHz : -1.0;
    m_samples.push_back(sample);
    // Keep one sample older than the span: the line runs from it to the
    // left edge.
    while (m_samples.size() >= 2 && m_samples[1].dTime < sample.dTime - kSpan) {
        // Example with kSpan 5 and the newest at t=10, holding samples at 4, 4.8 and 6:
        // m_samples[1] is 4.8, which is below 5, so 4 goes; then m_samples[1] is 6, so 4.8 stays
        // as the point left of the edge.
        m_samples.pop_front();
    }
}

ForcePlotLayout LayOutForcePlot(const QRect& rc)
{
    ForcePlotLayout layout;
    const QRect inner = rc.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    layout.rcText = QRect(inner.left(), inner.top(), inner.width(), kTextHeight);
    // Example for a 150-pixel rc at the origin: the text runs from y 4 to 17, nTop is 22 and nRest
    // is 124; speed gets (124-4)/4 = 30 and force gets 90, so force spans 22 to 111 and speed
    // spans 116 to 145.
    const int nTop = layout.rcText.bottom() + 1 + kGap;
    // The max(0, ...) keeps every height non-negative when rc is too short for anything below the
    // readout.
    const int nRest = std::max(0, inner.bottom() + 1 - nTop);
    const int nSpeed = std::max(0, (nRest - kGap) / 4);
    const int nForce = std::max(0, nRest - kGap - nSpeed);
    layout.rcForce = QRect(inner.left(), nTop, inner.width(), nForce);
    layout.rcSpeed = QRect(inner.left(), nTop + nForce + kGap, inner.width(), nSpeed);
    return layout;
}

QColor ForcePlotFxColour() { return QColor(0, 90, 200); }
QColor ForcePlotFyColour() { return QColor(0, 150, 60); }
QColor ForcePlotMagnitudeColour() { return QColor(0, 0, 0); }
QColor ForcePlotSpeedColour() { return QColor(110, 60, 160); }

void PaintForcePlot(QPainter* pPainter, const QRect& rc, const CForcePlotTrack& track, bool bPaused)
{
    const ForcePlotLayout layout = LayOutForcePlot(rc);
    pPainter->save();
    pPainter->setClipRect(rc);
    pPainter->fillRect(rc, kBackground);
    pPainter->setRenderHint(QPainter::Antialiasing, false);

    const std::deque<ForcePlotSample>& samples = track.Samples();
    const QRectF force(layout.rcForce);
    const QRectF speed(layout.rcSpeed);
    const double dMidY = force.top() + force.height() / 2.0;
    const double dHalf = force.height() / 2.0;

    // The zero line and the full-force lines.
    pPainter->setPen(kAxis);
    pPainter->drawLine(QPointF(force.left(), dMidY), QPointF(force.right(), dMidY));

    double dNewest = samples.empty() ? 0.0 : samples.back().dTime;
    // The speed scale tops out at the largest speed in the track, but never below kMinSpeedScale;
    // with a maximum of 250, a sample at 125 draws halfway up.
    double dTopSpeed = kMinSpeedScale;
    for (const ForcePlotSample& s : samples) {
        dTopSpeed = std::max(dTopSpeed, s.dSpeed);
    }
    // x is found from a sample's age as a share of kSpan: with a width of 400, a sample 2.5 s
    // older than the newest lands 200 px left of the right edge.
    const auto xOf = [&](double t) {
        return force.right() - (dNewest - t) / CForcePlotTrack::kSpan * force.width();
    };
    // Force is clamped to plus or minus full force: full force lands at the panel's top, its
    // negative at the bottom, and half of it at dHalf/2 above the middle.
    const auto yOf = [&](double f) {
        return dMidY - std::clamp(f / kKesFullForce, -1.0, 1.0) * dHalf;
    };
    // Speeds above the current scale top pin to the panel's top, and zero sits on its bottom.
    const auto ySpeedOf = [&](double v) {
        return speed.bottom() - std::clamp(v / dTopSpeed, 0.0, 1.0) * speed.height();
    };

    if (!samples.empty()) {
        QPolygonF fx;
        QPolygonF fy;
        QPolygonF mag;
        QPolygonF vel;
        fx.reserve(static_cast<qsizetype>(samples.size()));
        fy.reserve(static_cast<qsizetype>(samples.size()));
        mag.reserve(static_cast<qsizetype>(samples.size()) + 2);
        vel.reserve(static_cast<qsizetype>(samples.size()));
        for (const ForcePlotSample& s : samples) {
            const double x = xOf(s.dTime);
            fx << QPointF(x, yOf(s.fx));
            fy << QPointF(x, yOf(s.fy));
            mag << QPointF(x, yOf(std::hypot(s.fx, s.fy)));
            vel << QPointF(x, ySpeedOf(s.dSpeed));
        }
        // |F| is filled down to zero with the force-map ramp: the higher the
        // push, the deeper the colour, as in the force map's legend.
        QPolygonF area = mag;
        // Two points on the zero line at the newest and the oldest x close |F|'s line into the
        // area between it and zero.
        area << QPointF(mag.back().x(), dMidY) << QPointF(mag.front().x(), dMidY);
        // The gradient runs from zero force at the middle to full force at the top, with stops at
        // quarter fractions taken from ForceColour at the same fraction, so the fill at each
        // height has the colour of that force.
        QLinearGradient ramp(QPointF(0.0, dMidY), QPointF(0.0, force.top()));
        for (int i = 0; i <= 4; ++i) {
            ramp.setColorAt(i / 4.0, ForceColour(i / 4.0));
        }
        // The fill is drawn first and without a pen, so the four lines stay on top of it.
        pPainter->setPen(Qt::NoPen);
        pPainter->setBrush(ramp);
        pPainter->drawPolygon(area);
        pPainter->setBrush(Qt::NoBrush);

        pPainter->setPen(QPen(ForcePlotFxColour(), 1.0));
        pPainter->drawPolyline(fx);
        pPainter->setPen(QPen(ForcePlotFyColour(), 1.0));
        pPainter->drawPolyline(fy);
        pPainter->setPen(QPen(ForcePlotMagnitudeColour(), 1.0));
        pPainter->drawPolyline(mag);
        pPainter->setPen(QPen(ForcePlotSpeedColour(), 1.0));
        pPainter->drawPolyline(vel);
    }

    pPainter->setPen(kFrame);
    pPainter->setBrush(Qt::NoBrush);
    // With antialiasing off and a one-pixel pen, shrinking the rectangle by one keeps the right
    // and bottom edges inside the panel.
    pPainter->drawRect(layout.rcForce.adjusted(0, 0, -1, -1));
    pPainter->drawRect(layout.rcSpeed.adjusted(0, 0, -1, -1));

    // The readout: the newest values, and what the colours mean.
    QString strText;
    if (samples.empty()) {
        strText = QStringLiteral("no samples");
    } else {
        const ForcePlotSample& s = samples.back();
        // The rate wording matches the overlay's note: negative means not measured, zero means
        // resting.
        const QString strRate = s.dServoRateHz < 0.0 ? QStringLiteral("--")
                                : s.dServoRateHz == 0.0
                                    ? QStringLiteral("at rest")
                                    : QStringLiteral("%1 Hz").arg(std::lround(s.dServoRateHz));
        // Every value comes from the newest sample, and the scale is the speed scale used for this
        // paint.
        strText = QStringLiteral("fx %1  fy %2  |F| %3  speed %4 px/s (scale %5)  servo %6")
                      .arg(std::lround(s.fx))
                      .arg(std::lround(s.fy))
                      .arg(std::lround(std::hypot(s.fx, s.fy)))
                      .arg(std::lround(s.dSpeed))
                      .arg(std::lround(dTopSpeed))
                      .arg(strRate);
    }
    strText += QStringLiteral("   last %1 s").arg(CForcePlotTrack::kSpan);
    if (bPaused) {
        strText += QStringLiteral("   paused (click to go on)");
    }
    QFont font;
    font.setPixelSize(kFontPixels);
    pPainter->setFont(font);
    pPainter->setPen(kText);
    pPainter->drawText(layout.rcText, Qt::AlignLeft | Qt::AlignVCenter, strText);
    pPainter->restore();
}

CForcePlotWidget::CForcePlotWidget(QWidget* pParent) : QWidget(pParent)
{
    // Opaque painting is declared because PaintForcePlot fills the whole rect() with the
    // background on every paint.
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The timer is parented to the widget and starts stopped; only UpdateTimer starts it.
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kIntervalMs);
    connect(m_pTimer, &QTimer::timeout, this, &CForcePlotWidget::Sample);
}

void CForcePlotFeed::OnTick(const KesTickSample& sample)
{
    // This runs on the servo's thread and only pushes; turning nanoseconds into seconds and
    // velocity into speed waits for Sample on the user interface's thread.
    m_ring.Push(Tick{sample.time.count(), sample.force.x, sample.force.y, sample.probe.vx,
                     sample.probe.vy});
}

bool CForcePlotWidget::IsSampling() const { return m_pTimer->isActive(); }

void CForcePlotWidget::SetTickAttach(std::function<void(IKesTickObserver*)> attach)
{
    // The old function is first called with null, then replaced; UpdateTimer then attaches through
    // the new one if the plot is shown and not paused.
    Attach(false);
    m_attach = std::move(attach);
    UpdateTimer();
}

void CForcePlotWidget::Attach(bool bOn)
{
    // Without a function, or when already in the state asked for, nothing happens, so repeated
    // calls never hand the feed over twice.
    if (!m_attach || bOn == m_bFed) {
        return;
    }
    m_attach(bOn ? &m_feed : nullptr);
    m_bFed = bOn;
    if (!bOn) {
        // What came in while the plot stops is not shown when it goes on.
        CForcePlotFeed::Tick tick;
        while (m_feed.Pop(&tick)) {
        }
    }
}

void CForcePlotWidget::Sample()
{
    // When paused, or with neither a source nor a feed, no sample is added and the chart stays
    // still.
    if (m_bPaused || (m_pSource == nullptr && !m_bFed)) {
        return;
    }
    const ForceState state = m_pSource != nullptr ? m_pSource->Read() : ForceState{};
    // Seconds on the steady clock; Add drops any held sample whose time is earlier than the newest
    // tick.
    const double dNow =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (m_bFed) {
        bool bTicked = false;
        CForcePlotFeed::Tick tick;
        while (m_feed.Pop(&tick)) {
            // Every tick in one batch takes the servo rate from the single source read above.
            m_track.Add(ForcePlotSample{static_cast<double>(tick.ns) * 1e-9, tick.fx, tick.fy,
                                        std::hypot(tick.vx, tick.vy), state.dServoRateHz});
            bTicked = true;
        }
        // A resting servo ticks no more and its force holds: carry the last
        // tick on to now, so that the chart moves on.
        if (!bTicked && !m_track.Samples().empty()) {
            // The held sample keeps the last force but reports zero speed.
            ForcePlotSample held = m_track.Samples().back();
            held.dTime = dNow;
            held.dSpeed = 0.0;
            held.dServoRateHz = state.dServoRateHz;
            m_track.Add(held);
        }
    } else {
        // Without a feed, exactly one sample is taken per frame.
        ForcePlotSample sample;
        sample.dTime = dNow;
        sample.fx = state.force.x;
        sample.fy = state.force.y;
        sample.dSpeed = std::hypot(state.velocity.x, state.velocity.y);
        sample.dServoRateHz = state.dServoRateHz;
        m_track.Add(sample);
    }
    update();
}

void CForcePlotWidget::SetPaused(bool bPaused)
{
    // Pausing stops the timer and detaches the feed; the repaint adds or removes "paused" in the
    // readout.
    m_bPaused = bPaused;
    UpdateTimer();
    update();
}

void CForcePlotWidget::UpdateTimer()
{
    // Only a plot that shows and moves costs anything.
    if (isVisible() && !m_bPaused) {
        // The timer is started only when stopped, so that an interval already running is not
        // restarted; Attach(true) does nothing while already fed.
        if (!m_pTimer->isActive()) {
            m_pTimer->start();
        }
        Attach(true);
    } else {
        m_pTimer->stop();
        Attach(false);
    }
}

void CForcePlotWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintForcePlot(&painter, rect(), m_track, m_bPaused);
}

void CForcePlotWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Only the left button toggles pausing, but every press is accepted, so none reaches the
        // parent.
        SetPaused(!m_bPaused);
    }
    event->accept();
}

void CForcePlotWidget::showEvent(QShowEvent* event)
{
    // The base handler runs first; UpdateTimer then decides from isVisible.
    QWidget::showEvent(event);
    UpdateTimer();
}

void CForcePlotWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    UpdateTimer();
}
