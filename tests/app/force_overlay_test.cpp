// The force overlay in the started application on the offscreen platform,
// fed by a fake force source: where the arrow, the proxy and the corner note
// are painted, that the view's own image never holds any of it, and that the
// window's pixels come back exactly when it goes.

#include "app_fixture.h"

#include <QAction>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "app/force_overlay.h"
#include "app/force_state_source.h"
#include "app/mouse_state_source.h"
#include "forcelib/kes_mouse.h"
#include "forcelib/servo/kes_servo.h"
#include "platform/qt/command_actions.h"
#include "platform/qt/force_colour.h"
#include "platform/resource_ids.h"

namespace {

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

// A point outside every shape of the Edges scene, with white all around
// for more than a full-force arrow; clipping leaves the cursor there.
constexpr int kCursorX = 520;
constexpr int kCursorY = 330;

class OverlayView : public StartedApp {
protected:
    void SetUp() override
    {
        StartedApp::SetUp();
        m_source.m_state.strDevice = QStringLiteral("fake");
        m_source.m_state.dServoRateHz = 1000.0;
        m_pView->SetForceStateSource(&m_source);
    }

    void TearDown() override
    {
        m_pView->SetForceStateSource(nullptr);
        StartedApp::TearDown();
    }

    void SetForce(double fx, double fy) { m_source.m_state.force = KesForce{fx, fy}; }

    // The view as the user sees it: the image and whatever is painted over it.
    QImage Painted() const
    {
        return m_pView->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The view's pixels as the window last showed them, after only the
    // repaints the view asked for: what a missed rectangle would leave
    // behind stays visible here.
    QImage OnScreen() const
    {
        QApplication::processEvents();
        const QPoint at = m_pView->mapTo(m_pFrame, QPoint(0, 0));
        return m_pFrame->screen()
            ->grabWindow(m_pFrame->winId(), at.x(), at.y(), m_pView->width(), m_pView->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // Pixels where the painted view differs from the image, outside the
    // corner note: the arrow and the proxy.
    std::vector<QPoint> Marks(const QImage& painted) const
    {
        const QImage& image = m_pView->Image();
        const QRect note = m_pView->Overlay().NoteRect();
        std::vector<QPoint> marks;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                if (!note.contains(x, y) && painted.pixel(x, y) != image.pixel(x, y)) {
                    marks.emplace_back(x, y);
                }
            }
        }
        return marks;
    }

    // A pointer move over the view, which the probe follows as the
    // servo's would.
    void MoveInView(int x, int y)
    {
        StartedApp::MoveInView(x, y);
        const QPointF global = m_pView->mapToGlobal(QPointF(x, y));
        m_source.m_state.probe = KesPoint{global.x(), global.y()};
    }

    // Turns the overlay on with the cursor at (kCursorX, kCursorY).
    void OverlayOnAtCursor()
    {
        MoveInView(kCursorX, kCursorY);
        ASSERT_EQ(m_pView->m_ptCursor, (POINT{kCursorX, kCursorY}));
        m_pView->SetForceOverlay(true);
    }

    CFakeForceSource m_source;
};

struct DirectionCase {
    const char* name;
    double fx;
    double fy;
};

void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.name; }

class OverlayArrow : public OverlayView, public ::testing::WithParamInterface<DirectionCase> {};

// Every arrow pixel lies ahead of the cursor's rim along the force, within
// the head's half-width of the line through the cursor's centre, and the
// farthest reaches the length the force gives.
TEST_P(OverlayArrow, LiesAlongTheForceFromTheCursor)
{
    const DirectionCase& c = GetParam();
    OverlayOnAtCursor();
    SetForce(c.fx, c.fy);
    m_pView->RefreshOverlay();

    const std::vector<QPoint> marks = Marks(Painted());
    ASSERT_FALSE(marks.empty());
    const double magnitude = std::hypot(c.fx, c.fy);
    const double ux = c.fx / magnitude;
    const double uy = c.fy / magnitude;
    double reach = 0.0;
    for (const QPoint& p : marks) {
        // The pixel's centre, relative to the cursor's centre.
        const double dx = p.x() + 0.5 - kCursorX;
        const double dy = p.y() + 0.5 - kCursorY;
        const double along = dx * ux + dy * uy;
        const double across = std::abs(-dx * uy + dy * ux);
        EXPECT_GE(along, m_pView->m_nCursorRadius) << p.x() << ", " << p.y();
        EXPECT_LE(across, 8.0) << p.x() << ", " << p.y();
        reach = std::max(reach, along);
    }
    const double expected = m_pView->m_nCursorRadius + CForceOverlay::kArrowGap +
                            CForceOverlay::kMinArrowLength +
                            CForceOverlay::kFullForceLength * magnitude / kKesFullForce;
    EXPECT_NEAR(reach, expected, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Directions, OverlayArrow,
                         ::testing::Values(DirectionCase{"East", 6000.0, 0.0},
                                           DirectionCase{"West", -6000.0, 0.0},
                                           DirectionCase{"North", 0.0, -6000.0},
                                           DirectionCase{"South", 0.0, 6000.0},
                                           DirectionCase{"SouthEast", 4000.0, 4000.0},
                                           DirectionCase{"NorthWestFaint", -700.0, -700.0}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// How far the arrow reaches to the right for a force to the right.
double ReachEast(const std::vector<QPoint>& marks)
{
    int right = kCursorX;
    for (const QPoint& p : marks) {
        right = std::max(right, p.x() + 1);
    }
    return right - kCursorX;
}

TEST_F(OverlayView, ArrowGrowsWithTheForceUpToFullForce)
{
    OverlayOnAtCursor();
    struct Row {
        double force;
        double length;  // expected arrow length beyond the gap at the rim
    };
    // The shortest arrow, 16 pixels, and 6 more for each tenth of full force.
    const Row rows[] = {{1.0, 16.0},
                        {700.0, 20.2},  // the Textures damper at its strongest
                        {1000.0, 22.0},
                        {1600.0, 25.6},  // the Minimum strength's full push
                        {2500.0, 31.0},
                        {5000.0, 46.0},
                        {10000.0, 76.0},
                        // The device never pushes harder; a larger reading
                        // draws no longer than full force.
                        {25000.0, 76.0}};
    const double foot = m_pView->m_nCursorRadius + CForceOverlay::kArrowGap;
    double previous = 0.0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.force);
        SetForce(row.force, 0.0);
        m_pView->RefreshOverlay();
        const double reach = ReachEast(Marks(Painted()));
        EXPECT_NEAR(reach - foot, row.length, 1.5);
        EXPECT_GE(reach, previous);
        previous = reach;
    }
}

// Rows of arrow pixels in one column, for a force to the right.
int ColumnSpan(const std::vector<QPoint>& marks, int x)
{
    int top = INT_MAX;
    int bottom = INT_MIN;
    for (const QPoint& p : marks) {
        if (p.x() == x) {
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    }
    return top > bottom ? 0 : bottom - top + 1;
}

// However faint, a force the note shows gets an arrow that starts with a
// shaft clear of the drawn cursor and ends in a wider head; a force that
// rounds to none draws nothing.
TEST_F(OverlayView, EveryForceTheNoteShowsHasAShaftAndAHead)
{
    OverlayOnAtCursor();
    struct Row {
        const char* name;
        double force;
        bool arrow;
    };
    const Row rows[] = {
        {"rounds to nothing", 0.4, false},      {"one unit", 1.0, true},
        {"one percent", 100.0, true},           {"the strongest damping", 700.0, true},
        {"the Minimum strength", 1600.0, true},
    };
    const int foot =
        kCursorX + m_pView->m_nCursorRadius + static_cast<int>(CForceOverlay::kArrowGap);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetForce(row.force, 0.0);
        m_pView->RefreshOverlay();
        const std::vector<QPoint> marks = Marks(Painted());
        EXPECT_EQ(m_pView->Overlay().HasArrow(), row.arrow);
        if (!row.arrow) {
            EXPECT_TRUE(marks.empty());
            continue;
        }
        const int tip = kCursorX + static_cast<int>(std::lround(ReachEast(marks)));
        EXPECT_GE(tip - foot, CForceOverlay::kMinArrowLength - 1.5);
        // The shaft, on the arrow's axis, narrower than the head.
        const int shaft = ColumnSpan(marks, foot + 2);
        const int head = ColumnSpan(marks, tip - 8);
        EXPECT_GT(shaft, 0);
        EXPECT_LE(shaft, 6);
        EXPECT_GT(head, shaft);
    }
}

TEST_F(OverlayView, ArrowColourComesFromTheForceRamp)
{
    OverlayOnAtCursor();
    SetForce(10000.0, 0.0);
    m_pView->RefreshOverlay();
    // Mid-shaft, on the arrow's axis, the fill shows unblended.
    const QImage painted = Painted();
    EXPECT_EQ(painted.pixelColor(kCursorX + 30, kCursorY), ForceColour(1.0));
    SetForce(5000.0, 0.0);
    m_pView->RefreshOverlay();
    EXPECT_EQ(Painted().pixelColor(kCursorX + 20, kCursorY), ForceColour(0.5));
}

TEST_F(OverlayView, NothingIsPaintedWhileOffAndNoArrowAtZeroForce)
{
    MoveInView(kCursorX, kCursorY);
    SetForce(8000.0, 0.0);
    m_source.m_state.bHasProxy = true;
    m_source.m_state.proxy = KesPoint{100.0, 100.0};
    m_pView->RefreshOverlay();  // off: reads nothing, paints nothing
    EXPECT_EQ(m_source.m_nReads, 0);
    EXPECT_EQ(Painted(), m_pView->Image());

    m_source.m_state.bHasProxy = false;
    SetForce(0.0, 0.0);
    m_pView->SetForceOverlay(true);
    EXPECT_FALSE(m_pView->Overlay().HasArrow());
    EXPECT_TRUE(Marks(Painted()).empty());
    // The corner note still says which device is read and how fast.
    EXPECT_EQ(m_pView->Overlay().NoteText(),
              QStringLiteral("fake\nservo 1000 Hz\n|F| 0 (0%)\narrow 16 px + 6 px per 10%"));

    // With a force but the probe far off the view there is nothing to start
    // an arrow from.
    SetForce(8000.0, 0.0);
    m_source.m_state.probe = KesPoint{-5000.0, -5000.0};
    m_pView->EraseCursor(FALSE);
    m_pView->RefreshOverlay();
    EXPECT_FALSE(m_pView->Overlay().HasArrow());
    EXPECT_TRUE(Marks(Painted()).empty());
}

struct ProbeCase {
    const char* name;
    bool bResize;  // a resize forgets the drawn cursor
    bool bProxy;   // a wall holds the probe 20 px to the left of it
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class OverlayFromReading : public OverlayView, public ::testing::WithParamInterface<ProbeCase> {};

// The arrow leaves from where the force acts, as the reading tells it (the
// proxy of the wall that holds the probe, or the probe), whatever the drawn
// cursor shows: left 200 px away while a menu had the pointer, or
// forgotten by a resize.
TEST_P(OverlayFromReading, ArrowLeavesFromWhereTheForceActs)
{
    const ProbeCase& c = GetParam();
    OverlayOnAtCursor();
    if (c.bResize) {
        m_pFrame->Commands()->Execute(ID_VIEW_STATUS_BAR);
        const QSize before = m_pView->size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_pView->size() != before; }, 2000));
        ASSERT_FALSE(m_pView->HasCursor());
    }
    const QPointF origin = m_pView->mapToGlobal(QPointF(0, 0));
    const QPointF foot(kCursorX - 200, kCursorY + 60);
    const QPointF probe = c.bProxy ? foot + QPointF(20, 0) : foot;
    m_source.m_state.probe = KesPoint{origin.x() + probe.x(), origin.y() + probe.y()};
    m_source.m_state.bHasProxy = c.bProxy;
    m_source.m_state.proxy = KesPoint{origin.x() + foot.x(), origin.y() + foot.y()};
    SetForce(0.0, -8000.0);
    m_pView->RefreshOverlay();
    QApplication::processEvents();

    ASSERT_TRUE(m_pView->Overlay().HasArrow());
    double reach = 0.0;
    for (const QPoint& p : Marks(Painted())) {
        const double dx = p.x() + 0.5 - foot.x();
        const double up = foot.y() - (p.y() + 0.5);
        // The proxy's ring and its line to the probe lie around the foot.
        if (up <= m_pView->m_nCursorRadius) {
            EXPECT_TRUE(c.bProxy) << p.x() << ", " << p.y();
            continue;
        }
        EXPECT_LE(std::abs(dx), 8.0) << p.x() << ", " << p.y();
        reach = std::max(reach, up);
    }
    EXPECT_NEAR(reach,
                m_pView->m_nCursorRadius + CForceOverlay::kArrowGap +
                    CForceOverlay::kMinArrowLength + CForceOverlay::kFullForceLength * 0.8,
                2.0);
}

INSTANTIATE_TEST_SUITE_P(Cursor, OverlayFromReading,
                         ::testing::Values(ProbeCase{"StaleCursorElsewhere", false, false},
                                           ProbeCase{"CursorForgottenByAResize", true, false},
                                           ProbeCase{"WallHoldsTheProbe", false, true},
                                           ProbeCase{"WallHoldsTheProbeAfterAResize", true, true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(OverlayView, ProxyIsAHollowCircleTiedToTheProbe)
{
    OverlayOnAtCursor();
    const QPointF origin = m_pView->mapToGlobal(QPointF(0, 0));
    m_source.m_state.probe = KesPoint{origin.x() + 300.0, origin.y() + 400.0};
    m_source.m_state.proxy = KesPoint{origin.x() + 300.0, origin.y() + 370.0};
    m_source.m_state.bHasProxy = true;
    m_pView->RefreshOverlay();
    const QImage painted = Painted();
    const QImage& image = m_pView->Image();
    const auto changed = [&](int x, int y) { return painted.pixel(x, y) != image.pixel(x, y); };
    // The ring, not its middle: the line stops at the ring.
    EXPECT_TRUE(changed(304, 370));
    EXPECT_TRUE(changed(295, 370));
    EXPECT_TRUE(changed(300, 366) || changed(299, 366));
    for (const QPoint& middle : {QPoint(299, 369), QPoint(300, 369), QPoint(299, 370)}) {
        EXPECT_FALSE(changed(middle.x(), middle.y())) << middle.x() << ", " << middle.y();
    }
    // The line from the probe up to the ring.
    EXPECT_TRUE(changed(300, 390) || changed(299, 390));
    // Nothing beyond the probe.
    EXPECT_FALSE(changed(300, 405) || changed(299, 405));

    m_source.m_state.bHasProxy = false;
    m_pView->RefreshOverlay();
    EXPECT_EQ(Painted().copy(280, 350, 40, 60), image.copy(280, 350, 40, 60));
}

TEST_F(OverlayView, CornerNoteNamesTheDeviceRateAndForce)
{
    m_pView->SetForceOverlay(true);
    struct Row {
        const char* name;
        ForceState state;
        const char* note;
    };
    ForceState measuring;
    measuring.strDevice = QStringLiteral("sim");
    ForceState pushing = measuring;
    pushing.dServoRateHz = 998.6;
    pushing.force = KesForce{3000.0, -4000.0};
    ForceState hostile;
    hostile.strDevice = QStringLiteral("evil\nname\x1b[2J ") + QString(100, QLatin1Char('x'));
    hostile.dServoRateHz = 0.0;
    hostile.force = KesForce{std::nan(""), 1.0};
    // A vibration under the cursor, as it plays and as the output rate caps
    // it; one that a broken reading would make nonsense of says nothing.
    ForceState buzzing = measuring;
    buzzing.dVibrationAskedHz = 40.0;
    buzzing.dVibrationHz = 40.0;
    buzzing.dVibrationCapHz = 62.5;
    ForceState capped = measuring;
    capped.dVibrationAskedHz = 100.0;
    capped.dVibrationHz = 62.5;
    capped.dVibrationCapHz = 62.5;
    ForceState broken = capped;
    broken.dVibrationCapHz = std::nan("");
    const Row rows[] = {
        {"rate not measured yet", measuring,
         "sim\nservo -- Hz\n|F| 0 (0%)\narrow 16 px + 6 px per 10%"},
        {"measured rate, |F| of both axes", pushing,
         "sim\nservo 999 Hz\n|F| 5000 (50%)\narrow 16 px + 6 px per 10%"},
        {"control characters and length of a name, a broken axis", hostile,
         "evil?name?[2J xxxxxxxxxxxxxxxxxxxxxxxxxx\nservo at rest\n|F| 1 (0%)\narrow 16 px + 6 "
         "px per 10%"},
        {"a vibration within the cap", buzzing,
         "sim\nservo -- Hz\n|F| 0 (0%)\narrow 16 px + 6 px per 10%\nvibration 40 Hz (at most "
         "62 Hz at 250 Hz output)"},
        {"a vibration held to the cap", capped,
         "sim\nservo -- Hz\n|F| 0 (0%)\narrow 16 px + 6 px per 10%\nvibration 62 Hz, asked 100 "
         "Hz (at most 62 Hz at 250 Hz output)"},
        {"a vibration whose cap is no number", broken,
         "sim\nservo -- Hz\n|F| 0 (0%)\narrow 16 px + 6 px per 10%"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_source.m_state = row.state;
        m_pView->RefreshOverlay();
        EXPECT_EQ(m_pView->Overlay().NoteText().toStdString(), std::string(row.note));
        // In the bottom-left corner, inside the view.
        const QRect note = m_pView->Overlay().NoteRect();
        EXPECT_TRUE(m_pView->rect().contains(note));
        EXPECT_LT(note.left(), 20);
        EXPECT_GT(note.bottom(), m_pView->height() - 20);
    }
}

// The overlay only ever goes over a copy on the screen: the image that holds
// the scene and the inverted cursor is never painted on, and the window's
// pixels come back exactly when the overlay goes.
TEST_F(OverlayView, TurningItOffGivesBackTheWindowsPixelsExactly)
{
    MoveInView(kCursorX, kCursorY);
    const QImage imageBefore = m_pView->Image().copy();
    const QImage screenBefore = OnScreen();
    ASSERT_EQ(screenBefore, imageBefore);

    SetForce(-7000.0, 3000.0);
    m_source.m_state.bHasProxy = true;
    const QPointF origin = m_pView->mapToGlobal(QPointF(0, 0));
    m_source.m_state.probe = KesPoint{origin.x() + 450.0, origin.y() + 300.0};
    m_source.m_state.proxy = KesPoint{origin.x() + 430.0, origin.y() + 290.0};
    m_pView->SetForceOverlay(true);
    EXPECT_NE(OnScreen(), screenBefore);
    // A few frames with the arrow turning and the proxy moving.
    for (int i = 0; i < 5; ++i) {
        SetForce(std::cos(i) * 9000.0, std::sin(i) * 9000.0);
        m_source.m_state.proxy.x += 7.0;
        m_pView->RefreshOverlay();
        QApplication::processEvents();
    }
    EXPECT_EQ(m_pView->Image(), imageBefore);

    m_pView->SetForceOverlay(false);
    EXPECT_EQ(OnScreen(), screenBefore);
    EXPECT_EQ(m_pView->Image(), imageBefore);
}

// The arrow follows the cursor: moving it, repainting only what changed,
// never leaves a stale piece of an earlier arrow on the screen, and the
// cursor's inversion in the image stays exact.
TEST_F(OverlayView, CursorInversionStaysExactWithTheOverlayOn)
{
    const QImage scene = m_pView->Image().copy();
    SetForce(9000.0, -2000.0);
    m_pView->SetForceOverlay(true);
    const POINT path[] = {{100, 100}, {400, 225}, {110, 104}, {650, 115}, {560, 430}, {300, 300}};
    for (const POINT& pt : path) {
        MoveInView(pt.x, pt.y);
        SetForce(m_source.m_state.force.y, -m_source.m_state.force.x);  // turn a quarter
        m_pView->RefreshOverlay();
        QApplication::processEvents();
    }
    // What the screen shows is the image with the overlay's pixels over it,
    // and nothing else.
    const QImage screen = OnScreen();
    const QImage painted = Painted();
    EXPECT_EQ(screen, painted);

    m_pView->EraseCursor(FALSE);
    EXPECT_EQ(m_pView->Image(), scene);
    // A fresh paint of the scene gives the same image.
    m_pView->Invalidate();
    m_pView->repaint();
    EXPECT_EQ(m_pView->Image(), scene);
    m_pView->SetForceOverlay(false);
    EXPECT_EQ(OnScreen(), scene);
}

TEST_F(OverlayView, TimerRefreshesOnlyWhileTheOverlayIsOn)
{
    auto* pTimer = m_pView->findChild<QTimer*>();
    ASSERT_NE(pTimer, nullptr);
    EXPECT_FALSE(pTimer->isActive());

    MoveInView(kCursorX, kCursorY);
    m_pView->SetForceOverlay(true);
    EXPECT_TRUE(pTimer->isActive());
    EXPECT_LE(pTimer->interval(), 17);
    SetForce(5000.0, 0.0);
    // The timer, not the test, brings the new force to the screen.
    QTRY_VERIFY_WITH_TIMEOUT(m_pView->Overlay().HasArrow(), 2000);

    m_pView->SetForceOverlay(false);
    EXPECT_FALSE(pTimer->isActive());
    const int nReads = m_source.m_nReads;
    QTest::qWait(60);
    EXPECT_EQ(m_source.m_nReads, nReads);
}

// The menu command: a check item, off at start, that turns the view's
// overlay on and off; the toolbar does not carry it.
TEST_F(OverlayView, ViewMenuItemTogglesTheOverlay)
{
    CCommandActions* pCmds = m_pFrame->Commands();
    QAction* pItem = pCmds->Find(ID_VIEW_FORCE_OVERLAY);
    ASSERT_NE(pItem, nullptr);
    EXPECT_FALSE(m_pView->IsForceOverlayOn());
    EXPECT_FALSE(pItem->isChecked());
    EXPECT_TRUE(pItem->isEnabled());
    EXPECT_EQ(pItem->text(), QStringLiteral("Force &Overlay"));
    EXPECT_FALSE(pItem->statusTip().isEmpty());
    EXPECT_EQ(m_pFrame->ToolBar()->widgetForAction(pItem), nullptr);

    pCmds->Execute(ID_VIEW_FORCE_OVERLAY);
    EXPECT_TRUE(m_pView->IsForceOverlayOn());
    EXPECT_TRUE(pItem->isChecked());
    pCmds->Execute(ID_VIEW_FORCE_OVERLAY);
    EXPECT_FALSE(m_pView->IsForceOverlayOn());
    EXPECT_FALSE(pItem->isChecked());
}

TEST(ServoRate, IsTicksOverTheServosOwnTime)
{
    struct Row {
        const char* name;
        std::uint64_t ticksA, ticksB;
        long long msA, msB;
        double hz;
    };
    const Row rows[] = {
        {"steady 1 kHz", 1000, 1250, 1000, 1250, 1000.0},
        {"slow servo", 5000, 5100, 2000, 2250, 400.0},
        {"no tick in between: stopped", 7000, 7000, 3000, 3000, 0.0},
        {"ticks but no time: nonsense", 10, 20, 50, 50, 0.0},
        {"going back: another servo", 900, 100, 1000, 1200, 0.0},
    };
    for (const Row& row : rows) {
        KesServoRecord a;
        KesServoRecord b;
        a.ticks = row.ticksA;
        b.ticks = row.ticksB;
        a.time = std::chrono::milliseconds(row.msA);
        b.time = std::chrono::milliseconds(row.msB);
        EXPECT_DOUBLE_EQ(CMouseStateSource::ServoRateHz(a, b), row.hz) << row.name;
    }
}

TEST_F(OverlayView, MouseSourceReadsTheSimulatedDevice)
{
    CMouseStateSource source(m_pApp->m_pMouse.get());
    const ForceState first = source.Read();
    EXPECT_EQ(first.strDevice, QStringLiteral("sim"));
    EXPECT_LT(first.dServoRateHz, 0.0);  // one record is no rate yet
    // A second record a window later gives a rate; its size depends on the
    // machine's load, so only its presence is checked.
    QTRY_VERIFY_WITH_TIMEOUT(source.Read().dServoRateHz > 0.0, 5000);
}

// Grey level of a pixel, 0 black to 255 white.
int Grey(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); }

struct Backdrop {
    const char* name;
    QColor colour;
};

// What the overlay may be painted over: the window, the red discs, the blue
// ring, and the black of an outline.
const Backdrop kBackdrops[] = {{"white", QColor(255, 255, 255)},
                               {"red disc", QColor(200, 0, 0)},
                               {"blue ring", QColor(0, 0, 220)},
                               {"black", QColor(0, 0, 0)}};

QImage PaintedOver(const CForceOverlay& overlay, QColor backdrop, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(backdrop);
    QPainter painter(&image);
    overlay.Paint(&painter);
    return image;
}

// Across the proxy's line and across the arrow's shaft, every backdrop
// shows both a dark line and a light edge beside it.
TEST(OverlayPaint, LinesStandOutOnAnyBackground)
{
    // Tall enough that the corner note stays clear of both.
    const QSize size(400, 300);
    ForceState state;
    state.force = KesForce{kKesFullForce, 0.0};
    state.bHasProxy = true;
    state.probe = KesPoint{40.0, 80.0};
    state.proxy = KesPoint{140.0, 80.0};
    const QPoint cursor(40, 30);
    CForceOverlay overlay;
    overlay.Layout(state, &cursor, 6, QPoint(0, 0), size);
    ASSERT_TRUE(overlay.HasArrow());

    struct Section {
        const char* name;
        int x;
        int yFrom;
        int yTo;
    };
    const Section sections[] = {{"proxy line", 90, 72, 88}, {"arrow shaft", 70, 22, 38}};
    for (const Backdrop& backdrop : kBackdrops) {
        const QImage image = PaintedOver(overlay, backdrop.colour, size);
        for (const Section& section : sections) {
            SCOPED_TRACE(std::string(backdrop.name) + ", " + section.name);
            int darkest = 255;
            int lightest = 0;
            for (int y = section.yFrom; y <= section.yTo; ++y) {
                darkest = std::min(darkest, Grey(image, section.x, y));
                lightest = std::max(lightest, Grey(image, section.x, y));
            }
            EXPECT_LE(darkest, 160);
            EXPECT_GE(lightest, 230);
        }
    }
}

// In a small window the corner note may lie over any shape: it reads the
// same over every one of them.
TEST(OverlayPaint, CornerNoteLooksTheSameOverAnyBackground)
{
    const QSize size(240, 160);
    ForceState state;
    state.strDevice = QStringLiteral("sim");
    state.dServoRateHz = 1000.0;
    state.force = KesForce{2500.0, 0.0};
    CForceOverlay overlay;
    overlay.Layout(state, nullptr, 6, QPoint(0, 0), size);
    const QRect note = overlay.NoteRect();
    ASSERT_FALSE(note.isEmpty());
    const QImage reference = PaintedOver(overlay, kBackdrops[0].colour, size).copy(note);
    for (const Backdrop& backdrop : kBackdrops) {
        EXPECT_EQ(PaintedOver(overlay, backdrop.colour, size).copy(note), reference)
            << backdrop.name;
    }
}

// A servo that ticks in bursts, each half second once in its first quarter
// and 249 times in its second: a mean of 500 Hz. The figure shown stays near
// that mean instead of swinging with each burst.
TEST(ServoRate, ShownRateIsTheMeanOverHalfASecond)
{
    CMouseStateSource source(nullptr);
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    const auto ticksAt = [](int ms) {
        const int phase = ms % 500;
        const int inPeriod = phase < 250 ? 0 : 1 + (phase - 250) * 249 / 250;
        return static_cast<std::uint64_t>((ms / 500) * 250 + inPeriod);
    };
    int nMeasured = 0;
    for (int ms = 0; ms <= 4000; ms += 16) {  // the overlay's refresh
        KesServoRecord record;
        record.ticks = ticksAt(ms);
        record.time = std::chrono::milliseconds(ms);
        const double hz = source.MeasureRate(record, start + std::chrono::milliseconds(ms));
        if (hz < 0.0) {
            EXPECT_LT(ms, CMouseStateSource::kRateWindow.count()) << "no measurement yet";
            continue;
        }
        ++nMeasured;
        EXPECT_NEAR(hz, 500.0, 50.0) << "at " << ms << " ms";
    }
    EXPECT_GT(nMeasured, 0);
}

}  // namespace
