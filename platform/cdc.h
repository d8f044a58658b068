#pragma once
// The drawing context the shapes paint through. It keeps the classic
// geometry: Ellipse and Rectangle cover [left, right) x [top, bottom), the
// outline drawn with the selected pen inside that box and the interior filled
// with the selected brush; LineTo paints from the current position up to, but
// not including, its end point.

#include "platform/win_types.h"

#define PS_SOLID 0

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

protected:
    virtual BOOL DoEllipse(const RECT& rc) = 0;
    virtual BOOL DoRectangle(const RECT& rc) = 0;
    // Paints from 'from' towards 'to', leaving 'to' itself unpainted.
    virtual BOOL DoLine(POINT from, POINT to) = 0;
    virtual void OnMoveTo(POINT) {}

private:
    CPen m_stockPen{PS_SOLID, 1, 0x000000};
    CBrush m_stockBrush{0xFFFFFF};
    CPen* m_pPen = &m_stockPen;
    CBrush* m_pBrush = &m_stockBrush;
    POINT m_ptCurrent{0, 0};
};
