// The live force plot: its track of samples, the pixels it paints for a
// known force track (offscreen), and the View > Force Plot item in the
// started application: docked under the view, sampling only while shown
// and not paused, a click pausing and resuming it.

#include "app_fixture.h"

#include <QAction>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <limits>

#include "app/force_plot.h"
#include "app/force_state_source.h"
#include "forcelib/kes_types.h"
#include "forcelib/servo/kes_tick_observer.h"
#include "platform/qt/command_actions.h"
#include "platform/qt/force_colour.h"
#include "platform/resource_ids.h"

namespace {

constexpr QRgb kWhite = 0xFFFFFF;
// A colour the plot never paints.
constexpr QRgb kUnpainted = 0xFF00FF;

ForcePlotSample At(double t, double fx, double fy, double speed = 0.0, double rate = 1000.0)
{
    return ForcePlotSample{t, fx, fy, speed, rate};
}

TEST(ForcePlotTrack, KeepsTheLastFiveSecondsInOrder)
{
    CForcePlotTrack track;
    for (int i = 0; i <= 100; ++i) {
        track.Add(At(0.1 * i, i, 0.0));
    }
    // 0 .. 10 s: the newest is at 10 s; the oldest kept is the last one
    // older than 5 s, so that the line reaches the left edge.
    ASSERT_FALSE(track.Samples().empty());
    EXPECT_DOUBLE_EQ(track.Samples().back().dTime, 10.0);
    EXPECT_LT(track.Samples().front().dTime, 5.0);
    EXPECT_GE(track.Samples()[1].dTime, 5.0 - 1e-9);

    // A sample from before the newest is ignored, as is one with no time.
    const std::size_t n = track.Samples().size();
    track.Add(At(9.0, 1.0, 1.0));
    track.Add(At(std::numeric_limits<double>::quiet_NaN(), 1.0, 1.0));
    EXPECT_EQ(track.Samples().size(), n);

    // Values a misbehaving device might give are drawn as 0.
    const double inf = std::numeric_limits<double>::infinity();
    track.Add(At(10.5, inf, std::numeric_limits<double>::quiet_NaN(), -inf, inf));
    const ForcePlotSample& last = track.Samples().back();
    EXPECT_EQ(last.fx, 0.0);
    EXPECT_EQ(last.fy, 0.0);
    EXPECT_EQ(last.dSpeed, 0.0);
    EXPECT_LT(last.dServoRateHz, 0.0);

    // A long gap leaves only the sample before it and the new one.
    track.Add(At(100.0, 0.0, 0.0));
    EXPECT_EQ(track.Samples().size(), 2u);
}

bool Near(QRgb a, QColor b, int tol = 40)
{
    return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol &&
           std::abs(qBlue(a) - b.blue()) <= tol;
}

// A known track: fx rises from 0 to full force over the 5 s, fy holds at
// minus half force, the probe moves at 50 px/s.
class PlotPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i <= 500; ++i) {
            const double t = 0.01 * i;
            m_track.Add(At(t, kKesFullForce * t / 5.0, -0.5 * kKesFullForce, 50.0, 1000.0));
        }
        m_image = QImage(m_rc.size(), QImage::Format_RGB32);
        m_image.fill(kUnpainted);
        QPainter painter(&m_image);
        PaintForcePlot(&painter, m_rc, m_track, false);
        m_layout = LayOutForcePlot(m_rc);
    }

    // Row of a force value in the force panel.
    int RowOf(double f) const
    {
        const QRect& p = m_layout.rcForce;
        const double mid = p.top() + p.height() / 2.0;
        return static_cast<int>(std::lround(mid - f / kKesFullForce * p.height() / 2.0));
    }
    // Column of a time (0 .. 5 s) in the force panel.
    int ColumnOf(double t) const
    {
        const QRect& p = m_layout.rcForce;
        return static_cast<int>(std::lround(p.right() - (5.0 - t) / 5.0 * p.width()));
    }
    // Whether a line of colour c crosses column x within a pixel of row y.
    bool LineAt(int x, int y, QColor c) const
    {
        for (int dy = -1; dy <= 1; ++dy) {
            if (Near(m_image.pixel(x, y + dy) & 0xFFFFFFu, c, 10)) {
                return true;
            }
        }
        return false;
    }

    QRect m_rc{0, 0, 600, 150};
    CForcePlotTrack m_track;
    QImage m_image;
    ForcePlotLayout m_layout;
};

TEST_F(PlotPixels, PanelsFillTheRectangleInOrder)
{
    EXPECT_TRUE(m_rc.contains(m_layout.rcText));
    EXPECT_TRUE(m_rc.contains(m_layout.rcForce));
    EXPECT_TRUE(m_rc.contains(m_layout.rcSpeed));
    EXPECT_LT(m_layout.rcText.bottom(), m_layout.rcForce.top());
    EXPECT_LT(m_layout.rcForce.bottom(), m_layout.rcSpeed.top());
    EXPECT_GT(m_layout.rcForce.height(), 2 * m_layout.rcSpeed.height());
    // The whole rectangle is painted: nothing of what lay under it shows.
    for (int y = 0; y < m_rc.height(); ++y) {
        for (int x = 0; x < m_rc.width(); ++x) {
            ASSERT_NE(m_image.pixel(x, y) & 0xFFFFFFu, kUnpainted) << x << "," << y;
        }
    }
}

TEST_F(PlotPixels, LinesAreWhereTheForcesAre)
{
    for (const double t : {1.0, 2.5, 4.0}) {
        const int x = ColumnOf(t);
        const double fx = kKesFullForce * t / 5.0;
        const double fy = -0.5 * kKesFullForce;
        EXPECT_TRUE(LineAt(x, RowOf(fx), ForcePlotFxColour())) << "fx at t " << t;
        EXPECT_TRUE(LineAt(x, RowOf(fy), ForcePlotFyColour())) << "fy at t " << t;
        EXPECT_TRUE(LineAt(x, RowOf(std::hypot(fx, fy)), ForcePlotMagnitudeColour()))
            << "|F| at t " << t;
        // Speed 50 px/s on a scale of at least 100: half way up its panel.
        const QRect& s = m_layout.rcSpeed;
        EXPECT_TRUE(LineAt(x, s.bottom() - s.height() / 2, ForcePlotSpeedColour()))
            << "speed at t " << t;
    }
}

TEST_F(PlotPixels, MagnitudeIsFilledWithTheForceRamp)
{
    // Late in the track |F| is near 1.1 full force (clamped to the top):
    // just under the top the fill is the ramp's deep end, just above the
    // zero line its pale end.
    const int x = ColumnOf(4.9) - 2;
    const int top = RowOf(0.9 * kKesFullForce);
    const int low = RowOf(0.1 * kKesFullForce);
    EXPECT_TRUE(Near(m_image.pixel(x, top) & 0xFFFFFFu, ForceColour(0.9)))
        << QColor(m_image.pixel(x, top)).name().toStdString();
    EXPECT_TRUE(Near(m_image.pixel(x, low) & 0xFFFFFFu, ForceColour(0.1)))
        << QColor(m_image.pixel(x, low)).name().toStdString();
    // Early on |F| is about half force: above it the panel is white, and
    // below the zero line (no fill there) too, between the lines.
    const int xEarly = ColumnOf(0.2);
    EXPECT_EQ(m_image.pixel(xEarly, RowOf(0.8 * kKesFullForce)) & 0xFFFFFFu, kWhite);
    EXPECT_EQ(m_image.pixel(xEarly, RowOf(-0.25 * kKesFullForce)) & 0xFFFFFFu, kWhite);
    EXPECT_NE(m_image.pixel(xEarly, RowOf(0.3 * kKesFullForce)) & 0xFFFFFFu, kWhite);
}

TEST(ForcePlotPaint, AnEmptyOrOneSampleTrackPaintsOnlyTheFrame)
{
    for (const int n : {0, 1}) {
        CForcePlotTrack track;
        if (n == 1) {
            track.Add(At(3.0, 0.0, 0.0));
        }
        QImage image(300, 100, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        PaintForcePlot(&painter, image.rect(), track, true);
        painter.end();
        const ForcePlotLayout layout = LayOutForcePlot(image.rect());
        const QPoint inside = layout.rcForce.center() + QPoint(20, -20);
        EXPECT_EQ(image.pixel(inside) & 0xFFFFFFu, kWhite) << n << " samples";
    }
}

class CFakeForceSource : public IForceStateSource {
public:
    ForceState Read() override
    {
        ++m_nReads;
        return m_state;
    }

    ForceState m_state;
    int m_nReads = 0;
};

class PlotInApp : public StartedApp {
protected:
    void SetUp() override
    {
        StartedApp::SetUp();
        m_pPlot = m_pFrame->ForcePlot();
        ASSERT_NE(m_pPlot, nullptr);
        m_pPlot->SetForceStateSource(&m_source);
        if (!m_bServoFeed) {
            // Read the fake source, not the servo's ticks.
            m_pPlot->SetTickAttach({});
        }
        m_source.m_state.force = KesForce{3000.0, -4000.0};
        m_source.m_state.velocity = KesPoint{30.0, 40.0};
        m_source.m_state.dServoRateHz = 1000.0;
    }

    void TearDown() override
    {
        m_pPlot->SetForceStateSource(nullptr);
        StartedApp::TearDown();
    }

    CForcePlotWidget* m_pPlot = nullptr;
    CFakeForceSource m_source;
    bool m_bServoFeed = false;
};

class PlotFedByServo : public PlotInApp {
protected:
    void SetUp() override
    {
        m_bServoFeed = true;
        PlotInApp::SetUp();
    }
};

// Shown, the plot takes the servo's every tick through its feed; hidden,
// the servo no longer calls it.
TEST_F(PlotFedByServo, TicksReachThePlotWhileItShows)
{
    EXPECT_FALSE(m_pPlot->IsFed());
    m_pFrame->Commands()->Execute(ID_VIEW_FORCE_PLOT);
    QApplication::processEvents();
    ASSERT_TRUE(m_pPlot->IsFed());
    // Moves wake the servo, which ticks at about 1 kHz while they come:
    // many more samples than the plot's 30 frames a second.
    const bool bMany = QTest::qWaitFor(
        [&] {
            static int s_n = 0;
            ++s_n;
            MoveInView(300 + s_n % 200, 330);
            m_pPlot->Sample();
            return m_pPlot->Track().Samples().size() >= 100;
        },
        3000);
    EXPECT_TRUE(bMany) << m_pPlot->Track().Samples().size() << " samples";
    m_pFrame->Commands()->Execute(ID_VIEW_FORCE_PLOT);
    QApplication::processEvents();
    EXPECT_FALSE(m_pPlot->IsFed());
}

// The feed on its own: ticks come out in order with their values; a full
// ring drops what does not fit instead of waiting; the feed is handed out
// while the plot refreshes and taken back when it pauses.
TEST(ForcePlotFeed, CarriesTicksAndDropsWhenFull)
{
    CForcePlotWidget plot;
    IKesTickObserver* pAttached = nullptr;
    int nCalls = 0;
    plot.SetTickAttach([&](IKesTickObserver* p) {
        pAttached = p;
        ++nCalls;
    });
    EXPECT_EQ(nCalls, 0) << "hidden: nothing handed out";
    plot.show();
    ASSERT_NE(pAttached, nullptr);
    ASSERT_TRUE(plot.IsFed());

    KesTickSample tick;
    for (int i = 0; i < 5; ++i) {
        tick.time = std::chrono::milliseconds(1000 + i);
        tick.force = KesForce{100.0 * i, -50.0 * i};
        tick.probe.vx = 3.0;
        tick.probe.vy = 4.0;
        pAttached->OnTick(tick);
    }
    plot.Sample();
    const auto& samples = plot.Track().Samples();
    ASSERT_EQ(samples.size(), 5u);
    EXPECT_DOUBLE_EQ(samples.front().dTime, 1.0);
    EXPECT_DOUBLE_EQ(samples.back().dTime, 1.004);
    EXPECT_EQ(samples.back().fx, 400.0);
    EXPECT_EQ(samples.back().fy, -200.0);
    EXPECT_DOUBLE_EQ(samples.back().dSpeed, 5.0);

    // More than the ring holds between two frames: the oldest are kept,
    // the rest dropped, and OnTick never blocks.
    const std::size_t nMore = CForcePlotFeed::kCapacity + 100;
    for (std::size_t i = 0; i < nMore; ++i) {
        tick.time = std::chrono::milliseconds(2000) + std::chrono::microseconds(100 * i);
        pAttached->OnTick(tick);
    }
    plot.Sample();
    EXPECT_EQ(samples.size(), 5u + CForcePlotFeed::kCapacity);

    plot.SetPaused(true);
    EXPECT_EQ(pAttached, nullptr);
    EXPECT_FALSE(plot.IsFed());
    plot.SetPaused(false);
    EXPECT_NE(pAttached, nullptr);
    plot.hide();
    EXPECT_EQ(pAttached, nullptr);
}

TEST_F(PlotInApp, MenuItemDocksThePlotUnderTheView)
{
    CCommandActions* pCmds = m_pFrame->Commands();
    QAction* pItem = pCmds->Find(ID_VIEW_FORCE_PLOT);
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->text(), QStringLiteral("Force &Plot"));
    EXPECT_FALSE(pItem->statusTip().isEmpty());
    // Off at start: hidden, and no timer runs.
    EXPECT_FALSE(pItem->isChecked());
    EXPECT_FALSE(m_pPlot->isVisible());
    EXPECT_FALSE(m_pPlot->IsSampling());
    const QPoint viewOrigin = m_pView->mapToGlobal(QPoint(0, 0));
    const int viewHeight = m_pView->height();

    pCmds->Execute(ID_VIEW_FORCE_PLOT);
    QApplication::processEvents();
    EXPECT_TRUE(pItem->isChecked());
    EXPECT_TRUE(m_pPlot->isVisible());
    EXPECT_TRUE(m_pPlot->IsSampling());
    // Under the view, which keeps its place (the effects stay where the
    // shapes are drawn) and gives up height to it.
    EXPECT_EQ(m_pView->mapToGlobal(QPoint(0, 0)), viewOrigin);
    EXPECT_LT(m_pView->height(), viewHeight);
    EXPECT_GE(m_pPlot->mapToGlobal(QPoint(0, 0)).y(),
              m_pView->mapToGlobal(QPoint(0, m_pView->height())).y());
    EXPECT_EQ(m_pPlot->height(), CForcePlotWidget::kHeight);

    m_pPlot->Sample();
    ASSERT_FALSE(m_pPlot->Track().Samples().empty());
    const ForcePlotSample& s = m_pPlot->Track().Samples().back();
    EXPECT_EQ(s.fx, 3000.0);
    EXPECT_EQ(s.fy, -4000.0);
    EXPECT_DOUBLE_EQ(s.dSpeed, 50.0);
    EXPECT_EQ(s.dServoRateHz, 1000.0);

    pCmds->Execute(ID_VIEW_FORCE_PLOT);
    QApplication::processEvents();
    EXPECT_FALSE(pItem->isChecked());
    EXPECT_FALSE(m_pPlot->isVisible());
    EXPECT_FALSE(m_pPlot->IsSampling());
    EXPECT_EQ(m_pView->height(), viewHeight);
    EXPECT_EQ(m_pView->mapToGlobal(QPoint(0, 0)), viewOrigin);
}

TEST_F(PlotInApp, TimerSamplesWhileShownAndAClickPausesIt)
{
    m_pFrame->Commands()->Execute(ID_VIEW_FORCE_PLOT);
    QApplication::processEvents();
    // The timer reads the source by itself at about 30 Hz.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_source.m_nReads >= 3; }, 2000));

    QTest::mouseClick(m_pPlot, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_TRUE(m_pPlot->IsPaused());
    EXPECT_FALSE(m_pPlot->IsSampling());
    const int nReads = m_source.m_nReads;
    const std::size_t nSamples = m_pPlot->Track().Samples().size();
    m_pPlot->Sample();
    QTest::qWait(3 * CForcePlotWidget::kIntervalMs);
    EXPECT_EQ(m_source.m_nReads, nReads);
    EXPECT_EQ(m_pPlot->Track().Samples().size(), nSamples);

    QTest::mouseClick(m_pPlot, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_FALSE(m_pPlot->IsPaused());
    EXPECT_TRUE(m_pPlot->IsSampling());
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_source.m_nReads > nReads; }, 2000));
    m_pFrame->Commands()->Execute(ID_VIEW_FORCE_PLOT);
}

}  // namespace
