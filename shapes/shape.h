#pragma once
// The common record of every shape in a scene and the four operations the
// scene applies to all shapes alike. Positions are in view client
// coordinates; effects live in screen coordinates.

#include <string>

#include "platform/cdc.h"
#include "platform/win_types.h"
#include "shapes/shape_materials.h"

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
    // Deletes the main effect, then the inner one, then the magnet or spring.
    virtual ~CShape();

    virtual void Draw(CDC* pDC);
    // Returns nonzero when the point lies in the part of the shape that is
    // solid to the cursor, after writing it onto the shape's edge.
    virtual BOOL ClipPoint(POINT* pPoint);
    virtual void CreateEffect(CKesDevice* pDevice);
    // pOrigin: the screen position of the view's client origin.
    virtual void MoveEffect(const POINT* pOrigin);
    // Starts the main effect, and the magnet or spring.
    void StartEffects();
    // The caption, centred below the shape's drawn extent.
    void DrawCaption(CDC* pDC);

    COLORREF m_crLine;
    COLORREF m_crFill;
    POINT m_ptCenter;
    RECT m_rcBounds;
    int m_nLineWidth;
    int m_nWallWidth;
    CKesEffect* m_pEffect;
    CKesEffect* m_pInnerEffect;
    LONG m_lForce;

    std::string m_strCaption;  // drawn below the shape; empty: none
    BOOL m_bClips;             // takes part in cursor clipping
    ShapeMaterials m_materials;
    CKesEffect* m_pMaterialEffect;  // the magnet or the spring

protected:
    // Makes the material that plays over the shape as its inner effect,
    // unless it has one, and the magnet or spring; at the current strength.
    void CreateMaterialEffects(CKesDevice* pDevice);
    // Places the magnet's target (rcScreen: the shape's bounds on the
    // screen) or the spring's anchor (the middle of rcScreen).
    void MoveMaterialEffect(const RECT& rcScreen);
    // Sets the walls' friction on the main effect.
    void ApplyWallFriction();
    // Draws the texture over rc (the ellipse in it when bEllipse), and the
    // reach of a magnet or spring.
    void DrawMaterials(CDC* pDC, const RECT& rc, BOOL bEllipse);
    // Draws, before the shape, the circle a magnet pulls within.
    void DrawReach(CDC* pDC);
    // The bottom of what the shape draws, for the caption.
    virtual LONG DrawnBottom() const;
};

// The distance within which a magnet of these parameters pulls: its
// pull-off force over its spring per pixel.
double MagnetReachPixels(const CKesMagnet::Params& params);
