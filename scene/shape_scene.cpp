#include "scene/shape_scene.h"

#include <cstdint>

#include "forcelib/kes_effect.h"
#include "platform/resource_ids.h"
#include "shapes/shape.h"

const int g_nToolbarHeight = 50;

namespace {
// The two places where the rims of the overlapping discs 2 and 3 of the
// Edges scene cross, each just outside both rims.
constexpr POINT kCreaseA{321, 77};
constexpr POINT kCreaseB{252, 147};

std::int64_t SquaredDistance(POINT a, POINT b)
{
    const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
    const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}
}  // namespace

CShapeScene::CShapeScene() : m_apShapes{}, m_nShapes(0), m_nSceneId(0) {}

CShapeScene::~CShapeScene() { Clear(); }

void CShapeScene::Clear()
{
    for (int i = 0; i < m_nShapes; ++i) {
        if (m_apShapes[i] != nullptr) {
            delete m_apShapes[i];
            m_apShapes[i] = nullptr;
        }
    }
    m_nShapes = 0;
}

void CShapeScene::CreateEffects(CKesDevice* pDevice)
{
    for (int i = 0; i < m_nShapes; ++i) {
        m_apShapes[i]->CreateEffect(pDevice);
    }
}

void CShapeScene::MoveEffects(POINT* pOrigin)
{
    pOrigin->y += g_nToolbarHeight;
    for (int i = 0; i < m_nShapes; ++i) {
        m_apShapes[i]->MoveEffect(pOrigin);
    }
}

void CShapeScene::StartEffects()
{
    for (int i = 0; i < m_nShapes; ++i) {
        if (m_apShapes[i]->m_pEffect != nullptr) {
            m_apShapes[i]->m_pEffect->Start(0x80000000u, 0, TRUE);
        }
    }
}

void CShapeScene::Draw(CDC* pDC)
{
    for (int i = 0; i < m_nShapes; ++i) {
        m_apShapes[i]->Draw(pDC);
    }
}

void CShapeScene::ClipPoint(POINT* pPoint)
{
    const POINT ptIn = *pPoint;
    for (int i = 0; i < m_nShapes; ++i) {
        if (!m_apShapes[i]->ClipPoint(pPoint)) {
            continue;
        }
        // Without this rule a point pushed out of one of the overlapping
        // discs can land inside the other.
        if (m_nSceneId == ID_VIEW_EDGES && (i == 2 || i == 3) && 5 - i < m_nShapes) {
            if (m_apShapes[5 - i]->ClipPoint(pPoint)) {
                *pPoint = SquaredDistance(ptIn, kCreaseA) < SquaredDistance(ptIn, kCreaseB)
                              ? kCreaseA
                              : kCreaseB;
            }
        }
        return;
    }
}
