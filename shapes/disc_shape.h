#pragma once
// A solid disc: filled and outlined, its whole inside solid to the cursor,
// which it pushes straight out to the rim. Its force effect is the ring's.

#include "shapes/ring_shape.h"

class CDiscShape : public CRingShape {
public:
    CDiscShape();
    ~CDiscShape() override = default;

    void Draw(CDC* pDC) override;
    BOOL ClipPoint(POINT* pPoint) override;
    // Sets the bounds to the square of side 2R around the centre. Whoever
    // changes the centre or the radius calls it.
    virtual void UpdateBounds();

    int m_nRadius;

protected:
    LONG DrawnBottom() const override { return CShape::DrawnBottom(); }
};
