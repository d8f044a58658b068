#include "scene/shape_scene.h"

#include "forcelib/effects/kes_effect.h"
#include "scene/scene_table.h"
#include "shapes/shape.h"

const int g_nToolbarHeight = 50;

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

void CShapeScene::Build(UINT nSceneId, CKesDevice* pDevice)
{
    Clear();
    m_nSceneId = nSceneId;
    if (const SceneRow* pRow = FindScene(nSceneId); pRow != nullptr) {
        pRow->pfnBuild(this, pDevice);
    }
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
    pOrigin->y += g_nToolbarHeight;
    for (int i = 0; i < m_nShapes; ++i) {
        m_apShapes[i]->MoveEffect(pOrigin);
    }
}

void CShapeScene::StartEffects()
{
    for (int i = 0; i < m_nShapes; ++i) {
        if (m_apShapes[i]->m_pEffect != nullptr) {
            m_apShapes[i]->m_pEffect->Start(KES_INFINITE, 0, TRUE);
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
        if (const SceneRow* pRow = Row(); pRow != nullptr && pRow->pfnAfterClip != nullptr) {
            pRow->pfnAfterClip(this, i, ptIn, pPoint);
        }
        return;
    }
}

const SceneRow* CShapeScene::Row()
{
    if (m_pRow == nullptr || m_nRowSceneId != m_nSceneId) {
        m_pRow = FindScene(m_nSceneId);
        m_nRowSceneId = m_nSceneId;
    }
    return m_pRow;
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
