// Shapes from a scene document: each shape of the list made with its
// document's values, and its effects' parameters at full strength; the
// shapes scale them when they make their effects.

#include "forcelib/effects/kes_damper.h"
#include "forcelib/effects/kes_materials.h"
#include "scene/scene_document.h"
#include "scene/scene_values.h"
#include "scene/shape_scene.h"
#include "shapes/box_shape.h"
#include "shapes/disc_shape.h"
#include "shapes/ring_shape.h"

namespace {

// What the shape is made of besides its walls, and its caption.
void SetMaterials(CShape* p, const SceneShapeData& shape)
{
    p->m_strCaption = shape.strCaption;
    // The document's bool becomes the shape's TRUE or FALSE.
    p->m_bClips = shape.bClips ? TRUE : FALSE;
    ShapeMaterials& m = p->m_materials;
    // Wall friction is copied only when the document gives walls; otherwise the materials keep
    // their starting values.
    if (shape.walls.has_value()) {
        m.dwStaticFriction = shape.walls->dwStaticFriction;
        m.dwDynamicFriction = shape.walls->dwDynamicFriction;
    }
    if (shape.friction.has_value()) {
        m.friction = CKesFriction::Params{shape.friction->dwStatic, shape.friction->dwDynamic, 0};
    }
    if (shape.vibration.has_value()) {
        const SceneVibration& v = *shape.vibration;
        CKesVibration::Params params;
        switch (v.waveform) {
        case SceneWaveform::Sine:
            params.dwWaveform = CKesVibration::KES_WAVE_SINE;
            break;
        case SceneWaveform::Square:
            params.dwWaveform = CKesVibration::KES_WAVE_SQUARE;
            break;
        case SceneWaveform::Sawtooth:
            params.dwWaveform = CKesVibration::KES_WAVE_SAWTOOTH;
            break;
        }
        // Converts Hz to millihertz: 50 Hz becomes 50000.
        params.dwFrequencyMilliHz = v.dwFrequencyHz * 1000;
        params.dwMagnitude = v.dwMagnitude;
        // Only the document's across-motion value is translated; any other direction passes
        // through unchanged.
        params.lDirection =
            v.lDirection == kSceneAcrossMotion ? CKesVibration::kAcrossMotion : v.lDirection;
        m.vibration = params;
    }
    // A texture with no map is skipped entirely.
    if (shape.texture.has_value() && shape.texture->pMap != nullptr) {
        const SceneTexture& t = *shape.texture;
        CKesTexture::Params params;
        params.pMap = t.pMap;
        params.dwPixelsPerTexel = static_cast<DWORD>(t.nPixelsPerTexel);
        params.dwMagnitude = t.dwMagnitude;
        params.dwSaturation = t.dwSaturation;
        params.dwGain =
            t.bPressed ? CKesTexture::KES_TEXTURE_PRESSED : CKesTexture::KES_TEXTURE_FIXED;
        m.texture = params;
    }
    if (shape.magnet.has_value()) {
        const SceneMagnet& g = *shape.magnet;
        CKesMagnet::Params params;
        // An outline magnet pulls to the rectangle on a box and to an ellipse on a disc or ring;
        // otherwise it pulls to the centre.
        params.dwTarget = g.bOutline
                              ? (shape.kind == SceneShapeKind::Box ? CKesMagnet::KES_MAGNET_RECT
                                                                   : CKesMagnet::KES_MAGNET_ELLIPSE)
                              : CKesMagnet::KES_MAGNET_CENTER;
        params.lStiffness = g.lStiffness;
        params.dwPullOff = g.dwPullOff;
        params.dwDamping = g.dwDamping;
        m.magnet = params;
    }
    if (shape.spring.has_value()) {
        CKesSpring::Params params;
        params.lStiffness = shape.spring->lStiffness;
        params.dwSaturation = shape.spring->dwSaturation;
        m.spring = params;
    }
}

// A disc comes through here too, as a CRingShape, and takes all four wall values.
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
    // Called once the centre and radius are set; a ring instead takes its bounds straight from the
    // document.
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
    // Materials are set last, after the walls and the damper.
    SetMaterials(p, shape);
    return p;
}

CShape* MakeRing(const SceneShapeData& shape)
{
    auto* p = new CRingShape;
    p->m_crLine = shape.crLine;
    p->m_ptCenter = shape.ptCenter;
    p->m_rcBounds = shape.rcBounds;
    SetWalls(p, SceneWallsOf(shape));
    SetMaterials(p, shape);
    return p;
}

CShape* MakeBox(const SceneShapeData& shape)
{
    auto* p = new CBoxShape;
    p->m_crLine = shape.crLine;
    p->m_crFill = shape.crFill;
    p->m_nLineWidth = shape.nLineWidth;
    p->m_rcBounds = shape.rcBounds;
    // A box takes only the stiffness from its walls; width, saturation and faces are not used.
    p->m_lForce = SceneWallsOf(shape).lStiffness;
    // Without a grid, the spacings stay as the new box has them.
    if (shape.grid.has_value()) {
        p->m_nGridX = shape.grid->nSpacingX;
        p->m_nGridY = shape.grid->nSpacingY;
    }
    SetMaterials(p, shape);
    return p;
}

}  // namespace

// Shapes are added in document order, so each shape's list position matches its place in the
// document; a kind outside the three adds nothing.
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
