#include "scene/scene_table.h"

#include <array>
#include <cstring>

#include "platform/resource_ids.h"

// The builders, one file each (scene/<name>_scene.cpp).
void BuildEdgesScene(CShapeScene* pScene, CKesDevice* pDevice);
void EdgesAfterClip(CShapeScene* pScene, int nTaken, POINT ptIn, POINT* pPoint);
void BuildTexturesScene(CShapeScene* pScene, CKesDevice* pDevice);

namespace {
constexpr std::array<SceneRow, 2> kScenes{{
    {ID_VIEW_EDGES, "edges", "Edges Demo", TRUE, &BuildEdgesScene, &EdgesAfterClip},
    {ID_VIEW_TEXTURES, "textures", "Textures Demo", FALSE, &BuildTexturesScene, nullptr},
}};
}  // namespace

std::span<const SceneRow> Scenes() { return kScenes; }

const SceneRow* FindScene(UINT nCommand)
{
    for (const SceneRow& row : kScenes) {
        if (row.nCommand == nCommand) {
            return &row;
        }
    }
    return nullptr;
}

const SceneRow* FindSceneByKey(const char* pszKey)
{
    for (const SceneRow& row : kScenes) {
        if (pszKey != nullptr && std::strcmp(row.pszKey, pszKey) == 0) {
            return &row;
        }
    }
    return nullptr;
}
