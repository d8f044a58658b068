#pragma once
// The list of shapes the view shows at one time. It owns its shapes and,
// through them, their force effects.

#include <memory>
#include <optional>

#include "platform/cdc.h"
#include "platform/win_types.h"
#include "scene/scene_document.h"

class CShape;
class CKesDevice;

// Height of the band at the top of the frame's client area that the view
// does not cover; fixed, whether or not the toolbar is shown.
extern const int g_nToolbarHeight;

class CShapeScene {
public:
    static constexpr int kMaxShapes = static_cast<int>(kSceneMaxShapes);

    CShapeScene();
    CShapeScene(const CShapeScene&) = delete;
    CShapeScene& operator=(const CShapeScene&) = delete;
    ~CShapeScene();

    // Deletes every shape in use with its effects, and forgets the document
    // they came from; keeps m_nSceneId.
    void Clear();
    // Clears the list and fills it with the scene of nSceneId, a built-in
    // scene or the opened document (FindScene in scene/scene_table.h); any
    // other id leaves it empty.
    void Build(UINT nSceneId, CKesDevice* pDevice);
    // Clears the list and fills it from pDocument, which the scene keeps for
    // its crease rule however the table changes; null leaves it empty.
    void Build(UINT nSceneId, std::shared_ptr<const SceneDocument> pDocument, CKesDevice* pDevice);
    // The document the shapes were built from, or null.
    const std::shared_ptr<const SceneDocument>& Document() const { return m_pDocument; }
    // Appends a shape the scene then owns; for the scene builders. A shape
    // beyond kMaxShapes is deleted.
    void Add(CShape* pShape);
    void CreateEffects(CKesDevice* pDevice);
    // pOrigin: the screen position of the frame's client origin. Its y is
    // raised by g_nToolbarHeight in place, then every effect is re-placed.
    void MoveEffects(POINT* pOrigin);
    void StartEffects();
    // The shapes in list order, then their captions.
    void Draw(CDC* pDC);
    // The two halves of Draw, for a picture that puts something between.
    void DrawShapes(CDC* pDC);
    void DrawCaptions(CDC* pDC);
    // The cursor-constraint pass: the first shape that takes the point
    // decides where it goes, then the document's crease rule, if it has one.
    // Returns nothing; the point is updated in place.
    void ClipPoint(POINT* pPoint);

    CShape* m_apShapes[kMaxShapes];
    int m_nShapes;
    UINT m_nSceneId;

private:
    // Where the point taken by shape nTaken goes when the crease rule
    // applies to it.
    void ApplyCrease(int nTaken, POINT ptIn, POINT* pPoint);

    // The document the scene was built from; its crease rule settles the
    // constraint pass.
    std::shared_ptr<const SceneDocument> m_pDocument;
};

// Builds the scene nSceneId on pDevice and starts every effect, placed for a
// view whose client origin is at ptViewOrigin on the screen: {0, 0} makes
// screen and view coordinates agree. The application places the effects
// itself, since it repaints between building and making the effects.
void BuildAndStartScene(CShapeScene* pScene, UINT nSceneId, CKesDevice* pDevice,
                        POINT ptViewOrigin = POINT{0, 0});
