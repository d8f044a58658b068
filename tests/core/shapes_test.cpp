// Shapes: clipping, drawing through the recording context, effect arguments
// and ownership.

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/effects/kes_enclosure.h"
#include "forcelib/effects/kes_grid.h"
#include "forcelib/kes_mouse.h"
#include "shapes/box_shape.h"
#include "shapes/disc_shape.h"
#include "shapes/ring_shape.h"
#include "tests/support/percent_guard.h"
#include "tests/support/recording_dc.h"

namespace {

using Op = CRecordingDC::Op;

// One clipping expectation: the point handed to ClipPoint, whether ClipPoint should report it as
// taken, and where the point should end up.
struct ClipCase {
    POINT in;
    BOOL taken;
    POINT out;
};

std::string Show(POINT p)
{
    // Appended piece by piece: chained operator+ draws a false -Wrestrict
    // from GCC 12 at -O3.
    std::string text = "(";
    text += std::to_string(p.x);
    text += ", ";
    text += std::to_string(p.y);
    text += ")";
    return text;
}

// Clips a copy of each input so the case table stays untouched. Both the return value and the
// moved point are checked, and the failure message names the original point.
void ExpectClips(CShape& shape, const std::vector<ClipCase>& cases)
{
    for (const ClipCase& c : cases) {
        POINT p = c.in;
        EXPECT_EQ(shape.ClipPoint(&p), c.taken) << "point " << Show(c.in);
        EXPECT_EQ(p, c.out) << "point " << Show(c.in) << " became " << Show(p);
    }
}

// The blue ring of the Edges scene.
void SetUpRing(CRingShape& ring, DWORD mask)
{
    // The bounds are 84 wide and 170 tall, and the centre is their midpoint. Other tests rely on
    // this: the ring draws with insets of 19 and 40, and its effect gets a width of 84 and a
    // height of 170.
    ring.m_rcBounds = RECT{83, 230, 167, 400};
    ring.m_ptCenter = POINT{125, 315};
    ring.m_nWallWidth = 40;
    ring.m_lForce = 7500;
    ring.m_dwWallMask = mask;
}

// Mask 102 is the default here, the same mask that RingClip shows making a ring's whole inside
// solid. The force default is negative, and the force limit is 10000.
TEST(ShapeDefaults, NewDiscIsASolidRadius100WallAtFullForceAndNewBoxHasNoGrid)
{
    CDiscShape disc;
    EXPECT_EQ(disc.m_crLine, 0u);
    EXPECT_EQ(disc.m_crFill, 0u);
    EXPECT_EQ(disc.m_nLineWidth, 1);
    EXPECT_EQ(disc.m_nWallWidth, 1);
    EXPECT_EQ(disc.m_lForce, -10000);
    EXPECT_EQ(disc.m_pEffect, nullptr);
    EXPECT_EQ(disc.m_pInnerEffect, nullptr);
    EXPECT_EQ(disc.m_dwForceLimit, 10000u);
    EXPECT_EQ(disc.m_dwWallMask, 102u);
    EXPECT_EQ(disc.m_nRadius, 100);
    CBoxShape box;
    EXPECT_EQ(box.m_nGridX, 0);
    EXPECT_EQ(box.m_nGridY, 0);
}

// The base shape is a do-nothing shape. It records no drawing, takes no point, and creates no
// effect.
TEST(PlainShape, DoesNothing)
{
    CShape shape;
    CRecordingDC dc;
    shape.Draw(&dc);
    EXPECT_TRUE(dc.Calls().empty());
    ExpectClips(shape, {{{5, 5}, FALSE, {5, 5}}});
    CKesMouse mouse;
    shape.CreateEffect(&mouse);
    EXPECT_EQ(shape.m_pEffect, nullptr);
    const POINT origin{10, 70};
    // There is no effect to move, so this only has to return.
    shape.MoveEffect(&origin);
}

// ScaleForce multiplies by the current percent and truncates toward zero. For example, 7500 at 33%
// is 2475, and -1 at 50% is -0.5, which becomes 0 rather than -1.
TEST(ForceScaling, TruncatesTowardZero)
{
    struct Case {
        LONG value;
        int percent;
        LONG expected;
    };
    // INT_MAX at 100% must come back unchanged, so scaling may not overflow at the top of the
    // range.
    const Case cases[] = {
        {-10000, 33, -3300}, {-1, 50, 0},         {7500, 33, 2475},        {7500, 58, 4350},
        {-10000, 58, -5800}, {10000, 16, 1600},   {7500, 16, 1200},        {12345, 0, 0},
        {-10000, 0, 0},      {10000, 100, 10000}, {INT_MAX, 100, INT_MAX},
    };
    for (const Case& c : cases) {
        // Each case gets its own guard, which sets the percent that ScaleForce reads.
        PercentGuard guard(c.percent);
        EXPECT_EQ(ScaleForce(c.value), c.expected) << c.value << " at " << c.percent << "%";
    }
}

// Out-of-range doubles clamp to the int limits instead of being undefined casts.
TEST(TruncToInt, TowardZeroAndSafeAtTheLimits)
{
    EXPECT_EQ(TruncToInt(-5.5), -5);
    EXPECT_EQ(TruncToInt(19.76), 19);
    EXPECT_EQ(TruncToInt(1e30), INT_MAX);
    EXPECT_EQ(TruncToInt(-1e30), INT_MIN);
    // Dividing zero by one and multiplying by NaN gives NaN, which must map to 0.
    EXPECT_EQ(TruncToInt(0.0 / 1.0 * __builtin_nan("")), 0);
}

TEST(RingClip, Mask255KeepsThePointOnTheNearerSideOfTheWall)
{
    // With mask 255 only the wall band is solid. A point inside the band moves to whichever
    // ellipse edge is nearer: (125, 375) is 15 below the inner edge and 65 above the outer one, so
    // it goes inward. Points in the hole or outside the ring are left alone.
    CRingShape ring;
    SetUpRing(ring, 255);
    ExpectClips(ring, {
                          {{125, 315}, FALSE, {125, 315}},  // centre
                          {{125, 330}, FALSE, {125, 330}},  // free hole
                          {{125, 375}, TRUE, {125, 359}},   // to the inner edge
                          {{150, 315}, TRUE, {147, 315}},
                          {{103, 315}, TRUE, {103, 315}},   // on the inner edge
                          {{170, 315}, TRUE, {187, 315}},   // to the outer edge
                          {{125, 440}, TRUE, {125, 440}},   // on the outer edge
                          {{125, 441}, FALSE, {125, 441}},  // outside
                      });
}

TEST(RingClip, Mask102MakesTheWholeInsideSolid)
{
    CRingShape ring;
    // With mask 102 the hole counts as wall too, so hole points are pushed along their ray from
    // the centre out to the outer edge. The exact centre has no ray and is still not taken.
    SetUpRing(ring, 102);
    ExpectClips(ring, {
                          {{125, 330}, TRUE, {125, 440}},
                          {{150, 315}, TRUE, {187, 315}},
                          {{125, 315}, FALSE, {125, 315}},
                      });
}

TEST(RingClip, CoordinatesTruncateTowardZeroAndDegenerateBoundsTakeNothing)
{
    CRingShape wide;
    wide.m_rcBounds = RECT{0, 0, 200, 100};
    wide.m_ptCenter = POINT{100, 50};
    wide.m_nWallWidth = 11;
    wide.m_dwWallMask = 255;
    // Bounds of 200 by 100 with a wall of 11 give a vertical half-wall of 5.5. The outer top edge
    // therefore lies at -5.5, and that value truncates toward zero to -5.
    ExpectClips(wide, {{{100, 0}, TRUE, {100, -5}}});

    // Zero width means no ellipse, so nothing is taken, not even the centre.
    CRingShape flat;
    flat.m_rcBounds = RECT{10, 10, 10, 90};
    flat.m_ptCenter = POINT{10, 50};
    ExpectClips(flat, {{{10, 50}, FALSE, {10, 50}}, {{11, 20}, FALSE, {11, 20}}});
}

// Points far outside are reported as outside and left unchanged, with no overflow on the way.
TEST(RingClip, ExtremePointsAreSafe)
{
    CRingShape ring;
    SetUpRing(ring, 255);
    ExpectClips(ring, {{{INT_MIN, INT_MIN}, FALSE, {INT_MIN, INT_MIN}},
                       {{INT_MAX, INT_MAX}, FALSE, {INT_MAX, INT_MAX}},
                       {{-30000, -30000}, FALSE, {-30000, -30000}}});
}

// The longer axis is inset by the full wall width. The shorter axis is inset by the wall scaled by
// the short side over the long side and truncated: 40 × 84 / 170 = 19.76 gives 19, and 11 × 100 /
// 200 = 5.5 gives 5.
TEST(RingDraw, BandBetweenTwoEllipsesWithScaledInflation)
{
    struct Case {
        RECT bounds;
        int wall;
        int dx, dy;
    };
    // When an extent is zero, the wall goes on the other axis. If both extents are zero, it goes
    // on x.
    const Case cases[] = {
        {{83, 230, 167, 400}, 40, 19, 40},
        {{0, 0, 100, 100}, 7, 7, 7},
        {{0, 0, 200, 100}, 11, 11, 5},
        {{0, 0, 100, 200}, 11, 5, 11},
        // No extent: no ratio and no division by zero.
        {{50, 50, 50, 50}, 9, 9, 0},
        {{50, 50, 50, 80}, 9, 0, 9},
        {{50, 50, 80, 50}, 9, 9, 0},
    };
    for (const Case& c : cases) {
        CRingShape ring;
        ring.m_rcBounds = c.bounds;
        ring.m_nWallWidth = c.wall;
        ring.m_crLine = RGB(0, 0, 220);
        CRecordingDC dc;
        ring.Draw(&dc);
        // The first ellipse is the outer one, filled in the line colour. The second, inner one is
        // painted white over it, which leaves only the band showing.
        const auto ellipses = dc.CallsOf(Op::Ellipse);
        ASSERT_EQ(ellipses.size(), 2u);
        RECT outer = c.bounds;
        InflateRect(&outer, c.dx, c.dy);
        RECT inner = c.bounds;
        InflateRect(&inner, -c.dx, -c.dy);
        EXPECT_EQ(ellipses[0].rc, outer) << CRecordingDC::Describe(ellipses[0]);
        EXPECT_EQ(ellipses[1].rc, inner) << CRecordingDC::Describe(ellipses[1]);
        EXPECT_EQ(ellipses[0].pen, (CRecordingDC::PenState{PS_SOLID, 1, RGB(0, 0, 220)}));
        EXPECT_EQ(ellipses[0].brush, RGB(0, 0, 220));
        EXPECT_EQ(ellipses[1].pen, (CRecordingDC::PenState{PS_SOLID, 1, RGB(255, 255, 255)}));
        EXPECT_EQ(ellipses[1].brush, RGB(255, 255, 255));
        // Drawing must leave the DC with its default objects selected again.
        EXPECT_TRUE(dc.HasDefaultObjects());
    }
}

TEST(RingDraw, EdgesRingPaintsItsBandAsAnOuterEllipseWithAnInnerOneOverIt)
{
    CRingShape ring;
    SetUpRing(ring, 255);
    CRecordingDC dc;
    ring.Draw(&dc);
    const auto ellipses = dc.CallsOf(Op::Ellipse);
    ASSERT_EQ(ellipses.size(), 2u);
    // These are the Edges bounds inflated by (19, 40) and then deflated by the same amounts.
    EXPECT_EQ(ellipses[0].rc, (RECT{64, 190, 186, 440}));
    EXPECT_EQ(ellipses[1].rc, (RECT{102, 270, 148, 360}));
}

TEST(RingEffect, CreateAndMovePassTheScaledValues)
{
    // At 33%, the ring force of 7500 scales to 2475 and the default force limit of 10000 scales to
    // 3300.
    PercentGuard guard(33);
    CKesMouse mouse;
    ASSERT_NE(mouse.Initialize(nullptr, nullptr, 4, TRUE), 0);
    CRingShape ring;
    SetUpRing(ring, 255);
    CKesGrid inner;
    // The ellipse effect receives this inner effect as Inside(). The pointer is cleared right
    // after CreateEffect because a destroyed shape deletes its inner effect (see ShapeOwnership),
    // and this grid lives on the stack.
    ring.m_pInnerEffect = &inner;
    ring.CreateEffect(&mouse);
    ring.m_pInnerEffect = nullptr;  // owned by this test
    ASSERT_NE(ring.m_pEffect, nullptr);
    const auto& p = static_cast<CKesEllipse*>(ring.m_pEffect)->GetParams();
    // Width and height come straight from the bounds, 167 - 83 and 400 - 230, and are not scaled.
    EXPECT_EQ(p.dwWidth, 84u);
    EXPECT_EQ(p.dwHeight, 170u);
    EXPECT_EQ(p.lStiffness, 2475);
    EXPECT_EQ(p.dwWallWidth, 40u);
    EXPECT_EQ(p.dwSaturation, 3300u);
    EXPECT_EQ(p.dwWallMask, 255u);
    EXPECT_EQ(p.dwFlags, 0u);
    EXPECT_EQ(p.ptCenter, (POINT{125, 315}));
    EXPECT_EQ(ring.m_pEffect->Inside(), &inner);
    EXPECT_EQ(p.lRotation, 0);
    EXPECT_EQ(p.dwDuration, 0u);

    const POINT origin{10, 70};
    ring.MoveEffect(&origin);
    // The params reference stays live, so the move shows through it. The origin (10, 70) is added
    // to the centre (125, 315), giving (135, 385), and the size is unchanged.
    EXPECT_EQ(p.ptCenter, (POINT{135, 385}));
    EXPECT_EQ(p.dwWidth, 84u);
}

// UpdateBounds turns the centre and radius into square bounds: 350 ± 100 by 175 ± 100.
void SetUpDisc(CDiscShape& disc)
{
    disc.m_ptCenter = POINT{350, 175};
    disc.m_nRadius = 100;
    disc.UpdateBounds();
}

TEST(Disc, UpdateBoundsSquaresTheRadius)
{
    CDiscShape disc;
    SetUpDisc(disc);
    EXPECT_EQ(disc.m_rcBounds, (RECT{250, 75, 450, 275}));
}

// Every point inside the disc is pushed along its ray from the centre to the rim. For example,
// (330, 160) is offset by (-20, -15), a length of 25; scaling that offset by 4 reaches (270, 115).
// (420, 246) lies inside because 70² + 71² = 9941 ≤ 10000, and it comes back unchanged after
// truncation. (421, 246) gives 10082 and is outside.
TEST(DiscClip, PushesOutToTheRimWhateverTheMask)
{
    const std::vector<ClipCase> cases = {
        {{350, 175}, TRUE, {350, 275}},  // the centre goes straight down
        {{450, 175}, TRUE, {450, 175}},  // on the rim
        {{451, 175}, FALSE, {451, 175}}, {{351, 175}, TRUE, {450, 175}},
        {{400, 225}, TRUE, {420, 245}},  {{349, 174}, TRUE, {279, 104}},
        {{330, 160}, TRUE, {270, 115}},  {{350, 275}, TRUE, {350, 275}},
        {{350, 276}, FALSE, {350, 276}}, {{420, 246}, TRUE, {420, 246}},
        {{421, 246}, FALSE, {421, 246}}, {{INT_MIN, INT_MAX}, FALSE, {INT_MIN, INT_MAX}},
    };
    // The mask does not change how a disc clips, so the same table must pass under both masks.
    for (DWORD mask : {102u, 255u}) {
        CDiscShape disc;
        SetUpDisc(disc);
        disc.m_dwWallMask = mask;
        ExpectClips(disc, cases);
    }
}

// A zero radius still takes the centre itself, which has nowhere to move.
TEST(DiscClip, ZeroRadiusTakesOnlyTheCentre)
{
    CDiscShape disc;
    disc.m_ptCenter = POINT{10, 10};
    disc.m_nRadius = 0;
    disc.UpdateBounds();
    ExpectClips(disc, {{{10, 10}, TRUE, {10, 10}}, {{11, 10}, FALSE, {11, 10}}});
}

// A disc draws exactly one call, using its own line width, line colour and fill.
TEST(DiscDraw, FilledEllipseWithItsOwnPenAndBrush)
{
    CDiscShape disc;
    SetUpDisc(disc);
    disc.m_crLine = RGB(1, 2, 3);
    disc.m_crFill = RGB(200, 0, 0);
    disc.m_nLineWidth = 2;
    CRecordingDC dc;
    disc.Draw(&dc);
    ASSERT_EQ(dc.Calls().size(), 1u);
    const auto& call = dc.Calls()[0];
    EXPECT_EQ(call.op, Op::Ellipse);
    EXPECT_EQ(call.rc, (RECT{250, 75, 450, 275}));
    EXPECT_EQ(call.pen, (CRecordingDC::PenState{PS_SOLID, 2, RGB(1, 2, 3)}));
    EXPECT_EQ(call.brush, RGB(200, 0, 0));
    EXPECT_TRUE(dc.HasDefaultObjects());
}

TEST(DiscEffect, UsesTheRingsEllipseSizedByTheBounds)
{
    // At 58%, the default force of -10000 becomes -5800 and the force limit becomes 5800. The
    // remaining arguments are the unscaled defaults and the 200 by 200 bounds.
    PercentGuard guard(58);
    CKesMouse mouse;
    mouse.Initialize(nullptr, nullptr, 4, TRUE);
    CDiscShape disc;
    SetUpDisc(disc);
    disc.CreateEffect(&mouse);
    const auto& p = static_cast<CKesEllipse*>(disc.m_pEffect)->GetParams();
    EXPECT_EQ(p.dwWidth, 200u);
    EXPECT_EQ(p.dwHeight, 200u);
    EXPECT_EQ(p.lStiffness, -5800);
    EXPECT_EQ(p.dwWallWidth, 1u);
    EXPECT_EQ(p.dwSaturation, 5800u);
    EXPECT_EQ(p.dwWallMask, 102u);
    EXPECT_EQ(p.ptCenter, (POINT{350, 175}));
    EXPECT_EQ(disc.m_pEffect->Inside(), nullptr);
}

void SetUpBox(CBoxShape& box, RECT rc, int gx, int gy)
{
    box.m_rcBounds = rc;
    box.m_nGridX = gx;
    box.m_nGridY = gy;
}

// The box is half-open: its left and top edges are inside, while x = 700 and y = 500 are not. A
// taken point moves to its nearest edge. (550, 449) is 49 from the top and 51 from the bottom, so
// it goes up, while the 50/50 tie at y = 450 goes to the bottom. When the horizontal and vertical
// distances are equal, y moves.
TEST(BoxClip, GoesToTheNearestEdge)
{
    CBoxShape box;
    SetUpBox(box, RECT{400, 400, 700, 500}, 0, 0);
    ExpectClips(box, {
                         {{410, 450}, TRUE, {400, 450}},
                         {{690, 450}, TRUE, {700, 450}},
                         {{550, 410}, TRUE, {550, 400}},
                         {{550, 449}, TRUE, {550, 400}},
                         {{550, 450}, TRUE, {550, 500}},  // tie goes to the bottom
                         {{420, 420}, TRUE, {420, 400}},  // h = v moves y
                         {{699, 499}, TRUE, {699, 500}},
                         {{400, 400}, TRUE, {400, 400}},
                         {{700, 450}, FALSE, {700, 450}},
                         {{450, 500}, FALSE, {450, 500}},
                         {{399, 450}, FALSE, {399, 450}},
                         {{INT_MIN, INT_MIN}, FALSE, {INT_MIN, INT_MIN}},
                     });
}

struct Line {
    POINT from;
    POINT to;
};

// Gathers the LineTo calls in drawing order as start and end pairs.
std::vector<Line> LinesDrawn(const CRecordingDC& dc)
{
    std::vector<Line> lines;
    for (const auto& call : dc.Calls()) {
        if (call.op == Op::LineTo) {
            lines.push_back({call.from, call.pt});
        }
    }
    return lines;
}

// Spacing 8 across a 152-pixel side puts lines at 333 through 469, which is 18 per direction. The
// next line would fall at 477, the far edge, so it is not drawn. Vertical lines end at bottom - 1
// and horizontal lines at right - 1.
TEST(BoxDraw, GridLinesStartOneSpacingInAndStopShortOfTheFarEdge)
{
    CBoxShape box;
    SetUpBox(box, RECT{325, 350, 477, 502}, 8, 8);
    box.m_crLine = RGB(255, 0, 0);
    box.m_crFill = RGB(255, 255, 255);
    CRecordingDC dc;
    box.Draw(&dc);

    ASSERT_FALSE(dc.Calls().empty());
    EXPECT_EQ(dc.Calls()[0].op, Op::Rectangle);
    EXPECT_EQ(dc.Calls()[0].rc, (RECT{325, 350, 477, 502}));

    std::vector<Line> expected;
    for (int x = 333; x <= 469; x += 8) {
        expected.push_back({{x, 350}, {x, 501}});
    }
    for (int y = 358; y <= 494; y += 8) {
        expected.push_back({{325, y}, {476, y}});
    }
    ASSERT_EQ(expected.size(), 36u);
    const auto lines = LinesDrawn(dc);
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].from, expected[i].from) << i;
        EXPECT_EQ(lines[i].to, expected[i].to) << i;
    }
    // Every call, including the frame rectangle, uses the line pen and the fill brush.
    for (const auto& call : dc.Calls()) {
        EXPECT_EQ(call.pen, (CRecordingDC::PenState{PS_SOLID, 1, RGB(255, 0, 0)}));
        EXPECT_EQ(call.brush, RGB(255, 255, 255));
    }
    EXPECT_TRUE(dc.HasDefaultObjects());
}

TEST(BoxDraw, LineCountsForSpacings)
{
    struct Case {
        RECT rc;
        int gx, gy;
        std::size_t vertical, horizontal;
    };
    // A width of 200 at spacing 25 gives lines at x = 600 through 750, so 7 lines. A height of 204
    // at spacing 12 gives lines at y = 62 through 242, so 16 lines. A spacing that is zero,
    // negative, or at least the side length draws no lines in that direction.
    const Case cases[] = {
        {{575, 325, 775, 525}, 25, 0, 7, 0}, {{425, 50, 725, 254}, 0, 12, 0, 16},
        {{0, 0, 100, 50}, 100, 50, 0, 0},  // spacing as large as the side
        {{0, 0, 100, 50}, 150, 70, 0, 0},  // larger
        {{0, 0, 100, 50}, -5, -5, 0, 0},   // never loops forever
    };
    for (const Case& c : cases) {
        CBoxShape box;
        SetUpBox(box, c.rc, c.gx, c.gy);
        CRecordingDC dc;
        box.Draw(&dc);
        std::size_t vertical = 0;
        std::size_t horizontal = 0;
        for (const Line& line : LinesDrawn(dc)) {
            (line.from.x == line.to.x ? vertical : horizontal) += 1;
        }
        EXPECT_EQ(vertical, c.vertical) << c.gx;
        EXPECT_EQ(horizontal, c.horizontal) << c.gy;
    }
}

// Inputs are the percent and the grid spacings. Expected outputs are whether a grid inner effect
// appears, its row and column spacings, its column and row stiffness, and the enclosure's
// stiffness and saturation.
struct BoxEffectCase {
    int percent;
    int gx, gy;
    bool grid;
    DWORD gridArgs[2];
    LONG fx, fy;
    LONG force;
    DWORD base;
};

// gtest calls this to name a parameter in failure messages.
void PrintTo(const BoxEffectCase& c, std::ostream* os)
{
    *os << c.percent << "% grid " << c.gx << "x" << c.gy;
}

class BoxEffect : public ::testing::TestWithParam<BoxEffectCase> {};

TEST_P(BoxEffect, GridAndEnclosureArguments)
{
    const BoxEffectCase& c = GetParam();
    PercentGuard guard(c.percent);
    CKesMouse mouse;
    mouse.Initialize(nullptr, nullptr, 4, TRUE);
    CBoxShape box;
    SetUpBox(box, RECT{400, 400, 700, 500}, c.gx, c.gy);
    box.CreateEffect(&mouse);

    // When only one spacing is set, the table expects both grid spacings to take that value. The
    // stiffness for an unset axis stays 0.
    if (c.grid) {
        ASSERT_NE(box.m_pInnerEffect, nullptr);
        const auto& g = static_cast<CKesGrid*>(box.m_pInnerEffect)->GetParams();
        EXPECT_EQ(g.dwRowSpacing, c.gridArgs[0]);
        EXPECT_EQ(g.dwColumnSpacing, c.gridArgs[1]);
        EXPECT_EQ(g.lColumnStiffness, c.fx);
        EXPECT_EQ(g.lRowStiffness, c.fy);
        EXPECT_EQ(g.dwRowOffset, 0u);
        EXPECT_EQ(g.dwColumnOffset, 0u);
        EXPECT_EQ(g.dwColumnSaturation, static_cast<DWORD>(c.fx));
        EXPECT_EQ(g.dwRowSaturation, static_cast<DWORD>(c.fy));
        EXPECT_EQ(g.dwDuration, 0u);
    } else {
        EXPECT_EQ(box.m_pInnerEffect, nullptr);
    }
    ASSERT_NE(box.m_pEffect, nullptr);
    const auto& e = static_cast<CKesEnclosure*>(box.m_pEffect)->GetParams();
    EXPECT_EQ(e.rc, (RECT{400, 400, 700, 500}));
    // The enclosure's stiffness is the scaled -10000 and its saturation the scaled 10000, so both
    // are 0 at 0%.
    EXPECT_EQ(e.lTopBottomStiffness, c.force);
    EXPECT_EQ(e.lLeftRightStiffness, c.force);
    EXPECT_EQ(e.dwTopBottomWallWidth, 50u);
    EXPECT_EQ(e.dwLeftRightWallWidth, 50u);
    EXPECT_EQ(e.dwTopBottomSaturation, c.base);
    EXPECT_EQ(e.dwLeftRightSaturation, c.base);
    EXPECT_EQ(e.dwWallMask, 102u);
    EXPECT_EQ(e.dwFlags, 0u);
    EXPECT_EQ(box.m_pEffect->Inside(), box.m_pInnerEffect);
    EXPECT_EQ(e.lRotation, 0);
    EXPECT_EQ(e.dwDuration, 0u);
}

// Across the rows, column stiffness is half the scaled force and row stiffness is two thirds of
// it, truncated. At 16% the scaled force is 1600, giving 800 and 1066.
INSTANTIATE_TEST_SUITE_P(
    Strengths, BoxEffect,
    ::testing::Values(BoxEffectCase{100, 25, 0, true, {25, 25}, 5000, 0, -10000, 10000},
                      BoxEffectCase{33, 0, 12, true, {12, 12}, 0, 2200, -3300, 3300},
                      BoxEffectCase{16, 8, 8, true, {8, 8}, 800, 1066, -1600, 1600},
                      BoxEffectCase{58, 8, 8, true, {8, 8}, 2900, 3866, -5800, 5800},
                      BoxEffectCase{100, 8, 8, true, {8, 8}, 5000, 6666, -10000, 10000},
                      BoxEffectCase{0, 8, 8, true, {8, 8}, 0, 0, 0, 0},
                      BoxEffectCase{100, 0, 0, false, {0, 0}, 0, 0, -10000, 10000}),
    [](const auto& paramInfo) {
        // This produces names such as percent100_grid25x0, which keeps each row's test name
        // unique.
        const BoxEffectCase& c = paramInfo.param;
        return "percent" + std::to_string(c.percent) + "_grid" + std::to_string(c.gx) + "x" +
               std::to_string(c.gy);
    });

// A preset inner effect is kept and becomes the enclosure's Inside(), so no grid is made even
// though spacings are set.
TEST(BoxEffectInner, AGivenInnerEffectIsKeptAndNoGridIsMade)
{
    CKesMouse mouse;
    mouse.Initialize(nullptr, nullptr, 4, TRUE);
    CBoxShape box;
    SetUpBox(box, RECT{0, 0, 10, 10}, 8, 8);
    // This grid is not deleted here. It is left to the box, which is destroyed at the end of the
    // test.
    auto* pGiven = new CKesGrid;
    box.m_pInnerEffect = pGiven;
    box.CreateEffect(&mouse);
    EXPECT_EQ(box.m_pInnerEffect, pGiven);
    EXPECT_EQ(box.m_pEffect->Inside(), pGiven);
}

TEST(BoxEffectMove, ChangeRectWithTheOffsetCopy)
{
    CKesMouse mouse;
    mouse.Initialize(nullptr, nullptr, 4, TRUE);
    CBoxShape box;
    SetUpBox(box, RECT{400, 400, 700, 500}, 0, 0);
    const POINT origin{10, 70};
    // The enclosure rect is offset by the origin to {410, 470, 710, 570}, while the shape's own
    // bounds stay where they were.
    box.MoveEffect(&origin);  // no effect yet: nothing happens
    box.CreateEffect(&mouse);
    box.MoveEffect(&origin);
    EXPECT_EQ(static_cast<CKesEnclosure*>(box.m_pEffect)->GetParams().rc,
              (RECT{410, 470, 710, 570}));
    EXPECT_EQ(box.m_rcBounds, (RECT{400, 400, 700, 500}));
}

// Effects that log their destruction, to see the order a shape deletes in.
std::vector<std::string>* g_pDeletions = nullptr;

// These destructors write through g_pDeletions, so the classes may only be destroyed while it
// points at a live log.
class LoggedEllipse : public CKesEllipse {
public:
    ~LoggedEllipse() override { g_pDeletions->push_back("main"); }
};
class LoggedGrid : public CKesGrid {
public:
    ~LoggedGrid() override { g_pDeletions->push_back("inner"); }
};

// Deleting through a CShape pointer must run the derived destructor. The main effect goes first,
// then the inner one.
TEST(ShapeOwnership, MainEffectIsDeletedBeforeTheInnerOne)
{
    std::vector<std::string> log;
    g_pDeletions = &log;
    CKesMouse mouse;
    mouse.Initialize(nullptr, nullptr, 4, TRUE);
    {
        auto* pDisc = new CDiscShape;
        pDisc->m_pInnerEffect = new LoggedGrid;
        pDisc->m_pEffect = new LoggedEllipse;
        CShape* pShape = pDisc;
        delete pShape;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"main", "inner"}));
    log.clear();
    {
        CShape* pShape = new CBoxShape;  // no effects: only the shape goes
        delete pShape;
    }
    EXPECT_TRUE(log.empty());
    g_pDeletions = nullptr;
}

}  // namespace
