#include "about/link_label.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include "about/open_error_text.h"
#include "about/resource_access.h"
#include "about/url_opener.h"
#include "platform/qt/qt_conversions.h"

CLinkLabel::CLinkLabel(QWidget* parent)
    : QLabel(parent),
      m_crLink(RGB(0, 0, 238)),
      m_crFollowed(RGB(85, 26, 139)),
      m_crHover(ToColorRef(QApplication::palette().color(QPalette::Highlight)))
{
}

CLinkLabel::~CLinkLabel()
{
    // A label destroyed under the pointer must not leave the grab dangling.
    if (QWidget::mouseGrabber() == this) {
        releaseMouse();
    }
}

void CLinkLabel::SubclassWindow()
{
    if (m_bAttached) {
        return;
    }
    PreSubclassWindow();
    m_bAttached = TRUE;
}

void CLinkLabel::PreSubclassWindow()
{
    m_dwStyle |= SS_NOTIFY;

    // Either the template text or the target may be given; each defaults to
    // the other.
    if (m_strTarget.isEmpty()) {
        m_strTarget = text();
    }
    if (text().isEmpty()) {
        setText(m_strTarget);
    }

    m_fontLink = font();
    m_fontLink.setUnderline(m_bUnderlined != FALSE);
    setFont(m_fontLink);

    // FitToText only works on an attached label, and this is still part of
    // attaching.
    m_bAttached = TRUE;
    FitToText();
    LoadHandCursor();

    setToolTip(m_strTarget);
    // Hover tracking needs every move over the label, not only dragged ones.
    setMouseTracking(true);
}

void CLinkLabel::SetTarget(const QString& strTarget)
{
    m_strTarget = strTarget;
    if (IsWindow()) {
        FitToText();
        setToolTip(m_strTarget);
    }
}

void CLinkLabel::SetFollowed(BOOL bFollowed)
{
    m_bFollowed = bFollowed;
    if (IsWindow()) {
        update();
    }
}

COLORREF CLinkLabel::CurrentTextColor() const
{
    if (m_bHover) {
        return m_crHover;
    }
    return m_bFollowed ? m_crFollowed : m_crLink;
}

void CLinkLabel::FitToText()
{
    if (!IsWindow() || !m_bFitToText) {
        return;
    }

    // A child's geometry is already in its parent's client coordinates.
    const QRect rc = geometry();
    int left = rc.x();
    int top = rc.y();
    int right = rc.x() + rc.width();
    int bottom = rc.y() + rc.height();

    const QFontMetrics fm(m_fontLink, this);
    const int cx = fm.horizontalAdvance(text());
    const int cy = fm.height();

    const DWORD style = GetStyle();

    // Odd differences split with integer division, which truncates toward
    // zero: a template one pixel off stays one pixel off.
    if (style & SS_CENTERIMAGE) {
        const int d = (bottom - top - cy) / 2;
        top += d;
        bottom -= d;
    } else {
        bottom = top + cy;
    }

    if (style & SS_CENTER) {
        const int d = (right - left - cx) / 2;
        left += d;
        right -= d;
    } else if (style & SS_RIGHT) {
        left = right - cx;
    } else {
        right = left + cx;
    }

    setGeometry(left, top, right - left, bottom - top);
}

void CLinkLabel::LoadHandCursor()
{
    if (m_bHandCursor) {
        return;
    }
    setCursor(Qt::PointingHandCursor);
    m_bHandCursor = TRUE;
}

int CLinkLabel::OpenTarget(const QString& target, [[maybe_unused]] int nShowCmd)
{
    return shapery::OpenAddress(target.toStdString());
}

void CLinkLabel::Beep() { QApplication::beep(); }

void CLinkLabel::ShowOpenError(int nError)
{
    QMessageBox box(
        QMessageBox::Warning, shapery::about::AppTitle(),
        QString::fromStdString(shapery::OpenErrorMessage(nError, m_strTarget.toStdString())),
        QMessageBox::Ok, window());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void CLinkLabel::OnLinkClicked()
{
    const int result = OpenTarget(m_strTarget, SW_SHOW);
    m_bFollowed = result > 32;
    if (m_bFollowed) {
        SetFollowed(TRUE);
        return;
    }
    // The box is about to take the pointer; holding the grab would steer its
    // clicks to this label, and the label would stay lit after the box.
    DropHover();
    Beep();
    ShowOpenError(result);
}

void CLinkLabel::paintEvent([[maybe_unused]] QPaintEvent* event)
{
    // Drawn like the static control it replaces: text only, no background,
    // aligned by the style word.
    const DWORD style = GetStyle();
    const int flags = Qt::TextSingleLine | static_cast<int>(StaticTextAlignment(style));

    QPainter painter(this);
    painter.setFont(IsWindow() ? m_fontLink : font());
    painter.setPen(ToQColor(CurrentTextColor()));
    painter.drawText(rect(), flags, text());
}

void CLinkLabel::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    if (!IsWindow()) {
        return;
    }

    if (m_bHover) {
        // Someone else took the grab (a popup, another widget): the label
        // would never hear of the pointer leaving, so it lets go now.
        if (QWidget::mouseGrabber() != this) {
            DropHover();
            return;
        }
        if (rect().contains(event->position().toPoint())) {
            return;
        }
        DropHover();
    } else {
        m_bHover = TRUE;
        RepaintNow();
        // While grabbed every move comes here, also those outside the
        // label: that is how it learns the pointer has left.
        grabMouse();
    }
}

void CLinkLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    if (IsWindow() && (GetStyle() & SS_NOTIFY) && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        OnLinkClicked();
    }
}

void CLinkLabel::hideEvent(QHideEvent* event)
{
    DropHover();
    QLabel::hideEvent(event);
}

void CLinkLabel::RepaintNow() { repaint(); }

void CLinkLabel::DropHover()
{
    if (QWidget::mouseGrabber() == this) {
        releaseMouse();
    }
    if (!m_bHover) {
        return;
    }
    m_bHover = FALSE;
    RepaintNow();
}
