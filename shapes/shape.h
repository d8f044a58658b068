#pragma once
// The common record of every shape in a scene and the four operations the
// scene applies to all shapes alike. Positions are in view client
// coordinates; effects live in screen coordinates.

#include "platform/cdc.h"
#include "platform/win_types.h"

class CKesDevice;
class CKesEffect;

// Brings a force value given at full strength to the current strength,
// truncating toward zero.
LONG ScaleForce(LONG lValue);

// Converts a computed coordinate to an int, truncating toward zero. Values
// beyond the int range are clamped and NaN becomes 0, so that degenerate
// geometry can never reach an undefined conversion.
int TruncToInt(double value);

class CShape {
public:
    CShape();
    CShape(const CShape&) = delete;
    CShape& operator=(const CShape&) = delete;
    // Deletes the main effect, then the inner one.
    virtual ~CShape();

    virtual void Draw(CDC* pDC);
    // Returns nonzero when the point lies in the part of the shape that is
    // solid to the cursor, after writing it onto the shape's edge.
    virtual BOOL ClipPoint(POINT* pPoint);
    virtual void CreateEffect(CKesDevice* pDevice);
    // pOrigin: the screen position of the view's client origin.
    virtual void MoveEffect(const POINT* pOrigin);

    COLORREF m_crLine;
    COLORREF m_crFill;
    POINT m_ptCenter;
    RECT m_rcBounds;
    int m_nLineWidth;
    int m_nWallWidth;
    CKesEffect* m_pEffect;
    CKesEffect* m_pInnerEffect;
    LONG m_lForce;
};
