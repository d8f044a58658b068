#pragma once
// The view: paints the scene and draws the program's own cursor, a small
// disc inverted over the picture. The pixels live in an image that stands
// for the view's screen pixels, so the disc can be inverted into and out of
// it without repainting the scene. On a dense screen the image has the
// screen's device pixels while the scene, the cursor and the forces keep
// the view's coordinates; the disc stays a disc of view pixels. The force overlay, when on, is
// painted over a copy of those pixels on the screen and never enters the image.

#include <QImage>
#include <QWidget>

#include "app/force_overlay.h"
#include "app/force_state_source.h"
#include "platform/cdc.h"
#include "platform/win_types.h"

class QTimer;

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

    // Where the overlay reads the force engine; not owned, null for none.
    // Detach it before it goes away.
    void SetForceStateSource(IForceStateSource* pSource);
    // Turns the force overlay on or off; while on, a timer refreshes it at
    // about the display's rate.
    void SetForceOverlay(bool bOn);
    bool IsForceOverlayOn() const { return m_bOverlay; }
    // Reads the source and repaints what of the overlay changed; the timer
    // calls it.
    void RefreshOverlay();
    const CForceOverlay& Overlay() const { return m_overlay; }

    static constexpr int kOverlayIntervalMs = 16;

    // The picture in the screen's device pixels: the view's own pixels on
    // a screen of ratio 1.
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
    // The image's size in device pixels for the view's size and pixel
    // density, whether the image has it, and a new one of it.
    QSize ImageSize() const;
    bool ImageFits() const;
    void NewImage();
    void Redraw();
    // Lays the overlay out again for the last reading and the cursor as it
    // is now; returns the pixels to repaint.
    QRegion LayOutOverlay();

    QImage m_image;
    bool m_bInvalid = true;
    int m_nDraws = 0;

    IForceStateSource* m_pForceSource = nullptr;
    bool m_bOverlay = false;
    QTimer* m_pOverlayTimer = nullptr;
    ForceState m_forceState;
    CForceOverlay m_overlay;
};

// The one view, as the frame reaches it; null while there is none.
extern CShaperyDemoView* g_pView;
