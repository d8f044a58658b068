/*
 * Turns the plain rows the scene builders use into heap-allocated disc and box shapes, copying
 * each field across. The caller owns the returned shape until a scene takes it through
 * CShapeScene::Add.
 */
#include "scene/shape_rows.h"

#include "shapes/box_shape.h"
#include "shapes/disc_shape.h"

CShape* MakeDisc(const DiscRow& row, CKesEffect* pInner)
{
    auto* p = new CDiscShape;
    p->m_crLine = row.crLine;
    p->m_crFill = row.crFill;
    p->m_nLineWidth = row.nLineWidth;
    p->m_ptCenter = row.ptCenter;
    p->m_nRadius = row.nRadius;
    p->m_nWallWidth = row.nWallWidth;
    p->m_lForce = row.lForce;
    p->m_dwForceLimit = row.dwForceLimit;
    // Must come after the centre and radius are copied, since the disc's bounds are computed from
    // them.
    p->UpdateBounds();
    p->m_dwWallMask = row.dwWallMask;
    p->m_pInnerEffect = pInner;
    return p;
}

CShape* MakeBox(const BoxRow& row)
{
    auto* p = new CBoxShape;
    p->m_crLine = row.crLine;
    p->m_crFill = row.crFill;
    p->m_nLineWidth = row.nLineWidth;
    p->m_rcBounds = row.rcBounds;
    p->m_lForce = row.lForce;
    p->m_nGridX = row.nGridX;
    p->m_nGridY = row.nGridY;
    return p;
}
