#pragma once
// A static text of a dialog turned into a hyperlink: underlined, coloured by
// state (link, hover, followed), with a pointing-hand cursor, a tooltip naming
// its target, and a click that opens the target in the user's browser.

#include <QFont>
#include <QLabel>
#include <QString>

#include "platform/dialog_template.h"
#include "platform/win_types.h"

class QMouseEvent;
class QPaintEvent;
class QHideEvent;

// Show command passed to OpenTarget. The desktop decides how the browser
// appears, so the value is carried only for the classic signature.
inline constexpr int SW_SHOW = 5;

class CLinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit CLinkLabel(QWidget* parent = nullptr);
    ~CLinkLabel() override;

    CLinkLabel(const CLinkLabel&) = delete;
    CLinkLabel& operator=(const CLinkLabel&) = delete;

    // The control's style word (SS_* bits). The dialog sets the template's
    // before attaching; attaching adds SS_NOTIFY.
    DWORD GetStyle() const { return m_dwStyle; }
    void SetStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }

    // Takes over the control this widget already is (text, place, font and
    // style set by the dialog). Runs PreSubclassWindow once; later calls do
    // nothing.
    void SubclassWindow();
    // True once attached.
    BOOL IsWindow() const { return m_bAttached; }

    // Before attaching only stores the address; afterwards also refits the
    // window and retitles the tooltip.
    void SetTarget(const QString& strTarget);
    QString GetTarget() const { return m_strTarget; }

    void SetFollowed(BOOL bFollowed);
    BOOL GetFollowed() const { return m_bFollowed; }
    BOOL IsHovering() const { return m_bHover; }

    // Colour the text is drawn in now; hover wins over followed.
    COLORREF CurrentTextColor() const;
    COLORREF LinkColor() const { return m_crLink; }
    COLORREF FollowedColor() const { return m_crFollowed; }
    COLORREF HoverColor() const { return m_crHover; }

    // The label's own font: the dialog's, underlined.
    const QFont& LinkFont() const { return m_fontLink; }

    // Resizes the window to its text by the alignment rules of the style word.
    void FitToText();

    // Opens an address in the user's browser; above 32 means it opened,
    // anything else is a classic error code.
    virtual int OpenTarget(const QString& target, int nShowCmd);

protected:
    virtual void PreSubclassWindow();
    // The warning sound before the error box; separate so tests stay silent.
    virtual void Beep();
    // Shows the modal error box for a failed open and returns once it closes.
    virtual void ShowOpenError(int nError);

    void OnLinkClicked();
    void LoadHandCursor();

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void RepaintNow();
    void DropHover();

    COLORREF m_crLink;
    COLORREF m_crFollowed;
    COLORREF m_crHover;
    BOOL m_bHover = FALSE;
    BOOL m_bFollowed = FALSE;
    BOOL m_bUnderlined = TRUE;
    BOOL m_bFitToText = TRUE;
    QString m_strTarget;
    QFont m_fontLink;
    BOOL m_bHandCursor = FALSE;
    BOOL m_bAttached = FALSE;
    DWORD m_dwStyle = 0;
};
