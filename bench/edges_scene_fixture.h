#pragma once
// The Edges scene running on an open device, placed so that view and screen
// coordinates coincide.

#include "forcelib/kes_device.h"
#include "platform/resource_ids.h"
#include "scene/shape_scene.h"

inline void StartEdgesScene(CKesDevice& device, CShapeScene& scene)
{
    device.Core()->Open();
    BuildAndStartScene(&scene, ID_VIEW_EDGES, &device);
}
