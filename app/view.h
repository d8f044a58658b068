#pragma once
// The view: paints the scene and draws the program's own cursor, a small
// disc inverted over the picture. The pixels live in an image that stands
// for the view's screen pixels, so the disc can be inverted into and out of
// it without repainting the scene.

#include <QImage>
#include <QWidget>

#include "platform/cdc.h"
#include "platform/win_types.h"

class CShaperyDemoView : public QWidget {
    Q_OBJECT
public:
    explicit CShaperyDemoView(QWidget* parent = nullptr);
    ~CShaperyDemoView() override;

    // Paints the scene; the painted picture covers any drawn cursor, which is
    // therefore forgotten.
    virtual void OnDraw(CDC* pDC);
    // point: the pointer in view client coordinates.
    void OnMouseMove(UINT nFlags, POINT point);
    // Called by the frame right after it changed the system cursor's
    // visibility: FALSE (just hidden) removes and forgets the drawn disc,
    // TRUE (just shown) leaves it where it is.
    void EraseCursor(BOOL bCursorShown);

    // Marks the whole view for repainting with a fresh OnDraw.
    void Invalidate();
    // Paints now whatever has been invalidated.
    void UpdateWindow();

    const QImage& Image() const { return m_image; }
    int DrawCount() const { return m_nDraws; }
    bool HasCursor() const { return m_ptCursor.x != kNoCursor; }

    static constexpr LONG kNoCursor = -30000;

    POINT m_ptCursor;
    int m_nCursorRadius;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void InvertDisc(POINT pt);
    void Redraw();

    QImage m_image;
    bool m_bInvalid = true;
    int m_nDraws = 0;
};

// The one view, as the frame reaches it; null while there is none.
extern CShaperyDemoView* g_pView;
