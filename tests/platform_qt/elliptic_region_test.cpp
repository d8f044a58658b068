// The drawn cursor is an inverted elliptic region; it is removed by
// inverting the same pixels again, so the region must be exact, symmetric
// and safe wherever the pointer takes it.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/qt/elliptic_region.h"
#include "tests/platform_qt/pixel_helpers.h"

namespace {

// A clip rectangle spanning all of int, so that no span is ever cut by the clip.
constexpr RECT kHuge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};

// A 12 by 12 box centred on (x, y), with right and bottom exclusive: CursorBox(20, 15) is {14, 9,
// 26, 21}.
RECT CursorBox(int x, int y) { return RECT{x - 6, y - 6, x + 6, y + 6}; }

// Unions one-row rectangles; x1 is exclusive, so the QRect ends at x1 - 1. Starting from an empty
// QRect, no spans give an empty box.
QRect BoundsOf(const std::vector<EllipseSpan>& spans)
{
    QRect box;
    for (const EllipseSpan& s : spans) {
        box |= QRect(QPoint(s.x0, s.y), QPoint(s.x1 - 1, s.y));
    }
    return box;
}

// ------------------------------------------------------------------- shape

struct ShapeCase {
    RECT rc;
    friend std::ostream& operator<<(std::ostream& os, const ShapeCase& c)
    {
        return os << "(" << c.rc.left << "," << c.rc.top << "," << c.rc.right << "," << c.rc.bottom
                  << ")";
    }
};

class EllipticRegionShape : public ::testing::TestWithParam<ShapeCase> {};

// One span per row, in order from top to bottom - 1, and together they reach all four edges: {5,
// 5, 12, 10} must give 5 spans whose bounds are x 5 to 11, y 5 to 9.
TEST_P(EllipticRegionShape, FillsEveryRowOfItsBoxAndTouchesAllFourSides)
{
    const RECT rc = GetParam().rc;
    const auto spans = EllipticRegionSpans(rc, kHuge);
    ASSERT_EQ(spans.size(), static_cast<size_t>(rc.bottom - rc.top));
    EXPECT_EQ(BoundsOf(spans), QRect(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1)));
    for (size_t i = 0; i < spans.size(); ++i) {
        EXPECT_EQ(spans[i].y, rc.top + static_cast<int>(i));
    }
}

// Each row has equal margins on the left and right, and row i matches row n - 1 - i. Only the left
// edge of the upper half is checked for widening: for n = 12 rows 1 to 5 each start no further
// right than the row above.
TEST_P(EllipticRegionShape, IsMirrorSymmetricAndConvex)
{
    const RECT rc = GetParam().rc;
    const auto spans = EllipticRegionSpans(rc, kHuge);
    ASSERT_FALSE(spans.empty());
    const size_t n = spans.size();
    for (size_t i = 0; i < n; ++i) {
        const EllipseSpan& s = spans[i];
        const EllipseSpan& mirror = spans[n - 1 - i];
        EXPECT_EQ(s.x0 - rc.left, rc.right - s.x1) << "row " << s.y;
        EXPECT_EQ(s.x0, mirror.x0) << "row " << s.y;
        EXPECT_EQ(s.x1, mirror.x1) << "row " << s.y;
        // Widening down to the middle, narrowing after it.
        if (i > 0 && i <= (n - 1) / 2) {
            EXPECT_LE(s.x0, spans[i - 1].x0) << "row " << s.y;
        }
    }
}

// Besides the cursor box, the cases cover odd sizes, a single pixel, a two by two box, one-pixel
// and two-pixel wide columns, a two-row strip and a box wholly at negative coordinates.
INSTANTIATE_TEST_SUITE_P(
    Boxes, EllipticRegionShape,
    ::testing::Values(ShapeCase{CursorBox(100, 100)}, ShapeCase{CursorBox(0, 0)},
                      ShapeCase{{64, 190, 186, 440}}, ShapeCase{{5, 5, 12, 10}},  // odd sizes
                      ShapeCase{{3, 3, 4, 4}},                                    // one pixel
                      ShapeCase{{3, 3, 5, 5}}, ShapeCase{{0, 0, 1, 20}},          // a column
                      ShapeCase{{0, 0, 2, 100}},                                  // very narrow
                      ShapeCase{{0, 0, 100, 2}},                                  // very flat
                      ShapeCase{{-40, -30, -10, -8}}));

// Rows 5 and 6 are the two middle rows of the 12, so they span the full width; the top row starts
// more than one pixel in from the left edge.
TEST(EllipticRegion, CursorDiscIsRoundAroundItsCentre)
{
    const int cx = 50;
    const int cy = 40;
    const auto spans = EllipticRegionSpans(CursorBox(cx, cy), kHuge);
    EXPECT_EQ(BoundsOf(spans), QRect(cx - 6, cy - 6, 12, 12));
    // The corners of the box are cut off, the middle rows are full.
    EXPECT_GT(spans.front().x0, cx - 6 + 1);
    EXPECT_EQ(spans[6].x0, cx - 6);
    EXPECT_EQ(spans[5].x0, cx - 6);
}

// Swapped left/right and top/bottom give the same spans as the ordered box; zero width or zero
// height gives no spans at all.
TEST(EllipticRegion, SwappedEdgesAndEmptyBoxes)
{
    EXPECT_EQ(EllipticRegionSpans(RECT{186, 440, 64, 190}, kHuge),
              EllipticRegionSpans(RECT{64, 190, 186, 440}, kHuge));
    EXPECT_TRUE(EllipticRegionSpans(RECT{5, 5, 5, 20}, kHuge).empty());
    EXPECT_TRUE(EllipticRegionSpans(RECT{5, 5, 20, 5}, kHuge).empty());
}

// The expected result is the unclipped region cut by hand to columns 10 to 24 and rows 5 to 11,
// dropping rows that end up empty, so clipping must add and reshape nothing.
TEST(EllipticRegion, ClipKeepsOnlyTheRowsAndColumnsInside)
{
    const RECT rc{0, 0, 40, 30};
    const RECT clip{10, 5, 25, 12};
    const auto whole = EllipticRegionSpans(rc, kHuge);
    const auto cut = EllipticRegionSpans(rc, clip);
    std::vector<EllipseSpan> expected;
    for (const EllipseSpan& s : whole) {
        const int x0 = std::max(s.x0, 10);
        const int x1 = std::min(s.x1, 25);
        if (s.y >= 5 && s.y < 12 && x0 < x1) {
            expected.push_back({s.y, x0, x1});
        }
    }
    EXPECT_EQ(cut, expected);
}

// The overload that fills a caller's vector must discard its old content, here the dummy span {1,
// 2, 3}: both calls leave exactly the 12 rows of the cursor box.
TEST(EllipticRegion, OutputVectorIsReplacedNotAppended)
{
    std::vector<EllipseSpan> out{{1, 2, 3}};
    EllipticRegionSpans(CursorBox(20, 20), kHuge, out);
    const auto first = out;
    EllipticRegionSpans(CursorBox(20, 20), kHuge, out);
    EXPECT_EQ(out, first);
    EXPECT_EQ(out.size(), 12u);
}

// --------------------------------------------------------------- inversion

class InvertEllipticRegionTest : public ::testing::Test {
protected:
    // m_original is kept for comparison while m_img is the one the tests invert.
    QImage m_original = pixels::Pattern(40, 30);
    QImage m_img = m_original;
};

// The reported rectangle is the cursor box as a QRect; XOR with 0x00FFFFFF flips red, green and
// blue and keeps the top byte, the alpha.
TEST_F(InvertEllipticRegionTest, ComplementsExactlyTheRegionPixels)
{
    const RECT rc = CursorBox(20, 15);
    const QRect touched = InvertEllipticRegion(m_img, rc);
    EXPECT_EQ(touched, QRect(14, 9, 12, 12));

    // A mask of region pixels, indexed y * 40 + x for the 40 by 30 pattern.
    std::vector<bool> inRegion(static_cast<size_t>(40 * 30), false);
    for (const EllipseSpan& s : EllipticRegionSpans(rc, kHuge)) {
        for (int x = s.x0; x < s.x1; ++x) {
            inRegion[static_cast<size_t>(s.y * 40 + x)] = true;
        }
    }
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const QRgb before = m_original.pixel(x, y);
            const QRgb expected =
                inRegion[static_cast<size_t>(y * 40 + x)] ? (before ^ 0x00FFFFFFu) : before;
            ASSERT_EQ(m_img.pixel(x, y), expected) << "at (" << x << ", " << y << ")";
        }
    }
}

// touched is both the expected return value and the bound on which pixels may change.
struct ClipCase {
    const char* name;
    RECT rc;
    QRect touched;  // what the inversion must report, and all it may change
    friend std::ostream& operator<<(std::ostream& os, const ClipCase& c) { return os << c.name; }
};

class InvertClipTest : public InvertEllipticRegionTest,
                       public ::testing::WithParamInterface<ClipCase> {};

// Pixels inside touched but outside the region are only checked indirectly: a second inversion
// must report the same rectangle and restore the whole image.
TEST_P(InvertClipTest, StaysInsideTheImageAndTwiceRestoresIt)
{
    const ClipCase c = GetParam();
    const QRect touched = InvertEllipticRegion(m_img, c.rc);
    EXPECT_EQ(touched, c.touched);
    // Nothing outside the reported rectangle changed.
    for (int y = 0; y < m_img.height(); ++y) {
        for (int x = 0; x < m_img.width(); ++x) {
            if (!touched.contains(x, y)) {
                ASSERT_EQ(m_img.pixel(x, y), m_original.pixel(x, y))
                    << "at (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(InvertEllipticRegion(m_img, c.rc), c.touched);
    EXPECT_EQ(m_img, m_original);
}

// Expected rectangles are the boxes clipped to the 40 by 30 image: CursorBox(2, 3) is {-4, -3, 8,
// 9}, giving (0, 0, 8, 9); CursorBox(40, 30) is {34, 24, 46, 36}, giving width and height 6;
// CursorBox(46, 15) starts at x 40, the image width, so nothing is touched. The extreme cases must
// clip without overflow.
INSTANTIATE_TEST_SUITE_P(
    Positions, InvertClipTest,
    ::testing::Values(ClipCase{"inside", CursorBox(20, 15), QRect(14, 9, 12, 12)},
                      ClipCase{"top left corner", CursorBox(2, 3), QRect(0, 0, 8, 9)},
                      ClipCase{"bottom right corner", CursorBox(40, 30), QRect(34, 24, 6, 6)},
                      ClipCase{"just past the right edge", CursorBox(46, 15), QRect()},
                      ClipCase{"far outside", CursorBox(-30000, -30000), QRect()},
                      ClipCase{"near the largest coordinates",
                               RECT{INT_MAX - 12, INT_MAX - 12, INT_MAX, INT_MAX}, QRect()},
                      ClipCase{"near the smallest coordinates",
                               RECT{INT_MIN, INT_MIN, INT_MIN + 12, INT_MIN + 12}, QRect()},
                      // The image lies around the centres of these, so all of it is inside.
                      ClipCase{"huge", RECT{-30000, -30000, 30000, 30000}, QRect(0, 0, 40, 30)},
                      ClipCase{"all of int", kHuge, QRect(0, 0, 40, 30)},
                      ClipCase{"empty", RECT{10, 10, 10, 20}, QRect()}));

// The centre pixel inverts to 255 - 10, 255 - 20, 255 - 30 with alpha 77 kept; (0, 0) lies outside
// the box and keeps its colour.
TEST(InvertEllipticRegionFormats, KeepsAlphaOfArgbImages)
{
    QImage img(20, 20, QImage::Format_ARGB32);
    img.fill(qRgba(10, 20, 30, 77));
    const QRect touched = InvertEllipticRegion(img, CursorBox(10, 10));
    EXPECT_EQ(touched, QRect(4, 4, 12, 12));
    EXPECT_EQ(img.pixel(10, 10), qRgba(245, 235, 225, 77));
    EXPECT_EQ(img.pixel(0, 0), qRgba(10, 20, 30, 77));
}

// An indexed image must be reported untouched and left pixel for pixel as it was; a null image
// also yields an empty rectangle.
TEST(InvertEllipticRegionFormats, LeavesOtherFormatsAndNullImagesAlone)
{
    QImage indexed(20, 20, QImage::Format_Indexed8);
    indexed.setColorCount(2);
    indexed.fill(1);
    const QImage before = indexed;
    EXPECT_TRUE(InvertEllipticRegion(indexed, CursorBox(10, 10)).isEmpty());
    EXPECT_EQ(indexed, before);

    QImage null;
    EXPECT_TRUE(InvertEllipticRegion(null, CursorBox(10, 10)).isEmpty());
}

// On a denser image the region keeps its shape in logical pixels: each of
// its pixels inverts the whole run of device pixels it covers, at the image's
// edges too, and the reported rectangle is in logical pixels.
struct DenseCase {
    const char* name;
    double ratio;
    RECT rc;
    QRect touched;
    friend std::ostream& operator<<(std::ostream& os, const DenseCase& c) { return os << c.name; }
};

class InvertDenseTest : public ::testing::TestWithParam<DenseCase> {};

// device maps a logical coordinate to a device one with ToDevicePixel at the case's ratio, so the
// pattern is built at device size and logical pixel x covers device columns device(x) to device(x
// + 1) - 1. The expected mask uses spans clipped to the logical image.
TEST_P(InvertDenseTest, InvertsTheDevicePixelsOfTheLogicalRegion)
{
    const DenseCase c = GetParam();
    auto device = [&c](std::int64_t v) { return static_cast<int>(ToDevicePixel(v, c.ratio)); };
    const QImage original = pixels::Pattern(device(40), device(30));
    QImage img = original;
    img.setDevicePixelRatio(c.ratio);
    EXPECT_EQ(InvertEllipticRegion(img, c.rc), c.touched);

    std::vector<bool> inRegion(static_cast<size_t>(40 * 30), false);
    for (const EllipseSpan& s : EllipticRegionSpans(c.rc, RECT{0, 0, 40, 30})) {
        for (int x = s.x0; x < s.x1; ++x) {
            inRegion[static_cast<size_t>(s.y * 40 + x)] = true;
        }
    }
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool bIn = inRegion[static_cast<size_t>(y * 40 + x)];
            for (int dy = device(y); dy < device(y + 1); ++dy) {
                for (int dx = device(x); dx < device(x + 1); ++dx) {
                    const QRgb before = original.pixel(dx, dy);
                    ASSERT_EQ(img.pixel(dx, dy), bIn ? (before ^ 0x00FFFFFFu) : before)
                        << "logical (" << x << ", " << y << "), device (" << dx << ", " << dy
                        << ")";
                }
            }
        }
    }
    // Inverting again must restore every device pixel; the ratio is set back to 1.0 so that img
    // matches original in that setting as well as in its pixels.
    EXPECT_EQ(InvertEllipticRegion(img, c.rc), c.touched);
    img.setDevicePixelRatio(1.0);
    EXPECT_EQ(img, original);
}

// Test names come from each case's name field instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Ratios, InvertDenseTest,
    ::testing::Values(DenseCase{"Double", 2.0, CursorBox(20, 15), QRect(14, 9, 12, 12)},
                      DenseCase{"OneAndAHalf", 1.5, CursorBox(20, 15), QRect(14, 9, 12, 12)},
                      DenseCase{"OneAndAHalfTopLeft", 1.5, CursorBox(2, 3), QRect(0, 0, 8, 9)},
                      DenseCase{"OneAndAHalfBottomRight", 1.5, CursorBox(40, 30),
                                QRect(34, 24, 6, 6)},
                      DenseCase{"TripleFarOutside", 3.0, CursorBox(-30000, -30000), QRect()}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
