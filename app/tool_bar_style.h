#pragma once
// The toolbar's classic look on top of whatever style the application uses:
// the bar and every button share one face, the colour the image strip's
// light grey was mapped to, so the images sit on it without a visible
// square. Hovering raises a button with a thin bevel, pressing sinks it,
// and a checked button stays sunken on a darker face, so the selected
// scene, force level and clipping read at a glance; hovering a checked
// button sinks it a step deeper.

#include <QColor>
#include <QPixmap>
#include <QProxyStyle>

class QToolBar;

class CToolBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // face: the button face, which the strip's light grey was mapped to.
    explicit CToolBarStyle(const QColor& face);

    QColor Face() const { return m_face; }
    QColor CheckedFace() const { return m_checkedFace; }

    // The image as it is drawn on a checked button: the face's pixels take
    // the checked face, so no square of the plain face shows there either.
    QPixmap CheckedImage(const QPixmap& image) const;

    // Gives the bar and every widget on it this style. The style must
    // outlive them.
    void Apply(QToolBar* pToolBar);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* pOption, QPainter* pPainter,
                       const QWidget* pWidget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* pOption, QPainter* pPainter,
                     const QWidget* pWidget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* pOption,
                            QPainter* pPainter, const QWidget* pWidget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* pOption = nullptr,
                    const QWidget* pWidget = nullptr) const override;

private:
    QColor m_face;
    QColor m_checkedFace;
    QColor m_highlight;
    QColor m_shadow;
};
