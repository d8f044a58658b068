#pragma once
// A rectangle, filled, outlined and optionally ruled with grid lines. Its
// whole inside is solid to the cursor, which goes to the nearest edge. Its
// main effect is an enclosure over the same rectangle; a grid spacing adds
// grid detents as the enclosure's inner effect.

#include "shapes/shape.h"

class CBoxShape : public CShape {
public:
    CBoxShape();
    ~CBoxShape() override = default;

    void Draw(CDC* pDC) override;
    BOOL ClipPoint(POINT* pPoint) override;
    void CreateEffect(CKesDevice* pDevice) override;
    void MoveEffect(const POINT* pOrigin) override;

    int m_nGridX;  // pixels between vertical grid lines; 0 = none
    int m_nGridY;  // pixels between horizontal grid lines; 0 = none
};
