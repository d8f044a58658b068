// The Edges scene: walls of every kind. Two red discs overlap, and the rule
// that settles points caught by both belongs to this scene alone.

#include <cstdint>

#include "forcelib/engine/kes_model.h"
#include "scene/shape_rows.h"
#include "scene/shape_scene.h"
#include "shapes/ring_shape.h"

namespace {

// List positions of the two overlapping red discs.
constexpr int kLargeRedDisc = 2;
constexpr int kSmallRedDisc = 3;
// The two places where their rims cross, each just outside both rims.
constexpr POINT kCreaseA{321, 77};
constexpr POINT kCreaseB{252, 147};

CShape* MakeRing()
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

std::int64_t SquaredDistance(POINT a, POINT b)
{
    const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
    const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

void BuildEdgesScene(CShapeScene* pScene, CKesDevice*)
{
    constexpr DWORD kSolid = kKesSolidWallMask;
    pScene->Add(
        MakeDisc({RGB(0, 0, 0), RGB(0, 255, 0), 1, {650, 115}, 75, 73, -10000, 10000, 255}));
    pScene->Add(MakeBox({RGB(0, 0, 0), RGB(255, 0, 255), 1, {400, 400, 700, 500}, -10000, 0, 0}));
    pScene->Add(
        MakeDisc({RGB(200, 0, 0), RGB(200, 0, 0), 1, {350, 175}, 100, 98, -10000, 10000, kSolid}));
    pScene->Add(
        MakeDisc({RGB(200, 0, 0), RGB(200, 0, 0), 1, {275, 100}, 50, 48, -10000, 10000, kSolid}));
    pScene->Add(MakeRing());
}

// Without this rule a point pushed out of one of the overlapping discs can
// land inside the other; it goes to the nearer crease instead.
void EdgesAfterClip(CShapeScene* pScene, int nTaken, POINT ptIn, POINT* pPoint)
{
    if (nTaken != kLargeRedDisc && nTaken != kSmallRedDisc) {
        return;
    }
    const int nOther = kLargeRedDisc + kSmallRedDisc - nTaken;
    if (nOther >= pScene->m_nShapes) {
        return;
    }
    if (pScene->m_apShapes[nOther]->ClipPoint(pPoint)) {
        *pPoint =
            SquaredDistance(ptIn, kCreaseA) < SquaredDistance(ptIn, kCreaseB) ? kCreaseA : kCreaseB;
    }
}
