// Shapes from a scene document: each shape of the list made with its
// document's values, and its effects' parameters at full strength; the
// shapes scale them when they make their effects.

#include "forcelib/effects/kes_damper.h"
#include "scene/scene_document.h"
#include "scene/scene_values.h"
#include "scene/shape_scene.h"
#include "shapes/box_shape.h"
#include "shapes/disc_shape.h"
#include "shapes/ring_shape.h"

namespace {

void SetWalls(CRingShape* p, const SceneWalls& walls)
{
    p->m_nWallWidth = walls.nWidth;
    p->m_lForce = walls.lStiffness;
    p->m_dwForceLimit = walls.dwSaturation;
    p->m_dwWallMask = walls.dwFaces;
}

CShape* MakeDisc(const SceneShapeData& shape, CKesDevice* pDevice)
{
    auto* p = new CDiscShape;
    p->m_crLine = shape.crLine;
    p->m_crFill = shape.crFill;
    p->m_nLineWidth = shape.nLineWidth;
    p->m_ptCenter = shape.ptCenter;
    p->m_nRadius = shape.nRadius;
    p->UpdateBounds();
    SetWalls(p, SceneWallsOf(shape));
    if (shape.damper.has_value()) {
        // Made here, not by the disc, and so at the strength of the moment
        // the scene is built.
        auto* pDamper = new CKesDamper;
        pDamper->Initialize(
            pDevice, shape.damper->dwDamping,
            static_cast<DWORD>(ScaleForce(static_cast<LONG>(shape.damper->dwSaturation))), 1, 3, 1,
            1, 0);
        p->m_pInnerEffect = pDamper;
    }
    return p;
}

CShape* MakeRing(const SceneShapeData& shape)
{
    auto* p = new CRingShape;
    p->m_crLine = shape.crLine;
    p->m_ptCenter = shape.ptCenter;
    p->m_rcBounds = shape.rcBounds;
    SetWalls(p, SceneWallsOf(shape));
    return p;
}

CShape* MakeBox(const SceneShapeData& shape)
{
    auto* p = new CBoxShape;
    p->m_crLine = shape.crLine;
    p->m_crFill = shape.crFill;
    p->m_nLineWidth = shape.nLineWidth;
    p->m_rcBounds = shape.rcBounds;
    p->m_lForce = SceneWallsOf(shape).lStiffness;
    if (shape.grid.has_value()) {
        p->m_nGridX = shape.grid->nSpacingX;
        p->m_nGridY = shape.grid->nSpacingY;
    }
    return p;
}

}  // namespace

void BuildSceneShapes(CShapeScene* pScene, const SceneDocument& document, CKesDevice* pDevice)
{
    for (const SceneShapeData& shape : document.shapes) {
        switch (shape.kind) {
        case SceneShapeKind::Disc:
            pScene->Add(MakeDisc(shape, pDevice));
            break;
        case SceneShapeKind::Ring:
            pScene->Add(MakeRing(shape));
            break;
        case SceneShapeKind::Box:
            pScene->Add(MakeBox(shape));
            break;
        }
    }
}
