/*
 * Builds the Edges and Textures scenes into a CShapeScene from rows of fixed values. It also holds
 * the force strength in effect, and the Forces level table with its lookup.
 */
#include "scene/demo_scenes.h"

#include <new>

#include "forcelib/kes_damper.h"
#include "platform/resource_ids.h"
#include "scene/shape_scene.h"
#include "shapes/box_shape.h"
#include "shapes/disc_shape.h"
#include "shapes/ring_shape.h"

// Starts at full strength.
int g_nForcePercent = 100;

const ForceLevel g_aForceLevels[5] = {
    {ID_FORCES_OFF, 0},     {ID_FORCES_MIN, 16},  {ID_FORCES_WEAK, 33},
    {ID_FORCES_MEDIUM, 58}, {ID_FORCES_MAX, 100},
};

// Scans the five levels in order; any id not among them gives -1.
int ForcePercentOf(UINT nCommand)
{
    for (const ForceLevel& level : g_aForceLevels) {
        if (level.nCommand == nCommand) {
            return level.nPercent;
        }
    }
    return -1;
}

namespace {

// The fields follow the order of the brace rows: {black, green, 1, {650, 115}, 75, 73, -10000,
// 10000, 255} is a disc centred at 650,115 with radius 75, wall width 73, force -10000, limit
// 10000 and wall mask 255.
struct DiscRow {
    COLORREF crLine, crFill;
    int nLineWidth;
    POINT ptCenter;
    int nRadius;
    int nWallWidth;
    LONG lForce;
    DWORD dwForceLimit, dwWallMask;
};

struct BoxRow {
    COLORREF crLine, crFill;
    int nLineWidth;
    RECT rcBounds;
    LONG lForce;
    int nGridX, nGridY;
};

CShape* MakeDisc(const DiscRow& row, CKesEffect* pInner = nullptr)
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
    // UpdateBounds is called once the centre and radius are set.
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

CShape* MakeEdgesRing()
{
    auto* p = new CRingShape;
    p->m_crLine = RGB(0, 0, 220);
    p->m_ptCenter = POINT{125, 315};
    p->m_rcBounds = RECT{83, 230, 167, 400};
    p->m_nWallWidth = 40;
    p->m_lForce = 7500;
    p->m_dwForceLimit = 10000;
    p->m_dwWallMask = 255;
    return p;
}

}  // namespace

void CShapeScene::Build(UINT nSceneId, CKesDevice* pDevice)
{
    // Any id other than Edges or Textures adds no shapes after Clear.
    Clear();
    m_nSceneId = nSceneId;

    if (nSceneId == ID_VIEW_EDGES) {
        m_nShapes = 5;
        m_apShapes[0] =
            MakeDisc({RGB(0, 0, 0), RGB(0, 255, 0), 1, {650, 115}, 75, 73, -10000, 10000, 255});
        m_apShapes[1] =
            MakeBox({RGB(0, 0, 0), RGB(255, 0, 255), 1, {400, 400, 700, 500}, -10000, 0, 0});
        m_apShapes[2] =
            MakeDisc({RGB(200, 0, 0), RGB(200, 0, 0), 1, {350, 175}, 100, 98, -10000, 10000, 102});
        m_apShapes[3] =
            MakeDisc({RGB(200, 0, 0), RGB(200, 0, 0), 1, {275, 100}, 50, 48, -10000, 10000, 102});
        m_apShapes[4] = MakeEdgesRing();
    } else if (nSceneId == ID_VIEW_TEXTURES) {
        m_nShapes = 4;
        auto* pDamper = new CKesDamper;
        // Its saturation goes through ScaleForce once, here, so it keeps the strength that is in
        // force when the scene is built.
        pDamper->Initialize(pDevice, 6000, static_cast<DWORD>(ScaleForce(10000)), 1, 3, 1, 1, 0);
        // A disc with zero wall width and zero force, whose feel comes from the damper passed in.
        m_apShapes[0] =
            MakeDisc({RGB(0, 0, 0), RGB(0, 0, 255), 1, {200, 200}, 175, 0, 0, 0, 102}, pDamper);
        m_apShapes[1] =
            MakeBox({RGB(255, 0, 0), RGB(255, 255, 255), 1, {325, 350, 477, 502}, 0, 8, 8});
        m_apShapes[2] =
            MakeBox({RGB(200, 200, 10), RGB(255, 255, 255), 2, {575, 325, 775, 525}, 0, 25, 0});
        m_apShapes[3] =
            MakeBox({RGB(0, 255, 0), RGB(255, 255, 255), 2, {425, 50, 725, 254}, 0, 0, 12});
    }
}
