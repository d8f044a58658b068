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

CShape* MakeDisc(const SceneShapeSpec& spec, CKesDevice* pDevice)
{
    auto* p = new CDiscShape;
    p->m_crLine = spec.crLine;
    p->m_crFill = spec.crFill;
    p->m_nLineWidth = spec.nLineWidth;
    p->m_ptCenter = spec.ptCenter;
    p->m_nRadius = spec.nRadius;
    p->UpdateBounds();
    SetWalls(p, SceneWallsOf(spec));
    if (spec.damper.has_value()) {
        // Made here, not by the disc, and so at the strength of the moment
        // the scene is built.
        auto* pDamper = new CKesDamper;
        pDamper->Initialize(
            pDevice, spec.damper->dwDamping,
            static_cast<DWORD>(ScaleForce(static_cast<LONG>(spec.damper->dwSaturation))), 1, 3, 1,
            1, 0);
        p->m_pInnerEffect = pDamper;
    }
    return p;
}

CShape* MakeRing(const SceneShapeSpec& spec)
{
    auto* p = new CRingShape;
    p->m_crLine = spec.crLine;
    p->m_ptCenter = spec.ptCenter;
    p->m_rcBounds = spec.rcBounds;
    SetWalls(p, SceneWallsOf(spec));
    return p;
}

CShape* MakeBox(const SceneShapeSpec& spec)
{
    auto* p = new CBoxShape;
    p->m_crLine = spec.crLine;
    p->m_crFill = spec.crFill;
    p->m_nLineWidth = spec.nLineWidth;
    p->m_rcBounds = spec.rcBounds;
    p->m_lForce = SceneWallsOf(spec).lStiffness;
    if (spec.grid.has_value()) {
        p->m_nGridX = spec.grid->nSpacingX;
        p->m_nGridY = spec.grid->nSpacingY;
    }
    return p;
}

}  // namespace

void BuildSceneShapes(CShapeScene* pScene, const SceneDocument& document, CKesDevice* pDevice)
{
    for (const SceneShapeSpec& spec : document.shapes) {
        switch (spec.kind) {
        case SceneShapeKind::Disc:
            pScene->Add(MakeDisc(spec, pDevice));
            break;
        case SceneShapeKind::Ring:
            pScene->Add(MakeRing(spec));
            break;
        case SceneShapeKind::Box:
            pScene->Add(MakeBox(spec));
            break;
        }
    }
}
