// The view on a screen denser than its coordinates (run with QT_SCALE_FACTOR
// set): the back buffer holds the screen's pixels, curved edges keep their
// detail, while the drawn cursor stays a disc of view pixels that is
// inverted in and out exactly, and the force overlay leaves the window as
// it found it.

#include "app_fixture.h"

#include <QScreen>

#include <ostream>
#include <string>

#include "app/force_state_source.h"
#include "platform/qt/elliptic_region.h"
#include "platform/resource_ids.h"
#include "shapes/shape.h"

namespace {

constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kBlack = 0x000000;

class CFixedForceSource : public IForceStateSource {
public:
    ForceState Read() override { return m_state; }
    ForceState m_state;
};

class DenseScreen : public StartedApp {
protected:
    double Ratio() const { return m_pView->devicePixelRatioF(); }

    int Device(int v) const { return static_cast<int>(ToDevicePixel(v, Ratio())); }

    // The device pixels of view pixel (x, y) when they all have one colour,
    // or an impossible colour when they differ.
    QRgb ViewPixel(int x, int y) const
    {
        const QImage& image = m_pView->Image();
        const QRgb first = image.pixel(Device(x), Device(y)) & 0xFFFFFFu;
        for (int dy = Device(y); dy < Device(y + 1); ++dy) {
            for (int dx = Device(x); dx < Device(x + 1); ++dx) {
                if ((image.pixel(dx, dy) & 0xFFFFFFu) != first) {
                    return 0xFF000000u;
                }
            }
        }
        return first;
    }

    // The view's pixels as the window last showed them.
    QImage OnScreen() const
    {
        QApplication::processEvents();
        const QPoint at = m_pView->mapTo(m_pFrame, QPoint(0, 0));
        return m_pFrame->screen()
            ->grabWindow(m_pFrame->winId(), at.x(), at.y(), m_pView->width(), m_pView->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(DenseScreen, TheBackBufferHasTheScreensPixels)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) << "run with QT_SCALE_FACTOR set";
    const double ratio = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
    ASSERT_EQ(Ratio(), ratio);
    const QImage& image = m_pView->Image();
    EXPECT_EQ(image.devicePixelRatio(), ratio);
    EXPECT_EQ(image.width(), Device(m_pView->width()));
    EXPECT_EQ(image.height(), Device(m_pView->height()));
    if (ratio == 2.0) {
        EXPECT_EQ(image.size(), m_pView->size() * 2);
    }
    // The scene itself keeps the view's coordinates: the cursor is clipped
    // onto the same point of the big disc's rim as on any screen.
    MoveInView(400, 225);
    EXPECT_EQ(m_pView->m_ptCursor, (POINT{420, 245}));
}

TEST_F(DenseScreen, CurvedEdgesKeepTheScreensDetail)
{
    if (Ratio() < 2.0) {
        GTEST_SKIP() << "a view pixel spans fewer than 2 x 2 device pixels";
    }
    // The green disc's black rim, one view pixel wide: the device pixels of
    // the view pixels it crosses are not all of one colour, as they would be
    // if the view's pixels were merely enlarged.
    const RECT rc = m_pApp->m_scene.m_apShapes[0]->m_rcBounds;
    ASSERT_LE(rc.right, m_pView->width());
    ASSERT_LE(rc.bottom, m_pView->height());
    int nMixed = 0;
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
            nMixed += ViewPixel(x, y) == 0xFF000000u ? 1 : 0;
        }
    }
    // Most of a 150-pixel disc's curve runs across pixels, not along them.
    EXPECT_GT(nMixed, 100);
    // Its straight neighbour, the magenta box, stays whole view pixels.
    EXPECT_EQ(ViewPixel(400, 400), kBlack);
    EXPECT_EQ(ViewPixel(401, 401), QColor(255, 0, 255).rgb() & 0xFFFFFFu);
}

struct CursorCase {
    const char* name;
    POINT at;
};

void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class DenseCursor : public DenseScreen, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(DenseCursor, DrawnAndErasedExactly)
{
    const QImage scene = m_pView->Image().copy();
    POINT at = GetParam().at;
    // Negative: from the far edge of the view.
    if (at.x < 0) {
        at.x += m_pView->width();
    }
    if (at.y < 0) {
        at.y += m_pView->height();
    }
    MoveInView(at.x, at.y);
    const POINT cursor = m_pView->m_ptCursor;
    const QImage withDisc = m_pView->Image().copy();
    EXPECT_NE(withDisc, scene);
    // Drawn again at the same place: removed and drawn, nothing else.
    m_pView->OnMouseMove(0, at);
    EXPECT_EQ(m_pView->Image(), withDisc);
    // Across its middle row it inverts exactly the device pixels of view
    // pixels c - 6 to c + 5, and leaves their neighbours alone.
    for (int x = cursor.x - 8; x < cursor.x + 8; ++x) {
        if (x < 0 || x >= m_pView->width() || cursor.y < 0 || cursor.y >= m_pView->height()) {
            continue;
        }
        const bool bInside = x >= cursor.x - 6 && x < cursor.x + 6;
        for (int dy = Device(cursor.y); dy < Device(cursor.y + 1); ++dy) {
            for (int dx = Device(x); dx < Device(x + 1); ++dx) {
                const QRgb was = scene.pixel(dx, dy) & 0xFFFFFFu;
                EXPECT_EQ(withDisc.pixel(dx, dy) & 0xFFFFFFu, bInside ? ~was & 0xFFFFFFu : was)
                    << "view x " << x << ", device " << dx << "," << dy;
            }
        }
    }
    m_pView->EraseCursor(FALSE);
    EXPECT_EQ(m_pView->Image(), scene);
}

INSTANTIATE_TEST_SUITE_P(Places, DenseCursor,
                         ::testing::Values(CursorCase{"OnWhite", {20, 20}},
                                           CursorCase{"ClippedOntoARim", {400, 225}},
                                           CursorCase{"OnTheRingsEdge", {125, 240}},
                                           CursorCase{"HalfOutTopLeft", {2, 1}},
                                           CursorCase{"HalfOutBottomRight", {-2, -3}}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(DenseScreen, TheDiscsEdgeIsAViewPixelEdge)
{
    MoveInView(30, 40);
    ASSERT_EQ(m_pView->m_ptCursor, (POINT{30, 40}));
    EXPECT_EQ(ViewPixel(24, 40), kBlack);
    EXPECT_EQ(ViewPixel(23, 40), kWhite);
    EXPECT_EQ(ViewPixel(35, 40), kBlack);
    EXPECT_EQ(ViewPixel(36, 40), kWhite);
    EXPECT_EQ(ViewPixel(30, 34), kBlack);
    EXPECT_EQ(ViewPixel(30, 46), kWhite);
}

TEST_F(DenseScreen, TheForceOverlayGivesBackTheWindowsPixels)
{
    CFixedForceSource source;
    source.m_state.strDevice = QStringLiteral("fake");
    source.m_state.dServoRateHz = 1000.0;
    source.m_state.force = KesForce{-7000.0, 3000.0};
    const QPointF origin = m_pView->mapToGlobal(QPointF(0, 0));
    source.m_state.probe = KesPoint{origin.x() + 60.0, origin.y() + 150.0};
    source.m_state.bHasProxy = true;
    source.m_state.proxy = KesPoint{origin.x() + 52.0, origin.y() + 141.0};
    m_pView->SetForceStateSource(&source);
    // Within even the smallest screen these tests run on.
    MoveInView(60, 150);
    const QImage image = m_pView->Image().copy();
    const QImage before = OnScreen();

    m_pView->SetForceOverlay(true);
    EXPECT_NE(OnScreen(), before);
    for (int i = 0; i < 4; ++i) {
        source.m_state.force = KesForce{source.m_state.force.y, -source.m_state.force.x};
        source.m_state.proxy.x += 3.0;
        m_pView->RefreshOverlay();
        QApplication::processEvents();
    }
    m_pView->SetForceOverlay(false);
    EXPECT_EQ(OnScreen(), before);
    EXPECT_EQ(m_pView->Image(), image);
    m_pView->SetForceStateSource(nullptr);
}

}  // namespace
