#include "scene/shape_scene.h"

#include <cstdint>

#include "forcelib/effects/kes_effect.h"
#include "scene/scene_table.h"
#include "shapes/shape.h"

const int g_nToolbarHeight = 50;

CShapeScene::CShapeScene() : m_apShapes{}, m_nShapes(0), m_nSceneId(0) {}

CShapeScene::~CShapeScene() { Clear(); }

namespace {
// The device core of the scene's effects: a scene's effects all live on the
// one device they were made on.
KesDeviceCorePtr CoreOf(CShape* const* apShapes, int nShapes)
{
    for (int i = 0; i < nShapes; ++i) {
        if (apShapes[i]->m_pEffect != nullptr && apShapes[i]->m_pEffect->IsInitialized()) {
            return apShapes[i]->m_pEffect->DeviceCore();
        }
    }
    return nullptr;
}
}  // namespace

void CShapeScene::Clear()
{
    // One snapshot for the whole scene going, not one per effect.
    const KesPublicationHold hold(CoreOf(m_apShapes, m_nShapes));
    for (int i = 0; i < m_nShapes; ++i) {
        if (m_apShapes[i] != nullptr) {
            delete m_apShapes[i];
            m_apShapes[i] = nullptr;
        }
    }
    m_nShapes = 0;
    m_pDocument.reset();
}

void CShapeScene::Build(UINT nSceneId, CKesDevice* pDevice)
{
    const SceneRow* pRow = FindScene(nSceneId);
    Build(nSceneId, pRow != nullptr ? pRow->pDocument : nullptr, pDevice);
}

void CShapeScene::Build(UINT nSceneId, std::shared_ptr<const SceneDocument> pDocument,
                        CKesDevice* pDevice)
{
    Clear();
    m_nSceneId = nSceneId;
    if (pDocument == nullptr) {
        return;
    }
    BuildSceneShapes(this, *pDocument, pDevice);
    m_pDocument = std::move(pDocument);
}

void CShapeScene::Add(CShape* pShape)
{
    if (m_nShapes >= kMaxShapes) {
        delete pShape;
        return;
    }
    m_apShapes[m_nShapes++] = pShape;
}

void CShapeScene::CreateEffects(CKesDevice* pDevice)
{
    for (int i = 0; i < m_nShapes; ++i) {
        m_apShapes[i]->CreateEffect(pDevice);
    }
}

void CShapeScene::MoveEffects(POINT* pOrigin)
{
    const KesPublicationHold hold(CoreOf(m_apShapes, m_nShapes));
    pOrigin->y += g_nToolbarHeight;
    for (int i = 0; i < m_nShapes; ++i) {
        m_apShapes[i]->MoveEffect(pOrigin);
    }
}

void CShapeScene::StartEffects()
{
    const KesPublicationHold hold(CoreOf(m_apShapes, m_nShapes));
    for (int i = 0; i < m_nShapes; ++i) {
        m_apShapes[i]->StartEffects();
    }
}

void CShapeScene::Draw(CDC* pDC)
{
    DrawShapes(pDC);
    // Captions over every shape, so that none hides one.
    DrawCaptions(pDC);
}

void CShapeScene::DrawShapes(CDC* pDC)
{
    for (int i = 0; i < m_nShapes; ++i) {
        m_apShapes[i]->Draw(pDC);
    }
}

void CShapeScene::DrawCaptions(CDC* pDC)
{
    for (int i = 0; i < m_nShapes; ++i) {
        m_apShapes[i]->DrawCaption(pDC);
    }
}

void CShapeScene::ClipPoint(POINT* pPoint)
{
    const POINT ptIn = *pPoint;
    for (int i = 0; i < m_nShapes; ++i) {
        if (!m_apShapes[i]->m_bClips || !m_apShapes[i]->ClipPoint(pPoint)) {
            continue;
        }
        if (m_pDocument != nullptr && m_pDocument->crease.has_value()) {
            ApplyCrease(i, ptIn, pPoint);
        }
        return;
    }
}

namespace {
std::int64_t SquaredDistance(POINT a, POINT b)
{
    const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
    const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}
}  // namespace

// Without the rule a point pushed out of one of two overlapping shapes can
// land inside the other; it goes to the nearer of the two crease points
// instead, nearer to where the pointer was.
void CShapeScene::ApplyCrease(int nTaken, POINT ptIn, POINT* pPoint)
{
    const SceneCreaseRule& rule = *m_pDocument->crease;
    if (nTaken != rule.nFirst && nTaken != rule.nSecond) {
        return;
    }
    const int nOther = nTaken == rule.nFirst ? rule.nSecond : rule.nFirst;
    if (nOther < 0 || nOther >= m_nShapes) {
        return;
    }
    if (m_apShapes[nOther]->ClipPoint(pPoint)) {
        *pPoint =
            SquaredDistance(ptIn, rule.ptA) < SquaredDistance(ptIn, rule.ptB) ? rule.ptA : rule.ptB;
    }
}

void BuildAndStartScene(CShapeScene* pScene, UINT nSceneId, CKesDevice* pDevice, POINT ptViewOrigin)
{
    pScene->Build(nSceneId, pDevice);
    pScene->CreateEffects(pDevice);
    // MoveEffects takes the frame's client origin, above the toolbar band.
    POINT origin{ptViewOrigin.x, ptViewOrigin.y - g_nToolbarHeight};
    pScene->MoveEffects(&origin);
    pScene->StartEffects();
}
