// The Textures scene: a damped disc and three boxes ruled with grid lines.

#include "forcelib/effects/kes_damper.h"
#include "forcelib/engine/kes_model.h"
#include "scene/shape_rows.h"
#include "scene/shape_scene.h"
#include "shapes/shape.h"

// Adds four shapes in list order, which matters to the constraint pass, where the first shape that
// takes the point decides.
void BuildTexturesScene(CShapeScene* pScene, CKesDevice* pDevice)
{
    auto* pDamper = new CKesDamper;
    // The damper's magnitude goes through ScaleForce, so it follows the force strength in force at
    // build time.
    pDamper->Initialize(pDevice, 6000, static_cast<DWORD>(ScaleForce(10000)), 1, 3, 1, 1, 0);
    // The disc takes ownership of the damper as its inner effect.
    pScene->Add(MakeDisc(
        {RGB(0, 0, 0), RGB(0, 0, 255), 1, {200, 200}, 175, 0, 0, 0, kKesSolidWallMask}, pDamper));
    pScene->Add(MakeBox({RGB(255, 0, 0), RGB(255, 255, 255), 1, {325, 350, 477, 502}, 0, 8, 8}));
    pScene->Add(
        MakeBox({RGB(200, 200, 10), RGB(255, 255, 255), 2, {575, 325, 775, 525}, 0, 25, 0}));
    pScene->Add(MakeBox({RGB(0, 255, 0), RGB(255, 255, 255), 2, {425, 50, 725, 254}, 0, 0, 12}));
}
