#pragma once
// The Edges scene running on an open device, placed so that view and screen
// coordinates coincide (the scene adds the toolbar band to the origin).

#include "forcelib/kes_device.h"
#include "platform/resource_ids.h"
#include "scene/shape_scene.h"

inline void StartEdgesScene(CKesDevice& device, CShapeScene& scene)
{
    device.Core()->Open();
    scene.Build(ID_VIEW_EDGES, &device);
    scene.CreateEffects(&device);
    POINT origin{0, -50};
    scene.MoveEffects(&origin);
    scene.StartEffects();
}
