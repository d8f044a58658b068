#pragma once
// The modal About box, laid out from dialog template 100: icon, name and
// version, copyright notice, and the maker's web address as a link label.

#include <QDialog>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include "about/link_label.h"
#include "platform/dialog_template.h"
#include "platform/win_types.h"

class QIcon;
class QPushButton;
class QShowEvent;

namespace shapery::about {

// a * b / c rounded half away from zero, as the classic MulDiv does; -1 when
// c is zero.
int MulDiv(int a, int b, int c);

// Dialog base units of a font: x is the average width of the 52 Latin
// letters rounded the classic way, y the font's height, both in pixels.
QSize DialogBaseUnits(const QFont& font);

// A rectangle in dialog units converted to pixels for the given base units.
QRect DialogUnitsToPixels(const QSize& baseUnits, int x, int y, int cx, int cy);

// The font a template's controls are drawn in. The classic face is not found
// on this desktop; the system's sans-serif at the template's size stands in.
QFont DialogFont(const DialogTemplate& tmpl);

}  // namespace shapery::about

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    // Builds the box from template 100 and the maker's address stored with
    // the resources. Without a parent the application's main window owns it.
    explicit CAboutDlg(QWidget* parent = nullptr);
    // Builds the box from the given template; siteUrl is the address a click
    // opens (the template's text is what the user sees).
    CAboutDlg(const DialogTemplate& tmpl, const QString& siteUrl, QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // Runs the box modally, centred over its owner; IDOK or IDCANCEL.
    int DoModal();

    CLinkLabel& LinkLabel() { return m_wndLink; }
    // The template's controls in template order (the link label among them).
    const QList<QWidget*>& Controls() const { return m_controls; }
    // Pixels per dialog unit base, for checking the layout.
    QSize BaseUnits() const { return m_baseUnits; }

protected:
    void DoDataExchange();
    BOOL OnInitDialog();

    void showEvent(QShowEvent* event) override;

private:
    // Lays the box out from the template: window, font and size, then one
    // control per item in template order.
    void Create(const DialogTemplate& tmpl);
    void SetUpWindow(const DialogTemplate& tmpl, const QIcon& icon);
    // The dialog's font, the base units it gives and the client size.
    void SetUpFontAndSize(const DialogTemplate& tmpl);
    // The control for one item at its place, or nullptr for a kind the box
    // does not show.
    QWidget* MakeControl(const DialogItemTemplate& item, const QIcon& icon);
    QWidget* MakeButton(const DialogItemTemplate& item, const QRect& rc);
    QWidget* MakeIconControl(const QIcon& icon, const QRect& rc);
    // Puts the member link label where the item stands.
    QWidget* PlaceLink(const DialogItemTemplate& item, const QRect& rc);
    // A static text, widened to its longest line where that does not fit.
    QWidget* MakeTextLabel(const DialogItemTemplate& item, const QRect& rc);
    static QWidget* DefaultOwner();
    void CentreOnOwner();

    CLinkLabel m_wndLink;
    QString m_strSiteUrl;
    QSize m_baseUnits;
    QList<QWidget*> m_controls;
    QPushButton* m_pOk = nullptr;
};
