#pragma once
// What the force overlay paints over the view: the force as an arrow from
// the drawn cursor, the proxy as a hollow circle tied to the probe, and a
// corner note with the device, the servo rate and |F|. It lays itself out
// from one reading and tells which pixels a new layout touches, so the view
// repaints only those; it is painted over a copy of the view's image and
// never into it.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include "app/force_state_source.h"

class QPainter;

class CForceOverlay {
public:
    // The arrow of the faintest push the note shows, in pixels: its head and
    // a short shaft, long enough to stand clear of the drawn cursor.
    static constexpr double kMinArrowLength = 16.0;
    // What the device's full force adds to that length, in pixels.
    static constexpr double kFullForceLength = 60.0;
    // Gap between the arrow's foot and the drawn cursor's rim, wide enough
    // that the arrow's light edge stays off the cursor.
    static constexpr double kArrowGap = 4.0;

    CForceOverlay();

    // Lays the overlay out for one reading. pCursor: where the force acts
    // (the view passes the reading's proxy or probe) in view coordinates, or
    // null when it is nowhere (then there is no arrow). viewOrigin: the
    // view's top-left corner on the screen, to place the screen points of
    // the reading. Returns the pixels whose
    // paint may have changed: the old layout's and the new one's, or
    // nothing when the layout stayed the same.
    QRegion Layout(const ForceState& state, const QPoint* pCursor, int nCursorRadius,
                   QPoint viewOrigin, QSize viewSize);
    // Forgets the layout; returns the pixels it covered.
    QRegion Clear();

    // Every pixel Paint may touch.
    QRegion Region() const;
    void Paint(QPainter* pPainter) const;

    bool HasArrow() const { return m_now.bArrow; }
    QRect ArrowRect() const { return m_now.rcArrow; }
    QRect NoteRect() const { return m_now.rcNote; }
    QString NoteText() const { return m_now.strNote; }

private:
    struct Shapes {
        bool bArrow = false;
        QPolygonF arrow;
        QColor colour;
        QRect rcArrow;
        bool bProxy = false;
        QPointF probe;
        QPointF proxy;
        QRect rcProxy;
        QString strNote;
        QRect rcNote;
        QRect rcNoteText;

        bool operator==(const Shapes&) const = default;
    };

    static QRegion RegionOf(const Shapes& s);

    QFont m_font;
    Shapes m_now;
};
