/*
 * Draws, clips and builds the force effects of a grid-ruled rectangle. Draw paints the reach
 * circle, the rectangle, any material picture and then the grid lines; ClipPoint pushes an inside
 * point to the nearest edge. CreateEffect makes the material effects first, so a material inner
 * effect wins over the grid, then wraps the inner effect in an enclosure. MoveEffect does nothing
 * until CreateEffect has made that enclosure.
 */
#include "shapes/box_shape.h"

#include "forcelib/effects/kes_enclosure.h"
#include "forcelib/effects/kes_grid.h"
#include "forcelib/effects/kes_wall_faces.h"

CBoxShape::CBoxShape() : m_nGridX(0), m_nGridY(0) {}

void CBoxShape::Draw(CDC* pDC)
{
    CPen pen(PS_SOLID, m_nLineWidth, m_crLine);
    CBrush brush(m_crFill);
    CPen* pOldPen = pDC->SelectObject(&pen);
    CBrush* pOldBrush = pDC->SelectObject(&brush);

    DrawReach(pDC);
    const RECT& rc = m_rcBounds;
    pDC->Rectangle(&rc);
    DrawMaterials(pDC, rc, FALSE);
    // Lines start one spacing inside the left or top edge and stop short of
    // the far edge; each ends one pixel inside it, and LineTo leaves its end
    // point unpainted. A spacing that is not positive draws nothing, where a
    // zero or negative step would never end.
    if (m_nGridX > 0) {
        // Counted in long long so that adding the spacing cannot overflow near the int limit; left
        // 325, right 477, spacing 8 puts lines at 333, 341, up to 469.
        for (long long x = static_cast<long long>(rc.left) + m_nGridX; x < rc.right;
             x += m_nGridX) {
            pDC->MoveTo(static_cast<int>(x), rc.top);
            pDC->LineTo(static_cast<int>(x), rc.bottom - 1);
        }
    }
    if (m_nGridY > 0) {
        for (long long y = static_cast<long long>(rc.top) + m_nGridY; y < rc.bottom;
             y += m_nGridY) {
            pDC->MoveTo(rc.left, static_cast<int>(y));
            pDC->LineTo(rc.right - 1, static_cast<int>(y));
        }
    }

    pDC->SelectObject(pOldPen);
    pDC->SelectObject(pOldBrush);
}

BOOL CBoxShape::ClipPoint(POINT* pPoint)
{
    const RECT& rc = m_rcBounds;
    // PtInRect leaves out the right and bottom edges, so a point on them counts as outside and is
    // not moved.
    if (!PtInRect(&rc, *pPoint)) {
        return FALSE;
    }
    const LONG dL = pPoint->x - rc.left;
    const LONG dR = rc.right - pPoint->x;
    const LONG dT = pPoint->y - rc.top;
    const LONG dB = rc.bottom - pPoint->y;
    const LONG h = dL < dR ? dL : dR;
    const LONG v = dT < dB ? dT : dB;
    // A tie goes to the vertical move. Example: bounds {0, 0, 100, 50}, point (10, 20): h = 10 and
    // v = 20, so x becomes 0.
    if (h < v) {
        pPoint->x = dL < dR ? rc.left : rc.right;
    } else {
        pPoint->y = dT < dB ? rc.top : rc.bottom;
    }
    return TRUE;
}

void CBoxShape::CreateEffect(CKesDevice* pDevice)
{
    const LONG lBase = ScaleForce(10000);
    const LONG lForce = ScaleForce(m_lForce);
    // Detent forces are fixed fractions of the scaled base: at 100 percent, 5000 across and
    // (2*10000)/3 = 6666 down; an axis with no spacing gets none.
    const LONG fx = m_nGridX != 0 ? lBase / 2 : 0;
    const LONG fy = m_nGridY != 0 ? (2 * lBase) / 3 : 0;

    CreateMaterialEffects(pDevice);
    if (m_pInnerEffect == nullptr && (m_nGridX != 0 || m_nGridY != 0)) {
        auto* pGrid = new CKesGrid;
        const auto gx = static_cast<DWORD>(m_nGridX);
        const auto gy = static_cast<DWORD>(m_nGridY);
        // An axis with no spacing borrows the other's, so a box with only nGridX = 25 passes 25
        // for both spacing arguments.
        pGrid->Initialize(pDevice, gy != 0 ? gy : gx, gx != 0 ? gx : gy, fx, fy, 0, 0,
                          static_cast<DWORD>(fx), static_cast<DWORD>(fy), 0);
        m_pInnerEffect = pGrid;
    }

    auto* pEnclosure = new CKesEnclosure;
    m_pEffect = pEnclosure;
    const auto dwBase = static_cast<DWORD>(lBase);
    // The enclosure takes the grid or material effect as its inner effect; wall stiffness is
    // m_lForce scaled by the force strength, saturation the scaled base.
    pEnclosure->Initialize(pDevice,
                           {.rc = m_rcBounds,
                            .lTopBottomStiffness = lForce,
                            .lLeftRightStiffness = lForce,
                            .dwTopBottomWallWidth = 50,
                            .dwLeftRightWallWidth = 50,
                            .dwTopBottomSaturation = dwBase,
                            .dwLeftRightSaturation = dwBase,
                            .dwWallMask = kKesWallFacesSolid},
                           m_pInnerEffect);
    ApplyWallFriction();
}

void CBoxShape::MoveEffect(const POINT* pOrigin)
{
    if (m_pEffect == nullptr) {
        return;
    }
    RECT rc = m_rcBounds;
    // The view-relative bounds are shifted by the origin into screen coordinates, for both the
    // enclosure and the material effect.
    OffsetRect(&rc, pOrigin->x, pOrigin->y);
    static_cast<CKesEnclosure*>(m_pEffect)->ChangeRect(&rc);
    MoveMaterialEffect(rc);
}
