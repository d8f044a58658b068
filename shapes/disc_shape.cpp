/*
 * A disc keeps its bounds in step with its centre and radius, and draws as a filled ellipse over
 * any reach circle. ClipPoint moves any point inside or on the rim straight out along the ray from
 * the centre. Its force effect comes from the ring code it derives from.
 */
#include "shapes/disc_shape.h"

#include <cmath>
#include <cstdint>

CDiscShape::CDiscShape() : m_nRadius(100) {}

void CDiscShape::UpdateBounds()
{
    // With centre (200, 200) and radius 175, the bounds become {25, 25, 375, 375}.
    m_rcBounds.left = m_ptCenter.x - m_nRadius;
    m_rcBounds.top = m_ptCenter.y - m_nRadius;
    m_rcBounds.right = m_ptCenter.x + m_nRadius;
    m_rcBounds.bottom = m_ptCenter.y + m_nRadius;
}

void CDiscShape::Draw(CDC* pDC)
{
    CPen pen(PS_SOLID, m_nLineWidth, m_crLine);
    CBrush brush(m_crFill);
    CPen* pOldPen = pDC->SelectObject(&pen);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    DrawReach(pDC);
    pDC->Ellipse(&m_rcBounds);
    DrawMaterials(pDC, m_rcBounds, TRUE);
    pDC->SelectObject(pOldPen);
    pDC->SelectObject(pOldBrush);
}

BOOL CDiscShape::ClipPoint(POINT* pPoint)
{
    const LONG cx = m_ptCenter.x;
    const LONG cy = m_ptCenter.y;
    // 64-bit differences: equal to 32-bit ones for any point on a screen, and
    // free of overflow for points far off it.
    const std::int64_t dx = static_cast<std::int64_t>(pPoint->x) - cx;
    const std::int64_t dy = static_cast<std::int64_t>(pPoint->y) - cy;
    const auto fdx = static_cast<float>(dx);
    const auto fdy = static_cast<float>(dy);

    const auto dist =
        static_cast<float>(std::sqrt(static_cast<double>(dy) * static_cast<double>(fdy) +
                                     static_cast<double>(fdx) * static_cast<double>(fdx)));
    const auto fR = static_cast<float>(m_nRadius);
    // A point exactly R away counts as inside and is still set onto the rim.
    if (dist > fR) {
        return FALSE;
    }
    // The centre has no direction, so it goes to the rim straight below, at (cx, cy + R).
    if (dist == 0.0f) {
        pPoint->x = cx;
        pPoint->y = cy + m_nRadius;
        return TRUE;
    }
    // Scaling the offset by R over the distance puts the point on the rim: centre (0, 0), R 10,
    // point (3, 4) has distance 5 and goes to (6, 8).
    pPoint->x = TruncToInt(
        static_cast<double>(fR) * static_cast<double>(fdx) / static_cast<double>(dist) + cx);
    pPoint->y = TruncToInt(
        static_cast<double>(m_nRadius) * static_cast<double>(fdy) / static_cast<double>(dist) + cy);
    return TRUE;
}
