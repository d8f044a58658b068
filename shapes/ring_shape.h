#pragma once
// An elliptical wall: a band that follows the ellipse inscribed in the
// bounds. As a cursor obstacle it keeps the cursor on the nearer side of the
// wall, or with the solid faces (kKesWallFacesSolid) outside the whole
// ellipse. It owns one ellipse effect of the same size and centre.

#include "shapes/shape.h"

class CRingShape : public CShape {
public:
    CRingShape();
    ~CRingShape() override = default;

    void Draw(CDC* pDC) override;
    BOOL ClipPoint(POINT* pPoint) override;
    void CreateEffect(CKesDevice* pDevice) override;
    void MoveEffect(const POINT* pOrigin) override;

    DWORD m_dwForceLimit;

protected:
    LONG DrawnBottom() const override;

public:
    DWORD m_dwWallMask;
};
