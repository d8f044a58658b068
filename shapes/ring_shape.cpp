/*
 * An elliptical wall band. Draw paints an outer ellipse filled in the line colour, then a white
 * inner one, leaving the band. ClipPoint works in a space where the ellipse becomes a circle the
 * size of its shorter axis, and snaps a taken point to the outer or inner edge. CreateEffect makes
 * the matching ellipse effect, and MoveEffect re-centres it and any material effect in screen
 * coordinates. DrawnBottom reports the band's outer bottom so that captions clear it.
 */
#include "shapes/ring_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/effects/kes_wall_faces.h"

CRingShape::CRingShape() : m_dwForceLimit(10000), m_dwWallMask(kKesWallFacesSolid) {}

void CRingShape::Draw(CDC* pDC)
{
    const int w = m_rcBounds.right - m_rcBounds.left;
    const int h = m_rcBounds.bottom - m_rcBounds.top;
    const int W = m_nWallWidth;

    // The wall keeps its width along the longer axis and is scaled by the
    // aspect ratio along the shorter. A ring with no extent has no ratio; its
    // shorter axis then gets no wall.
    int dx = W;
    int dy = W;
    if (h > w) {
        // Example: bounds 100 wide and 200 high with wall 20 give dx = 20 * 100/200 = 10, while dy
        // stays 20.
        dx = TruncToInt(W * (static_cast<double>(w) / h));
    } else {
        dy = w != 0 ? TruncToInt(W * (static_cast<double>(h) / w)) : 0;
    }

    RECT rcOuter = m_rcBounds;
    // The band reaches dx, dy beyond the bounds and as far inside them, so it is two walls thick.
    InflateRect(&rcOuter, dx, dy);
    RECT rcInner = m_rcBounds;
    InflateRect(&rcInner, -dx, -dy);

    DrawReach(pDC);
    CPen penBand(PS_SOLID, 1, m_crLine);
    CBrush brushBand(m_crLine);
    CPen* pOldPen = pDC->SelectObject(&penBand);
    CBrush* pOldBrush = pDC->SelectObject(&brushBand);
    pDC->Ellipse(&rcOuter);

    CPen penInside(PS_SOLID, 1, RGB(255, 255, 255));
    CBrush brushInside(RGB(255, 255, 255));
    pDC->SelectObject(&penInside);
    pDC->SelectObject(&brushInside);
    // The white inner ellipse covers the middle of the line-coloured fill, so only the band keeps
    // that colour.
    pDC->Ellipse(&rcInner);
    DrawMaterials(pDC, rcInner, TRUE);

    pDC->SelectObject(pOldPen);
    pDC->SelectObject(pOldBrush);
}

BOOL CRingShape::ClipPoint(POINT* pPoint)
{
    const int w = m_rcBounds.right - m_rcBounds.left;
    const int h = m_rcBounds.bottom - m_rcBounds.top;
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    // A flat ellipse has no axis ratio to measure with, so it never takes the point.
    if (fw == 0.0f || fh == 0.0f) {
        return FALSE;
    }

    const LONG cx = m_ptCenter.x;
    const LONG cy = m_ptCenter.y;
    // 64-bit differences: the same values as 32-bit ones for any point on a
    // screen, and no overflow for points far off it.
    const auto fdx = static_cast<float>(static_cast<std::int64_t>(pPoint->x) - cx);
    const auto fdy = static_cast<float>(static_cast<std::int64_t>(pPoint->y) - cy);
    const double dx = fdx;
    const double dy = fdy;

    // Distance from the centre once the longer axis is shrunk to the shorter.
    double minor = 0.0;
    double d = 0.0;
    if (fw < fh) {
        const double q = static_cast<double>(fh) / static_cast<double>(fw);
        minor = fw;
        // Dividing the longer offset by the ratio q maps the ellipse to a circle of diameter
        // minor: bounds 100 by 200 and offset (0, 100) give q = 2 and d = 50, the rim.
        d = std::sqrt(dx * dx + dy * dy / (q * q));
    } else {
        const double q = static_cast<double>(fw) / static_cast<double>(fh);
        minor = fh;
        d = std::sqrt(dx * dx / (q * q) + dy * dy);
    }
    // The exact centre has no direction to push along, so the point is left alone.
    if (d == 0.0) {
        return FALSE;
    }

    // The outer edge lies half a wall beyond the rim: minor 100 and wall 20 give 60, so points
    // farther out are free.
    const float outer = static_cast<float>((m_nWallWidth + minor) * 0.5);
    if (d > static_cast<double>(outer)) {
        return FALSE;
    }

    double target = outer;
    // Only without the solid mask does a point inside the rim go to the inner edge, (100 - 20) / 2
    // = 40 in the example, so d = 45 moves to 40 and d = 30 is left free.
    if (d < minor * 0.5 && m_dwWallMask != kKesWallFacesSolid) {
        const double inner = (minor - static_cast<double>(static_cast<float>(m_nWallWidth))) * 0.5;
        if (d < inner) {
            return FALSE;
        }
        target = inner;
    }

    // k scales the offset to distance target in the circle space, which lands on the matching
    // ellipse in real coordinates.
    const double k = target / d;
    pPoint->x = TruncToInt(k * dx + cx);
    pPoint->y = TruncToInt(k * dy + cy);
    return TRUE;
}

LONG CRingShape::DrawnBottom() const
{
    const int w = m_rcBounds.right - m_rcBounds.left;
    const int h = m_rcBounds.bottom - m_rcBounds.top;
    // Same vertical wall as Draw: the full width when taller or with no width, otherwise scaled by
    // height over width, so a caption clears the band's outer bottom.
    const int dy = h > w || w == 0 ? m_nWallWidth : TruncToInt(m_nWallWidth * (double(h) / w));
    return std::max(CShape::DrawnBottom(), m_rcBounds.bottom + dy);
}

void CRingShape::CreateEffect(CKesDevice* pDevice)
{
    CreateMaterialEffects(pDevice);
    auto* pEllipse = new CKesEllipse;
    m_pEffect = pEllipse;

    // The stiffness and force limit follow the force strength at the moment the effect is made; a
    // later strength change takes effect only when a new effect is made.
    const LONG lForce = ScaleForce(m_lForce);
    const auto dwLimit = static_cast<DWORD>(ScaleForce(static_cast<LONG>(m_dwForceLimit)));
    const auto w = static_cast<DWORD>(m_rcBounds.right - m_rcBounds.left);
    const auto h = static_cast<DWORD>(m_rcBounds.bottom - m_rcBounds.top);
    pEllipse->Initialize(pDevice, w, h, lForce, static_cast<DWORD>(m_nWallWidth), dwLimit,
                         m_dwWallMask, 0, m_ptCenter, m_pInnerEffect, 0, 0);
    ApplyWallFriction();
}

void CRingShape::MoveEffect(const POINT* pOrigin)
{
    if (m_pEffect == nullptr) {
        return;
    }
    // Only the centre is passed to the ellipse effect here; its size was set in CreateEffect.
    const POINT ptScreen{m_ptCenter.x + pOrigin->x, m_ptCenter.y + pOrigin->y};
    static_cast<CKesEllipse*>(m_pEffect)->ChangeCenter(ptScreen);
    RECT rc = m_rcBounds;
    OffsetRect(&rc, pOrigin->x, pOrigin->y);
    MoveMaterialEffect(rc);
}
