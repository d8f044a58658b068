#pragma once
// The drawing context the shapes paint through. It keeps the classic
// geometry: Ellipse and Rectangle cover [left, right) x [top, bottom), the
// outline drawn with the selected pen inside that box and the interior filled
// with the selected brush; LineTo paints from the current position up to, but
// not including, its end point.

#include <string_view>

#include "platform/win_types.h"

#define PS_SOLID 0

// A greyscale picture for FillWithImage: levels from 0 (dark) to 1 (light),
// row by row from the top left.
struct CDCGreyImage {
    int nWidth = 0;
    int nHeight = 0;
    const float* pLevels = nullptr;
};

// A solid pen. Shapes make their pens on the stack inside Draw and must select
// the previous pen back before the pen goes out of scope.
class CPen {
public:
    CPen(int nPenStyle, int nWidth, COLORREF crColor)
        : m_nStyle(nPenStyle),
          m_nWidth(nWidth),
          m_crColor(crColor)
    {
    }
    CPen(const CPen&) = delete;
    CPen& operator=(const CPen&) = delete;

    int GetStyle() const { return m_nStyle; }
    int GetWidth() const { return m_nWidth; }
    COLORREF GetColor() const { return m_crColor; }

private:
    int m_nStyle;
    int m_nWidth;
    COLORREF m_crColor;
};

// A solid brush.
class CBrush {
public:
    explicit CBrush(COLORREF crColor) : m_crColor(crColor) {}
    CBrush(const CBrush&) = delete;
    CBrush& operator=(const CBrush&) = delete;

    COLORREF GetColor() const { return m_crColor; }

private:
    COLORREF m_crColor;
};

class CDC {
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC() = default;

    // Selects a pen or brush and returns the one selected before. A fresh
    // context starts with a black one-pixel pen and a white brush.
    CPen* SelectObject(CPen* pPen)
    {
        CPen* pOld = m_pPen;
        m_pPen = pPen != nullptr ? pPen : &m_stockPen;
        return pOld;
    }
    CBrush* SelectObject(CBrush* pBrush)
    {
        CBrush* pOld = m_pBrush;
        m_pBrush = pBrush != nullptr ? pBrush : &m_stockBrush;
        return pOld;
    }
    const CPen& CurrentPen() const { return *m_pPen; }
    const CBrush& CurrentBrush() const { return *m_pBrush; }
    // True while the context's own default pen and brush are selected, that
    // is after every caller has put back what it found.
    bool HasDefaultObjects() const { return m_pPen == &m_stockPen && m_pBrush == &m_stockBrush; }

    BOOL Ellipse(int x1, int y1, int x2, int y2) { return DoEllipse(RECT{x1, y1, x2, y2}); }
    BOOL Ellipse(LPCRECT lpRect) { return DoEllipse(*lpRect); }
    BOOL Rectangle(int x1, int y1, int x2, int y2) { return DoRectangle(RECT{x1, y1, x2, y2}); }
    BOOL Rectangle(LPCRECT lpRect) { return DoRectangle(*lpRect); }

    // Returns the previous current position.
    POINT MoveTo(int x, int y)
    {
        POINT old = m_ptCurrent;
        m_ptCurrent = POINT{x, y};
        OnMoveTo(m_ptCurrent);
        return old;
    }
    BOOL LineTo(int x, int y)
    {
        POINT from = m_ptCurrent;
        m_ptCurrent = POINT{x, y};
        return DoLine(from, m_ptCurrent);
    }
    POINT GetCurrentPosition() const { return m_ptCurrent; }

    // One line of UTF-8 text in the system font and the pen's colour,
    // centred on x, its top at y.
    BOOL TextOutCentered(int x, int y, std::string_view text) { return DoText(x, y, text); }
    // Fills the inside of rc (of the ellipse in rc when bEllipse) with the
    // image repeated from ptOrigin, each image pixel nScale pixels across,
    // shading from the brush's colour (level 0) to white (level 1).
    BOOL FillWithImage(const RECT& rc, POINT ptOrigin, const CDCGreyImage& image, int nScale,
                       BOOL bEllipse)
    {
        return DoImage(rc, ptOrigin, image, nScale, bEllipse);
    }

protected:
    virtual BOOL DoEllipse(const RECT& rc) = 0;
    virtual BOOL DoRectangle(const RECT& rc) = 0;
    // Paints from 'from' towards 'to', leaving 'to' itself unpainted.
    virtual BOOL DoLine(POINT from, POINT to) = 0;
    virtual void OnMoveTo(POINT) {}
    // Contexts that cannot show text or pictures leave them out.
    virtual BOOL DoText(int, int, std::string_view) { return TRUE; }
    virtual BOOL DoImage(const RECT&, POINT, const CDCGreyImage&, int, BOOL) { return TRUE; }

private:
    CPen m_stockPen{PS_SOLID, 1, 0x000000};
    CBrush m_stockBrush{0xFFFFFF};
    CPen* m_pPen = &m_stockPen;
    CBrush* m_pBrush = &m_stockBrush;
    POINT m_ptCurrent{0, 0};
};
