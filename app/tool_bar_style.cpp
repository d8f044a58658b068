#include "app/tool_bar_style.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>

namespace {

// Dark enough to tell a checked button from a hovered one at a glance,
// light enough for the black parts of the images to stay plain.
constexpr int kCheckedFaceDarker = 115;

// A one-pixel bevel: light on the top and left edges and dark on the bottom
// and right ones for a raised button, the other way round for a sunken one.
void DrawBevel(QPainter* pPainter, const QRect& rc, const QColor& topLeft,
               const QColor& bottomRight)
{
    pPainter->save();
    pPainter->setPen(topLeft);
    pPainter->drawLine(rc.topLeft(), rc.topRight());
    pPainter->drawLine(rc.topLeft(), rc.bottomLeft());
    pPainter->setPen(bottomRight);
    pPainter->drawLine(rc.bottomLeft(), rc.bottomRight());
    pPainter->drawLine(rc.topRight(), rc.bottomRight());
    pPainter->restore();
}

}  // namespace

CToolBarStyle::CToolBarStyle(const QColor& face)
    // A base style of its own: the application's belongs to the application.
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())),
      m_face(face),
      m_checkedFace(face.darker(kCheckedFaceDarker)),
      m_highlight(Qt::white),
      m_shadow(face.darker(160))
{
}

QPixmap CToolBarStyle::CheckedImage(const QPixmap& image) const
{
    QImage img = image.toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb face = m_face.rgb();
    const QRgb checked = m_checkedFace.rgb();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (line[x] == face) {
                line[x] = checked;
            }
        }
    }
    return QPixmap::fromImage(img);
}

void CToolBarStyle::Apply(QToolBar* pToolBar)
{
    pToolBar->setStyle(this);
    // A widget's style does not pass to its children.
    for (QWidget* pChild : pToolBar->findChildren<QWidget*>()) {
        pChild->setStyle(this);
    }
}

void CToolBarStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* pOption,
                                  QPainter* pPainter, const QWidget* pWidget) const
{
    if (element == PE_PanelToolBar) {
        pPainter->fillRect(pOption->rect, m_face);
        return;
    }
    QProxyStyle::drawPrimitive(element, pOption, pPainter, pWidget);
}

void CToolBarStyle::drawControl(ControlElement element, const QStyleOption* pOption,
                                QPainter* pPainter, const QWidget* pWidget) const
{
    if (element == CE_ToolBar) {
        pPainter->fillRect(pOption->rect, m_face);
        return;
    }
    QProxyStyle::drawControl(element, pOption, pPainter, pWidget);
}

void CToolBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* pOption,
                                       QPainter* pPainter, const QWidget* pWidget) const
{
    const auto* pButton = qstyleoption_cast<const QStyleOptionToolButton*>(pOption);
    if (control != CC_ToolButton || pButton == nullptr) {
        QProxyStyle::drawComplexControl(control, pOption, pPainter, pWidget);
        return;
    }
    const State state = pButton->state;
    const bool bChecked = (state & State_On) != 0;
    const bool bDown = (state & State_Sunken) != 0;
    const bool bHot = (state & State_Enabled) != 0 && (state & State_MouseOver) != 0;
    const QRect rc = pButton->rect.adjusted(0, 0, -1, -1);

    pPainter->fillRect(pButton->rect, bChecked ? m_checkedFace : m_face);
    if (bChecked || bDown) {
        DrawBevel(pPainter, rc, m_shadow, m_highlight);
        // A checked button under the pointer sinks one step deeper, so that
        // it too answers the pointer; its face, and so its image, stay.
        if (bChecked && bHot) {
            DrawBevel(pPainter, rc.adjusted(1, 1, -1, -1), m_shadow, m_highlight);
        }
    } else if (bHot) {
        DrawBevel(pPainter, rc, m_highlight, m_shadow);
    }

    QStyleOptionToolButton label = *pButton;
    label.rect = subControlRect(CC_ToolButton, pButton, SC_ToolButton, pWidget);
    // The face is drawn; the label draws the image only, and the hovered
    // image is the plain one.
    label.state &= ~State_MouseOver;
    proxy()->drawControl(CE_ToolButtonLabel, &label, pPainter, pWidget);
}

int CToolBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* pOption,
                               const QWidget* pWidget) const
{
    // A sunken button's image moves one pixel down and right, as pressed
    // buttons do in the classic look.
    if (metric == PM_ButtonShiftHorizontal || metric == PM_ButtonShiftVertical) {
        return 1;
    }
    return QProxyStyle::pixelMetric(metric, pOption, pWidget);
}
