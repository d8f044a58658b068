#pragma once
// The list of shapes the view shows at one time. It owns its shapes and,
// through them, their force effects.

#include "platform/cdc.h"
#include "platform/win_types.h"

class CShape;
class CKesDevice;

// Height of the band at the top of the frame's client area that the view
// does not cover; fixed, whether or not the toolbar is shown.
extern const int g_nToolbarHeight;

class CShapeScene {
public:
    static constexpr int kMaxShapes = 10;

    CShapeScene();
    CShapeScene(const CShapeScene&) = delete;
    CShapeScene& operator=(const CShapeScene&) = delete;
    ~CShapeScene();

    // Deletes every shape in use with its effects; keeps m_nSceneId.
    void Clear();
    // Clears the list and fills it with the demo scene of nSceneId
    // (ID_VIEW_EDGES or ID_VIEW_TEXTURES); any other id leaves it empty.
    void Build(UINT nSceneId, CKesDevice* pDevice);
    void CreateEffects(CKesDevice* pDevice);
    // pOrigin: the screen position of the frame's client origin. Its y is
    // raised by g_nToolbarHeight in place, then every effect is re-placed.
    void MoveEffects(POINT* pOrigin);
    void StartEffects();
    void Draw(CDC* pDC);
    // The cursor-constraint pass: the first shape that takes the point
    // decides where it goes. Returns nothing; the point is updated in place.
    void ClipPoint(POINT* pPoint);

    CShape* m_apShapes[kMaxShapes];
    int m_nShapes;
    UINT m_nSceneId;
};
