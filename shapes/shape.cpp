#include "shapes/shape.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "forcelib/effects/kes_effect.h"
#include "shapes/force_strength.h"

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
      m_lForce(-10000)
{
}

CShape::~CShape()
{
    delete m_pEffect;
    delete m_pInnerEffect;
}

void CShape::Draw(CDC*) {}

BOOL CShape::ClipPoint(POINT*) { return FALSE; }

void CShape::CreateEffect(CKesDevice*) {}

void CShape::MoveEffect(const POINT*) {}
