#include "app/view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/app.h"
#include "platform/qt/elliptic_region.h"
#include "platform/qt/qpainter_dc.h"

CShaperyDemoView* g_pView = nullptr;

namespace {
LONG Saturate(std::int64_t v)
{
    return static_cast<LONG>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}
}  // namespace

CShaperyDemoView::CShaperyDemoView(QWidget* parent)
    : QWidget(parent),
      m_ptCursor{kNoCursor, kNoCursor},
      m_nCursorRadius(6)
{
    g_pView = this;
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    m_pOverlayTimer = new QTimer(this);
    m_pOverlayTimer->setInterval(kOverlayIntervalMs);
    connect(m_pOverlayTimer, &QTimer::timeout, this, &CShaperyDemoView::RefreshOverlay);
}

CShaperyDemoView::~CShaperyDemoView()
{
    if (g_pView == this) {
        g_pView = nullptr;
    }
}

void CShaperyDemoView::OnDraw(CDC* pDC)
{
    if (CShaperyDemoApp* pApp = AfxGetApp()) {
        pApp->m_scene.Draw(pDC);
    }
    m_ptCursor = POINT{kNoCursor, kNoCursor};
    ++m_nDraws;
}

void CShaperyDemoView::OnMouseMove(UINT /*nFlags*/, POINT point)
{
    POINT pt = point;
    CShaperyDemoApp* pApp = AfxGetApp();
    if (pApp != nullptr && pApp->m_bClipCursor) {
        pApp->m_scene.ClipPoint(&pt);
    }
    if (m_ptCursor.x != kNoCursor) {
        InvertDisc(m_ptCursor);
    }
    m_ptCursor = pt;
    InvertDisc(m_ptCursor);
}

void CShaperyDemoView::EraseCursor(BOOL bCursorShown)
{
    if (bCursorShown) {
        return;
    }
    if (m_ptCursor.x != kNoCursor) {
        InvertDisc(m_ptCursor);
    }
    m_ptCursor = POINT{kNoCursor, kNoCursor};
    if (m_bOverlay) {
        update(LayOutOverlay());
    }
}

void CShaperyDemoView::SetForceStateSource(IForceStateSource* pSource)
{
    m_pForceSource = pSource;
    m_forceState = ForceState{};
    RefreshOverlay();
}

void CShaperyDemoView::SetForceOverlay(bool bOn)
{
    if (bOn == m_bOverlay) {
        return;
    }
    m_bOverlay = bOn;
    if (bOn) {
        RefreshOverlay();
        m_pOverlayTimer->start();
    } else {
        m_pOverlayTimer->stop();
        // The image underneath was never painted on: repainting the
        // overlay's pixels from it gives back exactly the view without it.
        update(m_overlay.Clear());
    }
}

void CShaperyDemoView::RefreshOverlay()
{
    if (!m_bOverlay) {
        return;
    }
    m_forceState = m_pForceSource != nullptr ? m_pForceSource->Read() : ForceState{};
    update(LayOutOverlay());
}

QRegion CShaperyDemoView::LayOutOverlay()
{
    // The arrow leaves from where the force acts, read with the force: the
    // proxy where a wall holds the probe (where Cursor Clipping draws the
    // cursor), the probe otherwise. The drawn cursor may be stale,
    // forgotten by a redraw or left behind while a menu had the pointer.
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const KesPoint& at = m_forceState.bHasProxy ? m_forceState.proxy : m_forceState.probe;
    const double x = at.x - origin.x();
    const double y = at.y - origin.y();
    // Beyond this the probe is nowhere near the view and has no arrow on it.
    constexpr double kFar = 1.0e6;
    const bool bProbe = m_pForceSource != nullptr && std::isfinite(x) && std::isfinite(y) &&
                        std::abs(x) < kFar && std::abs(y) < kFar;
    const QPoint probe(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    return m_overlay.Layout(m_forceState, bProbe ? &probe : nullptr, m_nCursorRadius, origin,
                            size());
}

void CShaperyDemoView::InvertDisc(POINT pt)
{
    const int r = m_nCursorRadius;
    const RECT rc{Saturate(std::int64_t{pt.x} - r), Saturate(std::int64_t{pt.y} - r),
                  Saturate(std::int64_t{pt.x} + r), Saturate(std::int64_t{pt.y} + r)};
    const QRect dirty = InvertEllipticRegion(m_image, rc);
    if (!dirty.isEmpty()) {
        update(dirty);
    }
}

void CShaperyDemoView::Invalidate()
{
    m_bInvalid = true;
    update();
}

void CShaperyDemoView::UpdateWindow()
{
    if (m_bInvalid && isVisible()) {
        repaint();
    }
}

QSize CShaperyDemoView::ImageSize() const
{
    const double ratio = devicePixelRatioF();
    return QSize(static_cast<int>(ToDevicePixel(width(), ratio)),
                 static_cast<int>(ToDevicePixel(height(), ratio)));
}

bool CShaperyDemoView::ImageFits() const
{
    return m_image.size() == ImageSize() && m_image.devicePixelRatio() == devicePixelRatioF();
}

void CShaperyDemoView::NewImage()
{
    // The image holds the screen's own pixels, and the painter draws on it
    // in the view's coordinates.
    m_image = QImage(ImageSize(), QImage::Format_RGB32);
    m_image.setDevicePixelRatio(devicePixelRatioF());
}

void CShaperyDemoView::Redraw()
{
    if (!ImageFits()) {
        NewImage();
    }
    // The classic view erases its background in the window colour first.
    m_image.fill(palette().color(QPalette::Base));
    CQPainterDC dc(&m_image);
    OnDraw(&dc);
    m_bInvalid = false;
}

void CShaperyDemoView::paintEvent(QPaintEvent* event)
{
    // A move to a screen of another pixel density asks for a new image too.
    if (m_bInvalid || !ImageFits()) {
        Redraw();
        if (m_bOverlay) {
            // The redraw forgot the cursor the arrow left from. What this
            // paint does not cover is asked for again.
            const QRegion stale = LayOutOverlay() - event->region();
            if (!stale.isEmpty()) {
                update(stale);
            }
        }
    }
    // An exposure only copies what the image already holds; the painter is
    // clipped to what needs it, and the image's pixels are the screen's.
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_image);
    if (m_bOverlay) {
        m_overlay.Paint(&painter);
    }
}

void CShaperyDemoView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    OnMouseMove(0, POINT{p.x(), p.y()});
    QWidget::mouseMoveEvent(event);
}

void CShaperyDemoView::resizeEvent(QResizeEvent* event)
{
    // A new size needs a new image; whatever was drawn is gone with the old one.
    NewImage();
    m_image.fill(palette().color(QPalette::Base));
    m_ptCursor = POINT{kNoCursor, kNoCursor};
    m_bInvalid = true;
    QWidget::resizeEvent(event);
}
