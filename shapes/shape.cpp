/*
 * Holds what every shape shares: force-strength scaling and range-checked truncation, ownership of
 * the main, inner and material effects, the material effects made from m_materials, and the
 * drawing of reach circles, texture fills, anchor dots and captions. Subclasses call
 * CreateMaterialEffects before building their main effect, so that a material inner effect can be
 * handed to it, and call ApplyWallFriction once m_pEffect exists. StartEffects starts the main and
 * material effects, and the destructor deletes all three.
 */
#include "shapes/shape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "forcelib/effects/kes_effect.h"
#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/effects/kes_enclosure.h"
#include "forcelib/effects/kes_materials.h"
#include "shapes/force_strength.h"

// ScaleForce reads this each time an effect is made; zero turns every scaled force off.
int g_nForcePercent = 100;

LONG ScaleForce(LONG lValue)
{
    const int nPercent = g_nForcePercent;
    if (nPercent == 0) {
        return 0;
    }
    // A 64-bit product gives the same result as a 32-bit one for every value
    // the scenes use, and cannot overflow for any other.
    const std::int64_t scaled = static_cast<std::int64_t>(lValue) * nPercent / 100;
    return static_cast<LONG>(scaled);
}

int TruncToInt(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // Casting NaN or an out-of-range value to int is undefined, so NaN maps to 0 and anything else
    // outside int's range to the nearest limit.
    constexpr double kMin = std::numeric_limits<int>::min();
    constexpr double kMax = std::numeric_limits<int>::max();
    if (value <= kMin) {
        return std::numeric_limits<int>::min();
    }
    if (value >= kMax) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

CShape::CShape()
    : m_crLine(0),
      m_crFill(0),
      m_ptCenter{0, 0},
      m_rcBounds{0, 0, 0, 0},
      m_nLineWidth(1),
      m_nWallWidth(1),
      m_pEffect(nullptr),
      m_pInnerEffect(nullptr),
      m_lForce(-10000),
      m_bClips(TRUE),
      m_pMaterialEffect(nullptr)
{
}

CShape::~CShape()
{
    // The shape owns all three effects; one effect given to two shapes would be deleted twice.
    delete m_pEffect;
    delete m_pInnerEffect;
    delete m_pMaterialEffect;
}

void CShape::Draw(CDC*) {}

BOOL CShape::ClipPoint(POINT*) { return FALSE; }

void CShape::CreateEffect(CKesDevice*) {}

void CShape::MoveEffect(const POINT*) {}

namespace {

DWORD ScaleUnsigned(DWORD dwValue)
{
    // Values above 0x7FFFFFFF are clamped first, so the conversion to LONG stays non-negative.
    return static_cast<DWORD>(ScaleForce(static_cast<LONG>(std::min<DWORD>(dwValue, 0x7FFFFFFF))));
}

}  // namespace

double MagnetReachPixels(const CKesMagnet::Params& params)
{
    const double perPixel = std::fabs(static_cast<double>(params.lStiffness)) * 0.1;
    // The reach is the pull-off force over a tenth of the stiffness per pixel: stiffness 1000 and
    // pull-off 5000 give 50 pixels; zero stiffness gives no reach.
    return perPixel > 0.0 ? static_cast<double>(params.dwPullOff) / perPixel : 0.0;
}

void CShape::CreateMaterialEffects(CKesDevice* pDevice)
{
    const ShapeMaterials& m = m_materials;
    // At most one inner material is made, in the order friction, vibration, texture, and only when
    // no inner effect is set yet, such as a disc's damper.
    if (m_pInnerEffect == nullptr) {
        if (m.friction.has_value()) {
            CKesFriction::Params p = *m.friction;
            p.dwStaticForce = ScaleUnsigned(p.dwStaticForce);
            p.dwDynamicForce = ScaleUnsigned(p.dwDynamicForce);
            auto* pFriction = new CKesFriction;
            pFriction->Initialize(pDevice, p);
            m_pInnerEffect = pFriction;
        } else if (m.vibration.has_value()) {
            CKesVibration::Params p = *m.vibration;
            p.dwMagnitude = ScaleUnsigned(p.dwMagnitude);
            auto* pVibration = new CKesVibration;
            pVibration->Initialize(pDevice, p);
            m_pInnerEffect = pVibration;
        } else if (m.texture.has_value()) {
            CKesTexture::Params p = *m.texture;
            p.dwMagnitude = ScaleUnsigned(p.dwMagnitude);
            p.dwSaturation = ScaleUnsigned(p.dwSaturation);
            auto* pTexture = new CKesTexture;
            pTexture->Initialize(pDevice, p);
            m_pInnerEffect = pTexture;
        }
    }
    // A magnet wins over a spring; the magnet covers the shape's bounds, and the spring is
    // anchored at its centre.
    if (m_pMaterialEffect == nullptr) {
        if (m.magnet.has_value()) {
            CKesMagnet::Params p = *m.magnet;
            p.rc = m_rcBounds;
            p.lStiffness = ScaleForce(p.lStiffness);
            p.dwPullOff = ScaleUnsigned(p.dwPullOff);
            p.dwDamping = ScaleUnsigned(p.dwDamping);
            auto* pMagnet = new CKesMagnet;
            pMagnet->Initialize(pDevice, p);
            m_pMaterialEffect = pMagnet;
        } else if (m.spring.has_value()) {
            CKesSpring::Params p = *m.spring;
            p.ptAnchor = m_ptCenter;
            // As far as the shape's rim.
            const LONG nHalf =
                std::min(m_rcBounds.right - m_rcBounds.left, m_rcBounds.bottom - m_rcBounds.top) /
                2;
            // Example: bounds 350 by 350 give a reach of 175; inverted bounds give a negative
            // half, clamped to 0.
            p.dwReach = static_cast<DWORD>(std::max<LONG>(nHalf, 0));
            p.lStiffness = ScaleForce(p.lStiffness);
            p.dwSaturation = ScaleUnsigned(p.dwSaturation);
            auto* pSpring = new CKesSpring;
            pSpring->Initialize(pDevice, p);
            m_pMaterialEffect = pSpring;
        }
    }
}

void CShape::MoveMaterialEffect(const RECT& rcScreen)
{
    if (m_pMaterialEffect == nullptr) {
        return;
    }
    if (m_materials.magnet.has_value()) {
        static_cast<CKesMagnet*>(m_pMaterialEffect)->ChangeRect(&rcScreen);
    } else if (m_materials.spring.has_value()) {
        // The anchor moves by the same offset as the bounds did, so it stays at the shape's centre
        // in screen coordinates.
        const POINT ptAnchor{m_ptCenter.x + (rcScreen.left - m_rcBounds.left),
                             m_ptCenter.y + (rcScreen.top - m_rcBounds.top)};
        static_cast<CKesSpring*>(m_pMaterialEffect)->ChangeAnchor(ptAnchor);
    }
}

void CShape::ApplyWallFriction()
{
    const DWORD s = m_materials.dwStaticFriction;
    const DWORD d = m_materials.dwDynamicFriction;
    // With both friction values zero, the wall effect is left as it was made.
    if (m_pEffect == nullptr || (s == 0 && d == 0)) {
        return;
    }
    // Only ellipse and enclosure walls take surface friction; any other main effect is left
    // unchanged.
    if (auto* pEllipse = dynamic_cast<CKesEllipse*>(m_pEffect)) {
        pEllipse->SetSurfaceFriction(s, d);
    } else if (auto* pEnclosure = dynamic_cast<CKesEnclosure*>(m_pEffect)) {
        pEnclosure->SetSurfaceFriction(s, d);
    }
}

void CShape::StartEffects()
{
    if (m_pEffect != nullptr) {
        // m_pInnerEffect is not started here; StartEffects starts only the main and material
        // effects.
        m_pEffect->Start(KES_INFINITE, 0, TRUE);
    }
    if (m_pMaterialEffect != nullptr) {
        m_pMaterialEffect->Start(KES_INFINITE, 0, TRUE);
    }
}

void CShape::DrawMaterials(CDC* pDC, const RECT& rc, BOOL bEllipse)
{
    const ShapeMaterials& m = m_materials;
    if (m.texture.has_value() && m.texture->pMap != nullptr) {
        const KesHeightMap& map = *m.texture->pMap;
        // Inside the outline, so the pen's edge stays as drawn.
        RECT inside = rc;
        // Pulled in by the line width on every side, while the image stays anchored at the outer
        // corner rc.left, rc.top.
        InflateRect(&inside, -m_nLineWidth, -m_nLineWidth);
        CBrush brush(m_crFill);
        CBrush* pOld = pDC->SelectObject(&brush);
        // Laid from the shape's own corner, as the force lays it.
        const CDCGreyImage image{map.nWidth, map.nHeight, map.heights.data()};
        pDC->FillWithImage(inside, POINT{rc.left, rc.top}, image,
                           static_cast<int>(m.texture->dwPixelsPerTexel), bEllipse);
        pDC->SelectObject(pOld);
    }
    if (m.spring.has_value() ||
        (m.magnet.has_value() && !(m.magnet->dwTarget != CKesMagnet::KES_MAGNET_CENTER))) {
        // A dot where the pull leads.
        CPen pen(PS_SOLID, 1, m_crLine);
        CBrush brush(m_crLine);
        CPen* pOldPen = pDC->SelectObject(&pen);
        CBrush* pOldBrush = pDC->SelectObject(&brush);
        const POINT c = m_ptCenter;
        pDC->Ellipse(c.x - 3, c.y - 3, c.x + 4, c.y + 4);
        pDC->SelectObject(pOldPen);
        pDC->SelectObject(pOldBrush);
    }
}

void CShape::DrawReach(CDC* pDC)
{
    // The reach circle is drawn only for a magnet whose target is the centre.
    if (!m_materials.magnet.has_value() ||
        (m_materials.magnet->dwTarget != CKesMagnet::KES_MAGNET_CENTER)) {
        return;
    }
    // The circle within which the magnet pulls, under the shape.
    const int r = TruncToInt(MagnetReachPixels(*m_materials.magnet));
    if (r <= 0) {
        return;
    }
    CPen pen(PS_SOLID, 1, m_crLine);
    CBrush brush(RGB(255, 255, 255));
    CPen* pOldPen = pDC->SelectObject(&pen);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    const POINT c = m_ptCenter;
    // The extra pixel on the right and bottom makes the circle span 2r+1 pixels centred on c: r =
    // 50 at (200, 200) covers 150 to 250.
    pDC->Ellipse(c.x - r, c.y - r, c.x + r + 1, c.y + r + 1);
    pDC->SelectObject(pOldPen);
    pDC->SelectObject(pOldBrush);
}

LONG CShape::DrawnBottom() const
{
    LONG bottom = m_rcBounds.bottom;
    if (m_materials.magnet.has_value() &&
        !(m_materials.magnet->dwTarget != CKesMagnet::KES_MAGNET_CENTER)) {
        // The reach circle can hang below the bounds: centre y 200 with reach 50 gives 251, the
        // first row below the circle.
        bottom = std::max<LONG>(bottom, m_ptCenter.y +
                                            TruncToInt(MagnetReachPixels(*m_materials.magnet)) + 1);
    }
    return bottom;
}

void CShape::DrawCaption(CDC* pDC)
{
    if (m_strCaption.empty()) {
        return;
    }
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* pOld = pDC->SelectObject(&pen);
    const LONG cx = m_rcBounds.left + (m_rcBounds.right - m_rcBounds.left) / 2;
    // Centred across the bounds and four pixels below whatever the shape draws lowest, so the
    // caption never overlaps its own shape.
    pDC->TextOutCentered(cx, DrawnBottom() + 4, m_strCaption);
    pDC->SelectObject(pOld);
}
