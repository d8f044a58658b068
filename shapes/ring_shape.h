#pragma once
// An elliptical wall: a band that follows the ellipse inscribed in the
// bounds. As a cursor obstacle it keeps the cursor on the nearer side of the
// wall, or with wall mask 102 outside the whole ellipse. It owns one
// ellipse effect of the same size and centre.

#include "shapes/shape.h"

class CRingShape : public CShape {
public:
    CRingShape();
    ~CRingShape() override = default;

    void Draw(CDC* pDC) override;
    BOOL ClipPoint(POINT* pPoint) override;
    void CreateEffect(CKesDevice* pDevice) override;
    void MoveEffect(const POINT* pOrigin) override;

    // The mask value that makes the whole inside of the ellipse solid.
    static constexpr DWORD kSolidWallMask = 102;

    DWORD m_dwForceLimit;
    DWORD m_dwWallMask;
};
