#include "about/about_dialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

#include <cstdint>

#include "about/resource_access.h"
#include "platform/qt/qt_conversions.h"
#include "platform/resource_ids.h"

namespace shapery::about {

int MulDiv(int a, int b, int c)
{
    if (c == 0) {
        return -1;
    }
    std::int64_t num = static_cast<std::int64_t>(a) * b;
    std::int64_t den = c;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const std::int64_t half = den / 2;
    const std::int64_t q = num < 0 ? (num - half) / den : (num + half) / den;
    if (q > INT32_MAX || q < -INT32_MAX) {
        return -1;
    }
    return static_cast<int>(q);
}

QSize DialogBaseUnits(const QFont& font)
{
    const QFontMetrics fm(font);
    const int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Half the width of a letter pair, rounded up: the classic average.
    return QSize((letters / 26 + 1) / 2, fm.height());
}

QRect DialogUnitsToPixels(const QSize& baseUnits, int x, int y, int cx, int cy)
{
    const int bx = baseUnits.width();
    const int by = baseUnits.height();
    return QRect(MulDiv(x, bx, 4), MulDiv(y, by, 8), MulDiv(cx, bx, 4), MulDiv(cy, by, 8));
}

QFont DialogFont(const DialogTemplate& tmpl)
{
    // "MS Sans Serif" (and its successor alias) does not exist on a Linux
    // desktop; the system's sans-serif face at the same point size keeps the
    // box's proportions closest to what the template was drawn for.
    QString face = QString::fromStdString(tmpl.fontFace);
    if (face.isEmpty() || face == QLatin1String("MS Sans Serif") ||
        face == QLatin1String("MS Shell Dlg")) {
        face = QStringLiteral("Sans Serif");
    }
    QFont font(face);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(tmpl.pointSize > 0 ? tmpl.pointSize : 8);
    return font;
}

}  // namespace shapery::about

namespace {

DialogTemplate LoadTemplateOrEmpty()
{
    DialogTemplate tmpl;
    if (!shapery::about::LoadAboutTemplate(&tmpl)) {
        tmpl = DialogTemplate{};
    }
    return tmpl;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : CAboutDlg(LoadTemplateOrEmpty(), shapery::about::ResourceSetting("makerSiteUrl"), parent)
{
}

CAboutDlg::CAboutDlg(const DialogTemplate& tmpl, const QString& siteUrl, QWidget* parent)
    : QDialog(parent ? parent : DefaultOwner()),
      m_strSiteUrl(siteUrl)
{
    Create(tmpl);
    OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

QWidget* CAboutDlg::DefaultOwner()
{
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (qobject_cast<QMainWindow*>(w) && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

void CAboutDlg::Create(const DialogTemplate& tmpl)
{
    const QIcon icon = shapery::about::AppIcon();
    SetUpWindow(tmpl, icon);
    SetUpFontAndSize(tmpl);
    for (const DialogItemTemplate& item : tmpl.items) {
        QWidget* control = MakeControl(item, icon);
        if (control == nullptr) {
            continue;
        }
        control->setProperty("controlId", item.id);
        m_controls.append(control);
    }
}

void CAboutDlg::SetUpWindow(const DialogTemplate& tmpl, const QIcon& icon)
{
    setWindowTitle(QString::fromStdString(tmpl.caption));
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (tmpl.style & WS_SYSMENU) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    setWindowFlags(flags);
    setModal(true);
    if (!icon.isNull()) {
        setWindowIcon(icon);
    }
}

void CAboutDlg::SetUpFontAndSize(const DialogTemplate& tmpl)
{
    const QFont dlgFont = shapery::about::DialogFont(tmpl);
    setFont(dlgFont);
    m_baseUnits = shapery::about::DialogBaseUnits(dlgFont);
    const QRect client = shapery::about::DialogUnitsToPixels(m_baseUnits, 0, 0, tmpl.cx, tmpl.cy);
    // The template's position (0, 0) asks for centring on the owner, which
    // QDialog does by itself when shown; only the size is ours to set.
    setFixedSize(client.size());
}

QWidget* CAboutDlg::MakeControl(const DialogItemTemplate& item, const QIcon& icon)
{
    const QRect rc =
        shapery::about::DialogUnitsToPixels(m_baseUnits, item.x, item.y, item.cx, item.cy);
    switch (item.kind) {
    case DialogItemTemplate::Kind::Button:
        return MakeButton(item, rc);
    case DialogItemTemplate::Kind::Icon:
        return MakeIconControl(icon, rc);
    case DialogItemTemplate::Kind::Static:
        return item.id == IDC_LINK ? PlaceLink(item, rc) : MakeTextLabel(item, rc);
    }
    return nullptr;
}

QWidget* CAboutDlg::MakeButton(const DialogItemTemplate& item, const QRect& rc)
{
    auto* button = new QPushButton(QString::fromStdString(item.text), this);
    button->setDefault((item.style & BS_DEFPUSHBUTTON) != 0);
    button->setAutoDefault(true);
    if (item.id == IDOK) {
        connect(button, &QPushButton::clicked, this, &QDialog::accept);
    } else if (item.id == IDCANCEL) {
        connect(button, &QPushButton::clicked, this, &QDialog::reject);
    }
    if (item.id == IDOK) {
        m_pOk = button;
    }
    button->setGeometry(rc);
    return button;
}

QWidget* CAboutDlg::MakeIconControl(const QIcon& icon, const QRect& rc)
{
    auto* label = new QLabel(this);
    // An icon control takes the size of the standard icon, whatever the
    // template says.
    const QSize iconSize(32, 32);
    if (!icon.isNull()) {
        label->setPixmap(icon.pixmap(iconSize));
    }
    label->setGeometry(QRect(rc.topLeft(), iconSize));
    return label;
}

QWidget* CAboutDlg::PlaceLink(const DialogItemTemplate& item, const QRect& rc)
{
    // The link label is this dialog's member; it stands in the template's
    // place so that drawing and tab order stay.
    m_wndLink.setParent(this);
    m_wndLink.SetStyle(item.style);
    m_wndLink.setText(QString::fromStdString(item.text));
    m_wndLink.setGeometry(rc);
    m_wndLink.setVisible(true);
    return &m_wndLink;
}

QWidget* CAboutDlg::MakeTextLabel(const DialogItemTemplate& item, const QRect& rc)
{
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdString(item.text));
    label->setAlignment(StaticTextAlignment(item.style));
    label->setWordWrap((item.style & SS_CENTERIMAGE) == 0);
    // The substitute font can be wider than the one the template was laid
    // out for; a label whose line no longer fits grows to its text rather
    // than breaking the line, so that "demos from:" stays on the line of
    // the address.
    QRect fitted = rc;
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    if (widest > fitted.width() && (item.style & (SS_CENTER | SS_RIGHT)) == 0) {
        fitted.setWidth(widest);
        label->setWordWrap(false);
    }
    label->setGeometry(fitted);
    return label;
}

void CAboutDlg::DoDataExchange()
{
    if (m_controls.contains(&m_wndLink)) {
        m_wndLink.SubclassWindow();
    }
}

BOOL CAboutDlg::OnInitDialog()
{
    DoDataExchange();
    // The label took the shown text as its first target; the full address
    // with its scheme is what a click must open and the tooltip must name.
    if (m_wndLink.IsWindow() && !m_strSiteUrl.isEmpty()) {
        m_wndLink.SetTarget(m_strSiteUrl);
    }
    if (m_pOk) {
        m_pOk->setFocus();
    }
    return TRUE;
}

void CAboutDlg::showEvent(QShowEvent* event)
{
    const bool placeIt = !event->spontaneous() && !testAttribute(Qt::WA_Moved);
    QDialog::showEvent(event);
    if (placeIt) {
        CentreOnOwner();
    }
}

void CAboutDlg::CentreOnOwner()
{
    // QDialog's own centring guesses a decoration size when the window
    // system reports none (no window manager), which puts the box tens of
    // pixels off centre; centre the frames ourselves, as the classic
    // dialog manager did, and keep the box on the owner's screen.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : this->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect around = owner ? owner->frameGeometry() : area;
    if (around.isEmpty()) {
        return;
    }
    const QSize frame = frameGeometry().size();
    int x = around.x() + (around.width() - frame.width()) / 2;
    int y = around.y() + (around.height() - frame.height()) / 2;
    if (!area.isEmpty()) {
        x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
        y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    }
    move(x, y);
    // Still "not placed by anyone": the next opening centres again.
    setAttribute(Qt::WA_Moved, false);
}

int CAboutDlg::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }
