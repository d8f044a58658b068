#pragma once
// The rows the scene builders describe their shapes with, and the shapes
// made from them.

#include "platform/win_types.h"

class CShape;
class CKesEffect;

struct DiscRow {
    COLORREF crLine, crFill;
    int nLineWidth;
    POINT ptCenter;
    int nRadius;
    int nWallWidth;
    LONG lForce;
    DWORD dwForceLimit, dwWallMask;
};

struct BoxRow {
    COLORREF crLine, crFill;
    int nLineWidth;
    RECT rcBounds;
    LONG lForce;
    int nGridX, nGridY;
};

// pInner: an effect that runs while the probe is inside the disc; the disc
// takes ownership.
CShape* MakeDisc(const DiscRow& row, CKesEffect* pInner = nullptr);
CShape* MakeBox(const BoxRow& row);
