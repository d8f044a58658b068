#pragma once
// The drawing context on Qt. It keeps the classic pixel geometry exactly
// instead of relying on QPainter's own shape rasterisation, whose rounding
// differs: every figure is built from whole-pixel rectangles.
//
// - Rectangle paints exactly [left, right) x [top, bottom): a frame of the
//   pen's width inside that box, the rest with the brush.
// - Ellipse paints the classic elliptic region of its box (see
//   elliptic_region.h); pixels within the pen's width of its edge take the
//   pen colour, the others the brush colour.
// - LineTo paints from the current position up to, not including, its end
//   point; a wider pen widens the line across its main direction, centred
//   on it, and never lengthens it.
// A pen width below 1 counts as 1; pen styles other than solid are drawn
// solid. Boxes given with swapped edges are normalised.
//
// On a device denser than logical space (a high-density image or screen,
// the painter enlarging uniformly), rectangles and lines are the logical
// pixels enlarged, while an ellipse's region and pen are worked out again
// in device pixels from its scaled box, so curves keep the device's detail.

#include <QColor>
#include <QPainter>

#include <cstdint>
#include <optional>

#include "platform/cdc.h"

class CEllipseRows;
class QPaintDevice;

class CQPainterDC : public CDC {
public:
    // Paints on pDevice (a Format_RGB32 QImage, say) through a painter of its
    // own that ends with this context.
    explicit CQPainterDC(QPaintDevice* pDevice);
    // Paints through a painter that the caller has begun and keeps, such as
    // the one of a paintEvent; its transform is honoured.
    explicit CQPainterDC(QPainter& painter);
    ~CQPainterDC() override;

    // False when the painter could not begin (an indexed image, for one);
    // drawing then paints nothing and returns FALSE.
    bool IsActive() const { return m_pPainter != nullptr && m_pPainter->isActive(); }

protected:
    BOOL DoEllipse(const RECT& rc) override;
    BOOL DoRectangle(const RECT& rc) override;
    BOOL DoLine(POINT from, POINT to) override;
    BOOL DoText(int x, int y, std::string_view text) override;
    BOOL DoImage(const RECT& rc, POINT ptOrigin, const CDCGreyImage& image, int nScale,
                 BOOL bEllipse) override;

private:
    struct Area {
        std::int64_t left;
        std::int64_t top;
        std::int64_t right;
        std::int64_t bottom;
    };

    // The part of logical space that can reach the device, with a margin.
    // Everything is cut to it first, so that no loop walks off-screen rows
    // and no QRect is made from coordinates that would overflow.
    Area VisibleArea() const;
    void Fill(const Area& visible, std::int64_t left, std::int64_t top, std::int64_t right,
              std::int64_t bottom, const QColor& color);
    // Device pixels per logical pixel when the painter only enlarges
    // uniformly (and moves), 1 otherwise.
    double FineScale() const;
    // Paints an ellipse's rows, with a pen of penWidth pixels, in the
    // painter's current coordinates.
    void PaintEllipseRows(const CEllipseRows& rows, std::int64_t penWidth, const Area& visible);
    std::int64_t PenWidth() const;
    QColor PenColor() const;
    QColor BrushColor() const;

    std::optional<QPainter> m_ownPainter;
    QPainter* m_pPainter = nullptr;
};
