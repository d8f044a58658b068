// The Qt drawing context must keep the classic pixel geometry: shapes and
// the effects felt under the mouse are placed by the same coordinates, so a
// pixel too far is a visible misfit.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <climits>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/qt/elliptic_region.h"
#include "platform/qt/qpainter_dc.h"
#include "tests/platform_qt/pixel_helpers.h"

namespace {

// Mid grey matches neither test colour, so every pixel the pen or the brush touches counts as
// changed.
constexpr QRgb kBackground = qRgb(0x80, 0x80, 0x80);
// Channels differ so that a red/blue swap of COLORREF shows.
constexpr COLORREF kPenColor = RGB(10, 20, 200);
// The brush's channels also differ from each other and from the pen's, so outline and fill can be
// told apart pixel by pixel.
constexpr COLORREF kBrushColor = RGB(250, 128, 1);
// These are the exact values the pen and brush leave in the Format_RGB32 test image, so tests
// compare pixels against them directly.
const QRgb kPen = pixels::FromColorRef(kPenColor);
const QRgb kBrush = pixels::FromColorRef(kBrushColor);

// An image and a drawing context on it with the test pen and brush selected.
class PainterDCTest : public ::testing::Test {
protected:
    // PaintWith is the one way the tests draw: it opens a context on m_img, selects a pen of the
    // given width and the brush, runs draw, then puts the old objects back.
    template <typename Draw>
    void PaintWith(int penWidth, Draw draw)
    {
        CQPainterDC dc(&m_img);
        // An ASSERT here only leaves PaintWith, not the calling test; the test then goes on with
        // an unpainted image, and its own pixel checks fail.
        ASSERT_TRUE(dc.IsActive());
        CPen pen(PS_SOLID, penWidth, kPenColor);
        CBrush brush(kBrushColor);
        CPen* oldPen = dc.SelectObject(&pen);
        CBrush* oldBrush = dc.SelectObject(&brush);
        draw(dc);
        // dc is declared before pen and brush, so it is destroyed after them; restoring the old
        // objects first keeps the context from holding the locals while they are destroyed.
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
    }
    QRgb At(int x, int y) const { return m_img.pixel(x, y); }

    // 520 by 520 leaves room for the 400..500 boxes and lets the 515..530 case run past the right
    // and bottom edges.
    QImage m_img = pixels::Filled(520, 520, kBackground);
};

// ---------------------------------------------------------------- Rectangle

struct RectCase {
    RECT rc;
    int penWidth;
    friend std::ostream& operator<<(std::ostream& os, const RectCase& c)
    {
        return os << "(" << c.rc.left << "," << c.rc.top << "," << c.rc.right << "," << c.rc.bottom
                  << ") pen " << c.penWidth;
    }
};

class RectangleTest : public PainterDCTest, public ::testing::WithParamInterface<RectCase> {};

// The model checked here has right and bottom edges exclusive, and the frame is every pixel within
// w of an inside edge. For {10,20,30,25} with pen 2, row 21 has edge 1 < 2 and is pen, while row
// 22 has edge 2 and is brush: one brush row.
TEST_P(RectangleTest, PaintsFrameInsideBoxAndNothingOutside)
{
    const RectCase c = GetParam();
    PaintWith(c.penWidth,
              [&](CDC& dc) { dc.Rectangle(c.rc.left, c.rc.top, c.rc.right, c.rc.bottom); });

    // Edges are sorted first, so the swapped case must give the same picture as the normal one.
    const int l = std::min(c.rc.left, c.rc.right);
    const int r = std::max(c.rc.left, c.rc.right);
    const int t = std::min(c.rc.top, c.rc.bottom);
    const int b = std::max(c.rc.top, c.rc.bottom);
    // A pen of width 0 is expected to draw like width 1.
    const int w = std::max(1, c.penWidth);
    for (int y = 0; y < m_img.height(); ++y) {
        for (int x = 0; x < m_img.width(); ++x) {
            QRgb expected = kBackground;
            if (x >= l && x < r && y >= t && y < b) {
                // The distance to the nearest inside edge. In the 3 by 3 box {5,5,8,8} with pen 2,
                // the centre is at distance 1, so the whole box is frame.
                const int edge = std::min({x - l, r - 1 - x, y - t, b - 1 - y});
                expected = edge < w ? kPen : kBrush;
            }
            // ASSERT stops at the first wrong pixel instead of reporting up to 270400 of them.
            ASSERT_EQ(At(x, y), expected) << "at (" << x << ", " << y << ")";
        }
    }
}

// In the {515,515,530,530} case only 515..519 lies in the image; the far edges are beyond it, so
// only the top row and left column there are pen. {50,50,50,60} has l == r, so nothing is inside.
INSTANTIATE_TEST_SUITE_P(
    Boxes, RectangleTest,
    ::testing::Values(RectCase{{10, 20, 30, 25}, 1},  // thin
                      RectCase{{10, 20, 30, 25}, 2},  // frame leaves one row inside
                      RectCase{{400, 400, 500, 500}, 1}, RectCase{{400, 400, 500, 500}, 2},
                      RectCase{{5, 5, 6, 6}, 1},          // one pixel
                      RectCase{{5, 5, 8, 8}, 2},          // frame covers everything
                      RectCase{{30, 25, 10, 20}, 1},      // edges swapped
                      RectCase{{50, 50, 60, 60}, 0},      // zero width pen draws one pixel
                      RectCase{{515, 515, 530, 530}, 1},  // runs off the image
                      RectCase{{50, 50, 50, 60}, 1}));    // empty: nothing

// ------------------------------------------------------------------ Ellipse

struct EllipseCase {
    RECT rc;
    int penWidth;
    friend std::ostream& operator<<(std::ostream& os, const EllipseCase& c)
    {
        return os << "(" << c.rc.left << "," << c.rc.top << "," << c.rc.right << "," << c.rc.bottom
                  << ") pen " << c.penWidth;
    }
};

class EllipseTest : public PainterDCTest, public ::testing::WithParamInterface<EllipseCase> {};

TEST_P(EllipseTest, CoversItsBoxExactlyAndSymmetrically)
{
    const EllipseCase c = GetParam();
    const RECT rc = c.rc;
    PaintWith(c.penWidth, [&](CDC& dc) { dc.Ellipse(&rc); });

    // The painted bounds must equal the box with an exclusive right and bottom: the ellipse
    // touches all four sides and nothing leaks past them.
    EXPECT_EQ(pixels::BoundsOfChanged(m_img, kBackground),
              QRect(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1)));
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
            const QRgb p = At(x, y);
            // The mirror of x is left + right - 1 - x; in the box 10..22, x = 10 pairs with 21.
            ASSERT_EQ(p, At(rc.left + rc.right - 1 - x, y)) << "left-right at " << x << "," << y;
            ASSERT_EQ(p, At(x, rc.top + rc.bottom - 1 - y)) << "top-bottom at " << x << "," << y;
        }
    }
}

TEST_P(EllipseTest, EachRowIsOneRunWithTheOutlineAroundTheFill)
{
    const EllipseCase c = GetParam();
    const RECT rc = c.rc;
    PaintWith(c.penWidth, [&](CDC& dc) { dc.Ellipse(&rc); });

    // The scan reads the row left to right in stages, and each stage stops at the first pixel of
    // another colour.
    for (int y = rc.top; y < rc.bottom; ++y) {
        // background* pen+ brush* pen* background*: the brush never reaches
        // the edge of the row.
        int x = rc.left;
        while (x < rc.right && At(x, y) == kBackground) {
            ++x;
        }
        // Because the bounds check already covers the box, every row inside it must hold at least
        // one painted pixel.
        ASSERT_LT(x, rc.right) << "empty row " << y;
        ASSERT_EQ(At(x, y), kPen) << "row " << y << " starts with the fill";
        while (x < rc.right && At(x, y) == kPen) {
            ++x;
        }
        const int fillStart = x;
        while (x < rc.right && At(x, y) == kBrush) {
            ++x;
        }
        // A row with no fill, as at the top and bottom of the ellipse, may be a single pen run. A
        // fill, once started, must be closed by pen.
        if (x > fillStart) {
            ASSERT_LT(x, rc.right) << "row " << y << " ends with the fill";
            ASSERT_EQ(At(x, y), kPen) << "row " << y << " ends with the fill";
        }
        while (x < rc.right && At(x, y) == kPen) {
            ++x;
        }
        while (x < rc.right && At(x, y) == kBackground) {
            ++x;
        }
        // Reaching right proves one run. A second run, or a stray colour, stops the scan early.
        ASSERT_EQ(x, rc.right) << "row " << y << " is not one run";
    }
}

TEST_P(EllipseTest, OutlineIsClosedAndAsWideAsThePen)
{
    const EllipseCase c = GetParam();
    const RECT rc = c.rc;
    // Width 0 is checked as 1, as in the rectangle test.
    const int w = std::max(1, c.penWidth);
    PaintWith(c.penWidth, [&](CDC& dc) { dc.Ellipse(&rc); });

    // No fill pixel lies within the pen's width of the outside: the outline
    // has no gap, not even on the steep sides of a narrow ellipse.
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
            if (At(x, y) != kBrush) {
                continue;
            }
            // Checks the disc of radius w around each fill pixel. Any background pixel inside it
            // means the outline is thinner than the pen, or has a gap.
            for (int j = -w; j <= w; ++j) {
                for (int i = -w; i <= w; ++i) {
                    if (i * i + j * j <= w * w) {
                        ASSERT_NE(At(x + i, y + j), kBackground)
                            << "fill at (" << x << ", " << y << ") next to the outside";
                    }
                }
            }
        }
    }
    // Across the middle row the outline is exactly w pixels, and there is a
    // fill whenever the box is wider and higher than two pen widths.
    const int mid = (rc.top + rc.bottom) / 2;
    // When the pen is wider than the box, as with pen 40 on the 30-wide box, only the box's own
    // pixels are checked.
    for (int i = 0; i < w && rc.left + i < rc.right; ++i) {
        EXPECT_EQ(At(rc.left + i, mid), kPen) << "pixel " << i << " of the middle row";
    }
    // For {5,5,30,18} with pen 2, 25 > 4 and 13 > 4, so the fill starts at x = 7 on row 11. For
    // {40,40,42,42}, 2 is not greater than 2, so no brush pixel may appear anywhere.
    if (rc.right - rc.left > 2 * w && rc.bottom - rc.top > 2 * w) {
        EXPECT_EQ(At(rc.left + w, mid), kBrush);
        EXPECT_EQ(At((rc.left + rc.right) / 2, mid), kBrush);
    } else {
        EXPECT_EQ(pixels::CountOf(m_img, kBrush), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, EllipseTest,
    ::testing::Values(EllipseCase{{10, 10, 22, 22}, 1},      // the drawn cursor's size
                      EllipseCase{{64, 190, 186, 440}, 1},   // a ring's outer ellipse
                      EllipseCase{{102, 270, 148, 360}, 1},  // and its inner one
                      EllipseCase{{250, 75, 450, 275}, 1},   // a disc
                      EllipseCase{{250, 75, 450, 275}, 3},
                      EllipseCase{{5, 5, 30, 18}, 2},    // odd width, odd height
                      EllipseCase{{40, 40, 41, 41}, 1},  // one pixel
                      EllipseCase{{40, 40, 42, 42}, 1},
                      EllipseCase{{60, 10, 62, 110}, 1},      // very narrow
                      EllipseCase{{10, 120, 200, 122}, 1},    // very flat
                      EllipseCase{{300, 300, 320, 500}, 1},   // steep sides
                      EllipseCase{{300, 10, 330, 40}, 40}));  // pen wider than the box

// The picture for the swapped corners is copied aside, the image is cleared, and then the
// normalised call must reproduce it pixel for pixel.
TEST_F(PainterDCTest, EllipseWithSwappedEdgesIsTheNormalisedOne)
{
    PaintWith(1, [](CDC& dc) { dc.Ellipse(186, 440, 64, 190); });
    // QImage is implicitly shared, so the fill on the next line detaches m_img and leaves this
    // copy intact.
    QImage swapped = m_img;
    m_img.fill(kBackground);
    PaintWith(1, [](CDC& dc) { dc.Ellipse(64, 190, 186, 440); });
    EXPECT_EQ(swapped, m_img);
}

// ------------------------------------------------------------------- LineTo

struct LineCase {
    const char* name;
    POINT from;
    POINT to;
    int penWidth;
    // An empty QRect means no pixel may change.
    QRect painted;  // exactly these pixels
    friend std::ostream& operator<<(std::ostream& os, const LineCase& c) { return os << c.name; }
};

class LineToTest : public PainterDCTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineToTest, PaintsUpToButNotIncludingTheEndPoint)
{
    const LineCase c = GetParam();
    PaintWith(c.penWidth, [&](CDC& dc) {
        dc.MoveTo(c.from.x, c.from.y);
        dc.LineTo(c.to.x, c.to.y);
        // The current position moves to the end point even though that pixel is not painted.
        EXPECT_TRUE(dc.GetCurrentPosition() == c.to);
    });
    for (int y = 0; y < m_img.height(); ++y) {
        for (int x = 0; x < m_img.width(); ++x) {
            ASSERT_EQ(At(x, y), c.painted.contains(x, y) ? kPen : kBackground)
                << "at (" << x << ", " << y << ")";
        }
    }
}

// The start pixel is always painted and the end never is, in either direction: "up" from 501
// paints 351..501. With pen 2 a vertical line gains the column to its left (99), and pen 3 spans
// rows 99..101 about the line. The int extremes are clipped to one full image row.
INSTANTIATE_TEST_SUITE_P(
    AxisAligned, LineToTest,
    ::testing::Values(
        LineCase{"down", {333, 350}, {333, 501}, 1, QRect(QPoint(333, 350), QPoint(333, 500))},
        LineCase{"up", {333, 501}, {333, 350}, 1, QRect(QPoint(333, 351), QPoint(333, 501))},
        LineCase{"right", {325, 358}, {476, 358}, 1, QRect(QPoint(325, 358), QPoint(475, 358))},
        LineCase{"left", {476, 358}, {325, 358}, 1, QRect(QPoint(326, 358), QPoint(476, 358))},
        LineCase{"one pixel", {7, 7}, {8, 7}, 1, QRect(7, 7, 1, 1)},
        LineCase{"zero length", {7, 7}, {7, 7}, 1, QRect()},
        LineCase{"down, pen 2", {100, 20}, {100, 60}, 2, QRect(QPoint(99, 20), QPoint(100, 59))},
        LineCase{"up, pen 2", {100, 60}, {100, 20}, 2, QRect(QPoint(99, 21), QPoint(100, 60))},
        LineCase{"right, pen 3", {20, 100}, {60, 100}, 3, QRect(QPoint(20, 99), QPoint(59, 101))},
        LineCase{"off the image", {-1000, 5}, {2000, 5}, 1, QRect(0, 5, 520, 1)},
        LineCase{"across all of int", {INT_MIN, 9}, {INT_MAX, 9}, 1, QRect(0, 9, 520, 1)},
        LineCase{"wholly outside", {-50, -5}, {600, -5}, 1, QRect()}));

// A line of n major-axis steps paints exactly n pixels because its end is left out. For {10,10} to
// {20,13}, columns 10..19 each hold one pen pixel.
TEST_F(PainterDCTest, DiagonalLinesStopBeforeTheEndPointAndStayConnected)
{
    struct Case {
        POINT from;
        POINT to;
    };
    const Case cases[] = {
        {{10, 10}, {15, 15}},  // 45 degrees
        {{10, 10}, {20, 13}},  // shallow
        {{50, 50}, {47, 40}},  // steep, towards the origin
        {{300, 10}, {200, 90}},
    };
    for (const Case& c : cases) {
        m_img.fill(kBackground);
        PaintWith(1, [&](CDC& dc) {
            dc.MoveTo(c.from.x, c.from.y);
            dc.LineTo(c.to.x, c.to.y);
        });
        SCOPED_TRACE(::testing::Message() << "to (" << c.to.x << ", " << c.to.y << ")");
        EXPECT_EQ(At(c.from.x, c.from.y), kPen);
        EXPECT_EQ(At(c.to.x, c.to.y), kBackground);
        // One pixel on each step of the main axis, each next to the one
        // before, and none past the end.
        const bool xMajor = std::abs(c.to.x - c.from.x) >= std::abs(c.to.y - c.from.y);
        const int steps = xMajor ? std::abs(c.to.x - c.from.x) : std::abs(c.to.y - c.from.y);
        const int dir = (xMajor ? c.to.x - c.from.x : c.to.y - c.from.y) > 0 ? 1 : -1;
        EXPECT_EQ(pixels::CountOf(m_img, kPen), steps);
        int lastMinor = xMajor ? c.from.y : c.from.x;
        for (int i = 0; i < steps; ++i) {
            const int major = (xMajor ? c.from.x : c.from.y) + dir * i;
            std::vector<int> minors;
            // The image is square, so its width also bounds a column when y is the minor axis.
            for (int m = 0; m < m_img.width(); ++m) {
                if ((xMajor ? At(major, m) : At(m, major)) == kPen) {
                    minors.push_back(m);
                }
            }
            ASSERT_EQ(minors.size(), 1u) << "step " << i;
            // Each pixel's minor coordinate moves by at most one from the step before, so the line
            // has no breaks.
            EXPECT_LE(std::abs(minors[0] - lastMinor), 1) << "step " << i;
            lastMinor = minors[0];
        }
    }
}

// Exactly one pen pixel per column, all on x == y, proves the far ends neither wrap nor shift the
// line.
TEST_F(PainterDCTest, HugeDiagonalLinePassesThroughTheImage)
{
    PaintWith(1, [](CDC& dc) {
        dc.MoveTo(INT_MIN + 1, INT_MIN + 1);
        dc.LineTo(INT_MAX, INT_MAX);
    });
    for (int i = 0; i < m_img.width(); ++i) {
        ASSERT_EQ(At(i, i), kPen) << i;
    }
    EXPECT_EQ(pixels::CountOf(m_img, kPen), m_img.width());
}

// A ruled box as the shapes draw it: lines end one pixel inside the far
// edge, so nothing may appear on or beyond the right and bottom edges.
TEST_F(PainterDCTest, RuledBoxStaysInsideItsBounds)
{
    // Rules sit every 8 pixels and end at right - 1 and bottom - 1. Since LineTo leaves out its
    // end, no rule reaches past the frame with either pen width. (333,400) lies on the first
    // vertical rule and (400,358) on the first horizontal one.
    for (const int penWidth : {1, 2}) {
        m_img.fill(kBackground);
        PaintWith(penWidth, [](CDC& dc) {
            const RECT rc{325, 350, 477, 502};
            dc.Rectangle(&rc);
            for (LONG x = rc.left + 8; x < rc.right; x += 8) {
                dc.MoveTo(x, rc.top);
                dc.LineTo(x, rc.bottom - 1);
            }
            for (LONG y = rc.top + 8; y < rc.bottom; y += 8) {
                dc.MoveTo(rc.left, y);
                dc.LineTo(rc.right - 1, y);
            }
        });
        SCOPED_TRACE(::testing::Message() << "pen " << penWidth);
        EXPECT_EQ(pixels::BoundsOfChanged(m_img, kBackground),
                  QRect(QPoint(325, 350), QPoint(476, 501)));
        EXPECT_EQ(At(333, 400), kPen);
        EXPECT_EQ(At(400, 358), kPen);
    }
}

// ------------------------------------------------------- devices and painters

TEST_F(PainterDCTest, ExtremeBoxesAreCutToTheImage)
{
    // The frame of this box lies wholly outside the image, so every image pixel is brush.
    PaintWith(1, [](CDC& dc) { dc.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX); });
    EXPECT_EQ(pixels::CountOf(m_img, kBrush), m_img.width() * m_img.height());

    m_img.fill(kBackground);
    // The image lies near the centre of this ellipse: all inside.
    PaintWith(1, [](CDC& dc) { dc.Ellipse(-30000, -30000, 30000, 30000); });
    EXPECT_EQ(pixels::CountOf(m_img, kBrush), m_img.width() * m_img.height());

    m_img.fill(kBackground);
    // The huge ellipse fills the image. The tiny ellipse near INT_MAX and the box at INT_MIN lie
    // outside it, so they must change nothing.
    PaintWith(1, [](CDC& dc) {
        dc.Ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        dc.Ellipse(INT_MAX - 5, INT_MAX - 5, INT_MAX, INT_MAX);
        dc.Rectangle(INT_MIN, 0, INT_MIN + 10, 10);
    });
    EXPECT_EQ(pixels::CountOf(m_img, kBrush), m_img.width() * m_img.height());
}

// The painter is translated by (100,50), so logical (-100,-50) lands on pixel (0,0) and the line
// from (0,0) covers 100,50..100,59. No brush is selected, so the fill shows the default.
TEST_F(PainterDCTest, BorrowedPainterKeepsItsTransform)
{
    {
        QPainter painter(&m_img);
        painter.translate(100, 50);
        CQPainterDC dc(painter);
        CPen pen(PS_SOLID, 1, kPenColor);
        CPen* old = dc.SelectObject(&pen);
        dc.Rectangle(-100, -50, -90, -40);
        dc.MoveTo(0, 0);
        dc.LineTo(0, 10);
        dc.SelectObject(old);
        // Ending its work must leave the lent painter active.
        EXPECT_TRUE(painter.isActive());
    }
    EXPECT_EQ(At(0, 0), kPen);
    EXPECT_EQ(At(9, 9), kPen);
    EXPECT_EQ(At(5, 5), qRgb(255, 255, 255));  // the default white brush
    EXPECT_EQ(At(10, 10), kBackground);
    EXPECT_EQ(At(100, 50), kPen);
    EXPECT_EQ(At(100, 59), kPen);
    EXPECT_EQ(At(100, 60), kBackground);
}

TEST_F(PainterDCTest, DefaultObjectsAreBlackPenAndWhiteBrush)
{
    {
        CQPainterDC dc(&m_img);
        dc.Rectangle(0, 0, 5, 5);
    }
    EXPECT_EQ(At(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(At(2, 2), qRgb(255, 255, 255));
}

// QPainter cannot open on an indexed image, so the context is inactive and each drawing call
// returns FALSE. A null image pointer behaves the same way.
TEST(PainterDCDevice, UnpaintableImageReportsFailure)
{
    QImage indexed(16, 16, QImage::Format_Indexed8);
    indexed.setColorCount(2);
    indexed.fill(0);
    CQPainterDC dc(&indexed);
    EXPECT_FALSE(dc.IsActive());
    EXPECT_EQ(dc.Rectangle(0, 0, 4, 4), FALSE);
    EXPECT_EQ(dc.Ellipse(0, 0, 4, 4), FALSE);
    dc.MoveTo(0, 0);
    EXPECT_EQ(dc.LineTo(4, 0), FALSE);

    CQPainterDC none(nullptr);
    EXPECT_FALSE(none.IsActive());
    EXPECT_EQ(none.Rectangle(0, 0, 4, 4), FALSE);
}

// ------------------------------------------------------------ Dense devices

// On an image denser than logical space (a high-density screen's back
// buffer), rectangles and lines are their logical pixels enlarged, while an
// ellipse is worked out again at the device's own detail: exactly the
// figure of its box scaled to device pixels, with the pen scaled too.
class DenseDeviceTest : public ::testing::TestWithParam<double> {
protected:
    // Side of the logical image, in logical pixels.
    static constexpr int kLogical = 100;

    // Maps a logical coordinate through ToDevicePixel and truncates it to int, so every case gets
    // its device geometry from the same helper.
    static int Device(int v, double ratio) { return static_cast<int>(ToDevicePixel(v, ratio)); }

    template <typename Draw>
    static void PaintOn(QImage* pImage, int penWidth, Draw draw)
    {
        CQPainterDC dc(pImage);
        ASSERT_TRUE(dc.IsActive());
        CPen pen(PS_SOLID, penWidth, kPenColor);
        CBrush brush(kBrushColor);
        CPen* oldPen = dc.SelectObject(&pen);
        CBrush* oldBrush = dc.SelectObject(&brush);
        draw(dc);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
    }

    // The buffer is device-sized but carries the ratio, so the context draws on it in logical
    // coordinates up to kLogical.
    QImage Dense() const
    {
        const double ratio = GetParam();
        QImage img = pixels::Filled(Device(kLogical, ratio), Device(kLogical, ratio), kBackground);
        img.setDevicePixelRatio(ratio);
        return img;
    }

    // The logical image with each of its pixels spread over the device
    // pixels it covers.
    static QImage Enlarged(const QImage& logical, double ratio)
    {
        QImage out = pixels::Filled(Device(logical.width(), ratio), Device(logical.height(), ratio),
                                    kBackground);
        // Logical pixel x fills the device span [Device(x), Device(x+1)). Each span starts where
        // the one before ended, so the spans tile the output without gaps or overlaps.
        for (int y = 0; y < logical.height(); ++y) {
            for (int x = 0; x < logical.width(); ++x) {
                for (int dy = Device(y, ratio); dy < Device(y + 1, ratio); ++dy) {
                    for (int dx = Device(x, ratio); dx < Device(x + 1, ratio); ++dx) {
                        out.setPixel(dx, dy, logical.pixel(x, y));
                    }
                }
            }
        }
        return out;
    }

    // A deep copy with ratio 1, so a dense result compares with images built plainly at device
    // size.
    static QImage Plain(const QImage& dense)
    {
        QImage img = dense.copy();
        img.setDevicePixelRatio(1.0);
        return img;
    }
};

TEST_P(DenseDeviceTest, RectanglesAndLinesAreTheirLogicalPixelsEnlarged)
{
    const double ratio = GetParam();
    // The same calls are drawn twice, once at ratio 1 and once dense, and pen 3 exercises the
    // scaling of a wider pen.
    auto draw = [](CQPainterDC& dc) {
        const RECT box{10, 12, 47, 33};
        dc.Rectangle(&box);
        dc.MoveTo(5, 60);
        dc.LineTo(95, 60);
        dc.MoveTo(70, 5);
        dc.LineTo(70, 95);
    };
    QImage logical = pixels::Filled(kLogical, kLogical, kBackground);
    PaintOn(&logical, 3, draw);
    QImage dense = Dense();
    PaintOn(&dense, 3, draw);
    EXPECT_EQ(Plain(dense), Enlarged(logical, ratio));
}

TEST_P(DenseDeviceTest, EllipsesAreDrawnAtTheDevicesDetail)
{
    const double ratio = GetParam();
    const RECT box{13, 21, 88, 70};
    const int penWidth = 2;
    QImage dense = Dense();
    PaintOn(&dense, penWidth, [&](CQPainterDC& dc) { dc.Ellipse(&box); });

    // The reference is drawn at ratio 1, using the box and the pen width both mapped through
    // Device.
    QImage expected = pixels::Filled(dense.width(), dense.height(), kBackground);
    const RECT deviceBox{Device(box.left, ratio), Device(box.top, ratio), Device(box.right, ratio),
                         Device(box.bottom, ratio)};
    PaintOn(&expected, Device(penWidth, ratio), [&](CQPainterDC& dc) { dc.Ellipse(&deviceBox); });
    EXPECT_EQ(Plain(dense), expected);

    // Not logical pixels blown up: somewhere on the rim a logical pixel's
    // device pixels differ among themselves.
    QImage logical = pixels::Filled(kLogical, kLogical, kBackground);
    PaintOn(&logical, penWidth, [&](CQPainterDC& dc) { dc.Ellipse(&box); });
    // Guards against the ellipse passing only because it was rasterised logically and then scaled
    // up.
    EXPECT_NE(Plain(dense), Enlarged(logical, ratio));
}

// A borrowed painter that moves its drawing keeps the figure's detail and
// puts it where the move says.
TEST_P(DenseDeviceTest, ABorrowedPaintersMoveIsKept)
{
    const RECT box{13, 21, 88, 70};
    QImage direct = Dense();
    PaintOn(&direct, 1, [&](CQPainterDC& dc) { dc.Ellipse(&box); });
    QImage moved = Dense();
    {
        QPainter painter(&moved);
        painter.translate(11, 7);
        CQPainterDC dc(painter);
        CPen pen(PS_SOLID, 1, kPenColor);
        CBrush brush(kBrushColor);
        CPen* oldPen = dc.SelectObject(&pen);
        CBrush* oldBrush = dc.SelectObject(&brush);
        // The shape is drawn shifted back by the painter's (11,7) move, so the result must match
        // the direct drawing exactly.
        dc.Ellipse(box.left - 11, box.top - 7, box.right - 11, box.bottom - 7);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
    }
    EXPECT_EQ(Plain(moved), Plain(direct));
}

// Names come out as Ratio15, Ratio20 and Ratio30, since a test name cannot hold the decimal point.
INSTANTIATE_TEST_SUITE_P(Ratios, DenseDeviceTest, ::testing::Values(1.5, 2.0, 3.0),
                         [](const auto& paramInfo) {
                             return "Ratio" +
                                    std::to_string(static_cast<int>(paramInfo.param * 10));
                         });

}  // namespace
