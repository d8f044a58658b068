/*
 * Lists every device IDeviceControl offers, switches to the one chosen, and tests the one in use.
 * ListDevices fills m_rows; each tree item keeps its row's index, and SelectedRow maps a selection
 * back to its row. While the dialog shows, a 30 ms timer reads the device: the stick view draws
 * the position, and the counts give rates over a window. The push test goes StartPushTest,
 * BeginPush, the single-shot timer, EndPush, then OnAnswer, which starts the next push or
 * FinishPushTest. FinishPushTest works out inversions, reopens the device with them and saves
 * them. m_nPush and m_bPushOn hold the test's state, and CancelPushTest takes both back.
 */
#include "app/device_dialog.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "forcelib/kes_types.h"
#include "platform/printable_text.h"

namespace {

// A gentle push: a quarter of full force.
constexpr double kPushForce = 2500.0;
// Motion along the arrow smaller than this share of the range is taken as
// none: a hand holding the stick moves it that much anyway.
constexpr double kMotionThreshold = 0.02;
// The poll timer's interval: about 33 readings a second.
constexpr int kPollMs = 30;

// One push of the test. dx and dy scale the force, point the arrow, and project the stick's motion
// onto the arrow in EndPush.
struct PushDirection {
    const char* pszName;
    int dx;  // screen directions: x right, y down
    int dy;
    const char* pszArrow;  // UTF-8
};

// One at a time, in this order; each axis's two pushes are neighbours.
constexpr std::array<PushDirection, 4> kPushes{{
    {"left", -1, 0, "\u2190"},
    {"right", 1, 0, "\u2192"},
    {"up", 0, -1, "\u2191"},
    {"down", 0, 1, "\u2193"},
}};

// Columns of the device list. kColCount is both the column count and the bound of the bolding
// loop; kColLabel also carries each item's row index under Qt::UserRole.
enum EListColumn { kColLabel, kColName, kColStatus, kColCount };

// Shown once a push has ended, while Yes and No wait for the answer.
const QString kQuestion = QStringLiteral("Did the stick push toward the arrow?");

// "evdev:/dev/input/event5" of "evdev:/dev/input/event5,invert-x".
std::string DevicePart(const std::string& strDeviceName)
{
    // With no comma, find gives npos and substr takes the whole name.
    return strDeviceName.substr(0, strDeviceName.find(','));
}

// The std::string is read as UTF-8.
QString Text(const std::string& str) { return QString::fromStdString(str); }

// "a", "a and b", "a, b and c".
QString JoinedWithAnd(const QStringList& items)
{
    // No items give an empty string and one item gives itself.
    if (items.size() <= 1) {
        return items.join(QString());
    }
    // {"a", "b", "c"}: mid(0, 2) joins to "a, b", and " and c" is added.
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           items.back();
}

}  // namespace

// The stick within its square range, with a crosshair where it is and,
// while a push is asked about, the arrow it pushes along.
class CDeviceStickView : public QWidget {
public:
    explicit CDeviceStickView(QWidget* pParent) : QWidget(pParent)
    {
        setObjectName(QStringLiteral("stickView"));
        // At 120 px the square range keeps a side of 112 px after Range's 8 px margin.
        setMinimumSize(120, 120);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    QSize sizeHint() const override { return {180, 180}; }

    // Repaints only when presence or position changed. A reading that differs only in its counts
    // is not stored and causes no repaint, since the view draws nothing else.
    void SetReading(const DeviceTestReading& reading)
    {
        if (reading.bHasPosition == m_reading.bHasPosition && reading.x == m_reading.x &&
            reading.y == m_reading.y) {
            return;
        }
        m_reading = reading;
        update();
    }

    // dx, dy: the arrow's direction; both 0 hides it.
    void SetArrow(int dx, int dy)
    {
        if (dx != m_nArrowX || dy != m_nArrowY) {
            m_nArrowX = dx;
            m_nArrowY = dy;
            update();
        }
    }

protected:
    // Drawn in layers: the background, the dotted centre lines, the frame, then the arrow, with
    // the crosshair last so it lies on top.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF rcRange = Range();
        painter.fillRect(rcRange, palette().base());
        painter.setPen(QPen(palette().mid().color(), 1.0, Qt::DotLine));
        painter.drawLine(QPointF(rcRange.center().x(), rcRange.top()),
                         QPointF(rcRange.center().x(), rcRange.bottom()));
        painter.drawLine(QPointF(rcRange.left(), rcRange.center().y()),
                         QPointF(rcRange.right(), rcRange.center().y()));
        painter.setPen(palette().dark().color());
        painter.drawRect(rcRange);

        if (m_nArrowX != 0 || m_nArrowY != 0) {
            DrawArrow(&painter, rcRange);
        }
        // Without a position, the text replaces the crosshair and painting stops.
        if (!m_reading.bHasPosition) {
            painter.setPen(palette().text().color());
            painter.drawText(rcRange, Qt::AlignCenter, tr("no position"));
            return;
        }
        // A reading outside 0..1 is drawn on the frame, not outside it. With x 0.5 on a range 172
        // px wide starting at 4, the line is at 4 + 86 = 90.
        const double x = std::clamp(m_reading.x, 0.0, 1.0);
        const double y = std::clamp(m_reading.y, 0.0, 1.0);
        const QPointF pt(rcRange.left() + x * rcRange.width(),
                         rcRange.top() + y * rcRange.height());
        painter.setPen(QPen(QColor(200, 30, 30), 1.5));
        painter.drawLine(QPointF(pt.x(), rcRange.top()), QPointF(pt.x(), rcRange.bottom()));
        painter.drawLine(QPointF(rcRange.left(), pt.y()), QPointF(rcRange.right(), pt.y()));
        painter.drawEllipse(pt, 5.0, 5.0);
    }

private:
    // The largest square that fits, with a margin for the frame.
    QRectF Range() const
    {
        // A 200 x 150 widget gives side 142 at (29, 4). std::max keeps the side at 0 in a widget
        // smaller than 8 px.
        const double side = std::max(0, std::min(width(), height()) - 8);
        return {(width() - side) / 2.0, (height() - side) / 2.0, side, side};
    }

    void DrawArrow(QPainter* pPainter, const QRectF& rcRange) const
    {
        const QPointF centre = rcRange.center();
        // The arrow is 35% of the range long and its head 8%. In a 200 px range, a right push
        // reaches 70 px from the centre and the shaft stops 16 px short of the tip.
        const double length = rcRange.width() * 0.35;
        // Each of the four pushes has one axis at ±1 and the other at 0, so dir is a unit vector
        // and normal is at right angles to it.
        const QPointF dir(m_nArrowX, m_nArrowY);
        const QPointF normal(-dir.y(), dir.x());
        const QPointF tip = centre + dir * length;
        const double head = rcRange.width() * 0.08;
        const QColor colour(30, 90, 200);
        pPainter->setPen(QPen(colour, 4.0, Qt::SolidLine, Qt::RoundCap));
        // The shaft ends short of the tip so its round cap stays hidden under the head.
        pPainter->drawLine(centre, tip - dir * head);
        QPainterPath path;
        path.moveTo(tip);
        // The head's base lies 1.5 heads behind the tip and is two heads wide.
        path.lineTo(tip - dir * head * 1.5 + normal * head);
        path.lineTo(tip - dir * head * 1.5 - normal * head);
        path.closeSubpath();
        pPainter->fillPath(path, colour);
    }

    DeviceTestReading m_reading;
    int m_nArrowX = 0;
    int m_nArrowY = 0;
};

CDeviceDialog::CDeviceDialog(IDeviceControl* pControl, CDeviceSettingsStore* pStore,
                             QWidget* pParent)
    : QDialog(pParent),
      m_pControl(pControl),
      m_pStore(pStore)
{
    setWindowTitle(tr("Device"));

    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("deviceList"));
    m_pList->setColumnCount(kColCount);
    m_pList->setHeaderLabels({tr("Device"), tr("Name"), tr("Status")});
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pList->header()->setStretchLastSection(true);

    m_pUseButton = new QPushButton(tr("&Use"), this);
    m_pUseButton->setObjectName(QStringLiteral("useButton"));
    // Not an auto-default button, so it does not become the dialog's default button on taking
    // focus.
    m_pUseButton->setAutoDefault(false);

    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("statusLabel"));
    // Plain text, so device names and error messages are shown as given and are not read as
    // markup.
    m_pStatus->setTextFormat(Qt::PlainText);
    m_pStatus->setWordWrap(true);
    // Selectable, so an error can be copied out of the dialog.
    m_pStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_pTestBox = new QGroupBox(tr("Test"), this);
    m_pStickView = new CDeviceStickView(m_pTestBox);
    m_pReportRate = new QLabel(m_pTestBox);
    m_pReportRate->setObjectName(QStringLiteral("reportRate"));
    m_pOutputRate = new QLabel(m_pTestBox);
    m_pOutputRate->setObjectName(QStringLiteral("outputRate"));

    m_pPushButton = new QPushButton(tr("Test &Direction"), m_pTestBox);
    m_pPushButton->setObjectName(QStringLiteral("pushButton"));
    m_pPushButton->setAutoDefault(false);
    m_pPushQuestion = new QLabel(m_pTestBox);
    m_pPushQuestion->setObjectName(QStringLiteral("pushQuestion"));
    m_pPushQuestion->setTextFormat(Qt::PlainText);
    m_pPushQuestion->setWordWrap(true);
    m_pYesButton = new QPushButton(tr("&Yes"), m_pTestBox);
    m_pYesButton->setObjectName(QStringLiteral("yesButton"));
    m_pYesButton->setAutoDefault(false);
    m_pNoButton = new QPushButton(tr("&No"), m_pTestBox);
    m_pNoButton->setObjectName(QStringLiteral("noButton"));
    m_pNoButton->setAutoDefault(false);

    m_pGainSlider = new QSlider(Qt::Horizontal, m_pTestBox);
    m_pGainSlider->setObjectName(QStringLiteral("gainSlider"));
    // 0..100 matches DeviceSettings::nGainPercent.
    m_pGainSlider->setRange(0, 100);
    m_pGainSlider->setPageStep(10);
    m_pGainValue = new QLabel(m_pTestBox);
    m_pRateSpin = new QSpinBox(m_pTestBox);
    m_pRateSpin->setObjectName(QStringLiteral("rateSpin"));
    m_pRateSpin->setRange(1, 1000);
    m_pRateSpin->setSuffix(tr(" Hz"));
    m_pRateApply = new QPushButton(tr("&Apply"), m_pTestBox);
    m_pRateApply->setObjectName(QStringLiteral("rateApply"));
    m_pRateApply->setAutoDefault(false);
    m_pTestHint = new QLabel(m_pTestBox);
    m_pTestHint->setObjectName(QStringLiteral("testHint"));
    m_pTestHint->setTextFormat(Qt::PlainText);
    m_pTestHint->setWordWrap(true);

    auto* pAnswers = new QHBoxLayout;
    pAnswers->addWidget(m_pYesButton);
    pAnswers->addWidget(m_pNoButton);
    pAnswers->addStretch();

    auto* pControls = new QGridLayout;
    int nRow = 0;
    // nRow++ moves down a row after each full-width widget, which spans all three columns. The
    // gain and rate rows use one column each for the label, the control and the value or button.
    pControls->addWidget(m_pReportRate, nRow++, 0, 1, 3);
    pControls->addWidget(m_pOutputRate, nRow++, 0, 1, 3);
    pControls->addWidget(m_pPushButton, nRow++, 0, 1, 3, Qt::AlignLeft);
    pControls->addWidget(m_pPushQuestion, nRow++, 0, 1, 3);
    pControls->addLayout(pAnswers, nRow++, 0, 1, 3);
    pControls->addWidget(new QLabel(tr("Gain:"), m_pTestBox), nRow, 0);
    pControls->addWidget(m_pGainSlider, nRow, 1);
    pControls->addWidget(m_pGainValue, nRow++, 2);
    pControls->addWidget(new QLabel(tr("Output rate:"), m_pTestBox), nRow, 0);
    pControls->addWidget(m_pRateSpin, nRow, 1);
    pControls->addWidget(m_pRateApply, nRow++, 2);
    pControls->addWidget(m_pTestHint, nRow++, 0, 1, 3);
    // The empty row after the last one takes the spare height, so the controls stay at the top.
    pControls->setRowStretch(nRow, 1);

    auto* pTestLayout = new QHBoxLayout(m_pTestBox);
    pTestLayout->addWidget(m_pStickView, 1);
    pTestLayout->addLayout(pControls, 1);

    auto* pUseRow = new QHBoxLayout;
    pUseRow->addWidget(m_pUseButton);
    pUseRow->addWidget(m_pStatus, 1);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pList, 1);
    pLayout->addLayout(pUseRow);
    pLayout->addWidget(m_pTestBox);
    pLayout->addWidget(pButtons);

    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pUseButton, &QPushButton::clicked, this, &CDeviceDialog::OnUse);
    // The item passed by the signal is dropped; OnUse reads the selection, which the double-click
    // has already set.
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &CDeviceDialog::OnUse);
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_pUseButton->setEnabled(SelectedRow() != nullptr); });
    connect(m_pPushButton, &QPushButton::clicked, this, &CDeviceDialog::StartPushTest);
    connect(m_pYesButton, &QPushButton::clicked, this, [this] { OnAnswer(true); });
    connect(m_pNoButton, &QPushButton::clicked, this, [this] { OnAnswer(false); });
    connect(m_pGainSlider, &QSlider::valueChanged, this, &CDeviceDialog::OnGainChanged);
    // OnGainChanged does not save while the slider is held down, so the release saves it.
    connect(m_pGainSlider, &QSlider::sliderReleased, this, &CDeviceDialog::SaveGain);
    connect(m_pRateApply, &QPushButton::clicked, this, &CDeviceDialog::OnApplyRate);

    m_pollTimer.setInterval(kPollMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &CDeviceDialog::OnPoll);
    // Single-shot, so each BeginPush ends exactly one push.
    m_pushTimer.setSingleShot(true);
    connect(&m_pushTimer, &QTimer::timeout, this, &CDeviceDialog::EndPush);

    m_pList->setFocus();  // the keyboard starts on the list
    // Yes and No stay off until a push has ended.
    m_pYesButton->setEnabled(false);
    m_pNoButton->setEnabled(false);
    // RefreshList also fills the test panel. Because m_strPanelDevice starts empty, it reads the
    // gain and rate for the device in use.
    RefreshList();
    ResetRates();
}

// Takes back any push still on the device once the dialog is gone.
CDeviceDialog::~CDeviceDialog() { CancelPushTest(); }

// An exact match on the full name. The pointer stays valid only until RefreshList replaces m_rows.
const KesDeviceRow* CDeviceDialog::RowOf(const std::string& strDeviceName) const
{
    for (const KesDeviceRow& row : m_rows) {
        if (row.strDeviceName == strDeviceName) {
            return &row;
        }
    }
    return nullptr;
}

const KesDeviceRow* CDeviceDialog::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    if (selected.isEmpty()) {
        return nullptr;
    }
    // The index was stored by FillList; one outside m_rows gives nullptr rather than a stray row.
    const auto nIndex = selected.front()->data(kColLabel, Qt::UserRole).toULongLong();
    return nIndex < m_rows.size() ? &m_rows[nIndex] : nullptr;
}

const KesDeviceRow* CDeviceDialog::InUseRow() const
{
    // The current name may carry settings after a comma; only the part before it is compared with
    // the rows' names.
    return RowOf(DevicePart(m_pControl->CurrentDevice()));
}

bool CDeviceDialog::IsEvdevInUse() const
{
    const KesDeviceRow* pRow = InUseRow();
    return pRow != nullptr && pRow->strBackend == "evdev";
}

QString CDeviceDialog::ShownDevice(const std::string& strDeviceName) const
{
    if (const KesDeviceRow* pRow = RowOf(DevicePart(strDeviceName))) {
        return Text(pRow->strLabel);
    }
    // A name not in the list is shown through PrintableText rather than as given.
    return Text(PrintableText(strDeviceName, 200));
}

void CDeviceDialog::RefreshList()
{
    // The selected device is looked for again at its path and then by its
    // key, so that a stick plugged in again on another path stays selected.
    std::optional<KesDeviceRow> selected;
    if (const KesDeviceRow* pRow = SelectedRow()) {
        // Copied, because m_rows is replaced next and the pointer would dangle.
        selected = *pRow;
    }
    m_rows = m_pControl->ListDevices();
    FillList();

    const KesDeviceRow* pSelect = nullptr;
    if (selected) {
        // Among rows with the old key, the first one is taken, and a later one replaces it only if
        // its name matches too. With rows A and B under key K and B selected before, B wins; with
        // C selected before, A stays.
        const QString key = CDeviceSettingsStore::Key(*selected);
        for (const KesDeviceRow& row : m_rows) {
            if (CDeviceSettingsStore::Key(row) == key &&
                (pSelect == nullptr || row.strDeviceName == selected->strDeviceName)) {
                pSelect = &row;
            }
        }
        if (pSelect == nullptr) {
            // No row has the key: the name alone is tried.
            pSelect = RowOf(selected->strDeviceName);
        }
    }
    if (pSelect == nullptr) {
        // Nothing was selected, or it is gone: the device in use is selected.
        pSelect = InUseRow();
    }
    if (pSelect != nullptr) {
        const auto nIndex = static_cast<qulonglong>(pSelect - m_rows.data());
        for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
            QTreeWidgetItem* pItem = m_pList->topLevelItem(i);
            if (pItem->data(kColLabel, Qt::UserRole).toULongLong() == nIndex) {
                m_pList->setCurrentItem(pItem);
            }
        }
    }
    // FillList blocked the list's signals, so the selection lambda did not run and the button is
    // set here.
    m_pUseButton->setEnabled(SelectedRow() != nullptr);

    // A test on a device no longer in use would push the wrong one.
    if (m_nPush >= 0 && m_pControl->CurrentDevice() != m_strTestDevice) {
        CancelPushTest();
    }
    UpdateTestPanel();
}

void CDeviceDialog::FillList()
{
    // Without the blocker, clearing and adding items would fire itemSelectionChanged while m_rows
    // and the items disagree.
    const QSignalBlocker blocker(m_pList);
    m_pList->clear();
    const KesDeviceRow* pInUse = InUseRow();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const KesDeviceRow& row = m_rows[i];
        auto* pItem = new QTreeWidgetItem(m_pList);
        // Compared by address, since InUseRow points into m_rows.
        const bool bInUse = &row == pInUse;
        pItem->setText(kColLabel, Text(row.strLabel) + (bInUse ? tr(" (in use)") : QString()));
        pItem->setText(kColName, Text(row.strDeviceName));
        pItem->setText(kColStatus, row.bCanServe ? tr("can serve")
                                                 : tr("cannot serve: ") + Text(row.strWhyNot));
        // A long reason is cut short in its column; the whole of it shows
        // on hovering.
        pItem->setToolTip(kColStatus, pItem->text(kColStatus));
        pItem->setData(kColLabel, Qt::UserRole, static_cast<qulonglong>(i));
        if (bInUse) {
            // The row in use is bold in every column.
            QFont font = pItem->font(kColLabel);
            font.setBold(true);
            for (int nCol = 0; nCol < kColCount; ++nCol) {
                pItem->setFont(nCol, font);
            }
        }
    }
}

void CDeviceDialog::UpdateTestPanel()
{
    const std::string current = m_pControl->CurrentDevice();
    const KesDeviceRow* pInUse = InUseRow();
    const bool bEvdev = IsEvdevInUse();
    const bool bTesting = m_nPush >= 0;

    // The push and rate controls are off during a test; the gain slider stays usable whenever an
    // event device is in use.
    m_pPushButton->setEnabled(bEvdev && !bTesting);
    m_pGainSlider->setEnabled(bEvdev);
    m_pRateSpin->setEnabled(bEvdev && !bTesting);
    m_pRateApply->setEnabled(bEvdev && !bTesting);

    if (bEvdev) {
        m_pTestHint->clear();
    } else if (pInUse != nullptr && pInUse->strBackend == "sim") {
        m_pTestHint->setText(tr("The simulated device has no directions, gain or output rate to "
                                "set; use a force-feedback joystick for them."));
    } else if (pInUse != nullptr && pInUse->strBackend == "none") {
        m_pTestHint->setText(tr("No device is in use."));
    } else {
        m_pTestHint->setText(tr("The device in use is not in the list, so nothing can be set "
                                "for it here."));
    }
    m_pTestHint->setVisible(!bEvdev);

    // The gain and rate shown are those the device was opened with; read
    // only when the device changes, so that a refresh keeps a gain just set.
    if (current != m_strPanelDevice) {
        m_strPanelDevice = current;
        const DeviceSettings settings = DeviceSettingsFromName(current);
        // The blocker keeps setValue from calling OnGainChanged, which would send the gain to the
        // device and save it. The rate spin box has no handler connected here, so it needs none.
        const QSignalBlocker gainBlocker(m_pGainSlider);
        m_pGainSlider->setValue(settings.nGainPercent);
        m_pRateSpin->setValue(settings.nRateHz);
        // A new device's counts start afresh, so its rates are measured again.
        ResetRates();
    }
    // Set here because the blocked setValue did not run OnGainChanged, which otherwise keeps this
    // label up to date.
    m_pGainValue->setText(tr("%1 %").arg(m_pGainSlider->value()));
}

void CDeviceDialog::OnUse()
{
    if (const KesDeviceRow* pRow = SelectedRow()) {
        const KesDeviceRow row = *pRow;  // the list is read again below
        UseRow(row);
    }
}

void CDeviceDialog::UseRow(const KesDeviceRow& row)
{
    // Takes any push off the current device before it is closed.
    CancelPushTest();
    const QString key = CDeviceSettingsStore::Key(row);
    std::string name = row.strDeviceName;
    QString warning;
    if (row.strBackend == "evdev") {
        // Event devices open at their path with the stored settings added to the name; other
        // backends use the row's name as it stands. Load may leave a warning.
        name = DeviceNameWithSettings(row.strPath, m_pStore->Load(key, &warning));
    }
    // The choice is remembered only when the switch succeeded.
    if (SwitchTo(name, Text(row.strLabel) + tr(" could not start"))) {
        m_pStore->SetChosen(key);
        m_pStatus->setText(tr("Using %1.").arg(Text(row.strLabel)));
    }
    if (!warning.isEmpty()) {
        // The warning goes under whatever status the switch left, failure included.
        m_pStatus->setText(m_pStatus->text() + u'\n' + warning);
    }
}

bool CDeviceDialog::SwitchTo(const std::string& strName, const QString& strWhat)
{
    // Kept to tell, on failure, whether the old device is still open or another one took over.
    const std::string old = m_pControl->CurrentDevice();
    std::string error;
    const bool bOk = m_pControl->SwitchTo(strName, &error);
    const std::string now = m_pControl->CurrentDevice();
    // Refreshed before the message, so the list, the bolded row and the test panel already follow
    // the device now in use.
    RefreshList();
    if (!bOk) {
        // The old device is opened again, or failing that the simulated one.
        const QString inUse = now == old ? tr("Still using %1.").arg(ShownDevice(now))
                                         : tr("Now using %1.").arg(ShownDevice(now));
        // For example "Stick could not start: no permission. Still using Stick."
        m_pStatus->setText(strWhat + tr(": ") + Text(error) + tr(". ") + inUse);
    }
    // Emitted on failure too, with the name of whatever device is in use now.
    Q_EMIT DeviceChanged(Text(now));
    return bOk;
}

void CDeviceDialog::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    // A window started before the dialog was hidden would mix in counts from while it was hidden.
    ResetRates();
    m_pollTimer.start();
    // Reads at once, so the view does not wait for the first tick.
    OnPoll();
}

void CDeviceDialog::hideEvent(QHideEvent* pEvent)
{
    m_pollTimer.stop();
    // No push is left on the device while the dialog is hidden.
    CancelPushTest();
    QDialog::hideEvent(pEvent);
}

void CDeviceDialog::ResetRates()
{
    // The next OnPoll starts a new window from its counts.
    m_bWindowStarted = false;
    m_pReportRate->setText(tr("Position reports: measuring"));
    m_pOutputRate->setText(tr("Force output: measuring"));
}

void CDeviceDialog::OnPoll()
{
    const DeviceTestReading reading = m_pControl->ReadTest();
    m_pStickView->SetReading(reading);

    // Started on the first poll and never restarted; all window times come from it.
    if (!m_clock.isValid()) {
        m_clock.start();
    }
    const std::int64_t nNowMs = m_clock.elapsed();
    // Counts that went back belong to a device opened again since.
    if (!m_bWindowStarted || reading.nReports < m_nWindowReports ||
        reading.nOutputs < m_nWindowOutputs) {
        m_bWindowStarted = true;
        m_nWindowStartMs = nNowMs;
        m_nWindowReports = reading.nReports;
        m_nWindowOutputs = reading.nOutputs;
        return;
    }
    // With 30 ms polls and a 500 ms window, a figure appears after 17 polls, over about 510 ms.
    const std::int64_t nSpanMs = nNowMs - m_nWindowStartMs;
    if (nSpanMs < m_nRateWindowMs) {
        return;
    }
    const double dSeconds = static_cast<double>(nSpanMs) / 1000.0;
    // Reports going from 1000 to 1255 over 510 ms give 255 / 0.51 = 500 Hz.
    const double dReports = static_cast<double>(reading.nReports - m_nWindowReports) / dSeconds;
    const double dOutputs = static_cast<double>(reading.nOutputs - m_nWindowOutputs) / dSeconds;
    m_pReportRate->setText(tr("Position reports: %1 Hz").arg(std::lround(dReports)));
    m_pOutputRate->setText(tr("Force output: %1 Hz").arg(std::lround(dOutputs)));
    // The next window starts where this one ended, so each figure covers only its own window.
    m_nWindowStartMs = nNowMs;
    m_nWindowReports = reading.nReports;
    m_nWindowOutputs = reading.nOutputs;
}

void CDeviceDialog::StartPushTest()
{
    // A second click during a test, or a device other than an event device, does nothing.
    if (!IsEvdevInUse() || m_nPush >= 0) {
        return;
    }
    m_results = {};
    // The full name, settings included; RefreshList and FinishPushTest compare against it to
    // notice a switch.
    m_strTestDevice = m_pControl->CurrentDevice();
    m_pStatus->clear();
    BeginPush(0);
}

void CDeviceDialog::BeginPush(int nPush)
{
    const PushDirection& dir = kPushes[static_cast<std::size_t>(nPush)];
    m_nPush = nPush;
    // The start reading is taken before the force goes on, so the motion is measured from where
    // the stick rested.
    m_pushStart = m_pControl->ReadTest();
    m_bPushOn = true;
    // Screen directions, y down: "up" sends (0, -2500).
    m_pControl->SetTestPush(KesForce{dir.dx * kPushForce, dir.dy * kPushForce});
    m_pStickView->SetArrow(dir.dx, dir.dy);
    m_pPushQuestion->setText(tr("Pushing %1 %2: hold the stick lightly.")
                                 .arg(QString::fromUtf8(dir.pszArrow), tr(dir.pszName)));
    m_pYesButton->setEnabled(false);
    m_pNoButton->setEnabled(false);
    // m_nPush is now set, so this turns the push and rate controls off.
    UpdateTestPanel();
    m_pushTimer.start(m_nPushMs);
}

void CDeviceDialog::EndPush()
{
    // Ignores a timeout that comes after the test was cancelled or the push already ended.
    if (m_nPush < 0 || !m_bPushOn) {
        return;
    }
    const PushDirection& dir = kPushes[static_cast<std::size_t>(m_nPush)];
    // Read before the force is taken off, while the stick is still pushed.
    const DeviceTestReading end = m_pControl->ReadTest();
    m_pControl->SetTestPush(std::nullopt);
    m_bPushOn = false;
    PushResult& result = m_results[static_cast<std::size_t>(m_nPush)];
    result.dMoved.reset();
    if (m_pushStart.bHasPosition && end.bHasPosition) {
        // The motion projected onto the arrow. Right: x from 0.50 to 0.58 gives +0.08. Up: y from
        // 0.50 to 0.55 gives -0.05, against the arrow.
        result.dMoved = (end.x - m_pushStart.x) * dir.dx + (end.y - m_pushStart.y) * dir.dy;
    }
    m_pPushQuestion->setText(kQuestion);
    m_pYesButton->setEnabled(true);
    m_pNoButton->setEnabled(true);
    // Focus goes to Yes, so the keyboard can answer at once.
    m_pYesButton->setFocus();
}

void CDeviceDialog::OnAnswer(bool bYes)
{
    // An answer counts only while a test runs and its push has ended.
    if (m_nPush < 0 || m_bPushOn) {
        return;
    }
    m_results[static_cast<std::size_t>(m_nPush)].bYes = bYes;
    // Pushes 0 to 3; the fourth answer finishes the test.
    if (m_nPush + 1 < static_cast<int>(kPushes.size())) {
        BeginPush(m_nPush + 1);
    } else {
        FinishPushTest();
    }
}

void CDeviceDialog::CancelPushTest()
{
    // Stopped first, so EndPush cannot fire after the cancel.
    m_pushTimer.stop();
    if (m_bPushOn) {
        m_pControl->SetTestPush(std::nullopt);
        m_bPushOn = false;
    }
    // Without a test running, the panel is left as it is.
    if (m_nPush < 0) {
        return;
    }
    m_nPush = -1;
    m_pStickView->SetArrow(0, 0);
    m_pPushQuestion->clear();
    m_pYesButton->setEnabled(false);
    m_pNoButton->setEnabled(false);
    UpdateTestPanel();
}

void CDeviceDialog::FinishPushTest()
{
    // The answers are worked from this copy once CancelPushTest has cleared the test's state.
    const std::array<PushResult, 4> results = m_results;
    CancelPushTest();

    const KesDeviceRow* pRow = InUseRow();
    // Nothing is changed if the device stopped being an event device, or was switched, since the
    // test began.
    if (pRow == nullptr || pRow->strBackend != "evdev" ||
        m_pControl->CurrentDevice() != m_strTestDevice) {
        return;
    }
    const KesDeviceRow row = *pRow;
    const DeviceSettings old = DeviceSettingsFromName(m_strTestDevice);
    DeviceSettings settings = old;
    // The slider's gain goes in, so reopening the device keeps a gain set during the test.
    settings.nGainPercent = m_pGainSlider->value();

    QStringList notes;
    struct Axis {
        std::size_t nFirst;  // its two pushes: nFirst and the one after
        bool DeviceSettings::*pInvert;
        bool DeviceSettings::*pForceInvert;
    };
    // The indexes follow kPushes: 0 and 1 are left and right, 2 and 3 are up and down.
    const Axis axes[] = {
        {0, &DeviceSettings::bInvertX, &DeviceSettings::bForceInvertX},
        {2, &DeviceSettings::bInvertY, &DeviceSettings::bForceInvertY},
    };
    for (const Axis& axis : axes) {
        const PushResult& a = results[axis.nFirst];
        const PushResult& b = results[axis.nFirst + 1];
        // Mixed answers leave the axis's flags as they were.
        if (a.bYes != b.bYes) {
            notes << tr("The answers for %1 and %2 disagree; try again.")
                         .arg(tr(kPushes[axis.nFirst].pszName),
                              tr(kPushes[axis.nFirst + 1].pszName));
            continue;
        }
        // "No" both ways: the hand feels each push the other way.
        const bool bForceMirrored = !a.bYes;
        // What the program read of the stick's motion along each arrow:
        // +1 toward it, -1 against it, 0 too small or unknown. Both pushes
        // have to say the same for it to count.
        auto sense = [](const PushResult& r) {
            if (!r.dMoved) {
                return 0;
            }
            // 0.015 either way is taken as no motion.
            return *r.dMoved > kMotionThreshold ? 1 : *r.dMoved < -kMotionThreshold ? -1 : 0;
        };
        const int nSense = sense(a) == sense(b) ? sense(a) : 0;
        // The stick went where the hand was pushed; when the program read it
        // going the other way, its position reads mirrored.
        const bool bPositionMirrored = nSense != 0 && a.bYes != (nSense > 0);
        // Flips the old flag when the position reads mirrored. Both "yes", with right read at -0.1
        // and left at +0.1: nSense is -1, so true != false and invert-x flips.
        settings.*axis.pInvert = old.*axis.pInvert != bPositionMirrored;
        // Both "no" flip the force flag, and a mirrored position flips it back. Both "no" with
        // sense +1: the position is mirrored and the force flag ends as it was. Both "no" with
        // sense -1: only the force flag flips.
        settings.*axis.pForceInvert =
            (old.*axis.pForceInvert != bForceMirrored) != bPositionMirrored;
    }

    QStringList setFlags;
    QStringList clearedFlags;
    // Files each flag that changed under set or cleared.
    auto note = [&](bool DeviceSettings::*pFlag, const char* pszName) {
        if (settings.*pFlag != old.*pFlag) {
            (settings.*pFlag ? setFlags : clearedFlags) << QString::fromLatin1(pszName);
        }
    };
    note(&DeviceSettings::bInvertX, "invert-x");
    note(&DeviceSettings::bForceInvertX, "force-invert-x");
    note(&DeviceSettings::bInvertY, "invert-y");
    note(&DeviceSettings::bForceInvertY, "force-invert-y");
    QStringList changes;
    if (!setFlags.isEmpty()) {
        changes << tr("set %1").arg(JoinedWithAnd(setFlags));
    }
    if (!clearedFlags.isEmpty()) {
        changes << tr("cleared %1").arg(JoinedWithAnd(clearedFlags));
    }

    // With no flag changed, the device is not reopened and nothing is saved.
    if (changes.isEmpty()) {
        if (notes.isEmpty()) {
            notes << tr("Directions are right; nothing changed.");
        }
        m_pStatus->setText(notes.join(u' '));
        return;
    }
    QString summary = changes.join(QStringLiteral("; ")) + u'.';
    // For example "Set invert-x and force-invert-y; cleared invert-y."
    summary[0] = summary[0].toUpper();
    // Saved once the device has taken them, so that the file never holds
    // directions that were not tried.
    if (SwitchTo(DeviceNameWithSettings(row.strPath, settings),
                 Text(row.strLabel) + tr(" could not start with the new directions"))) {
        m_pStore->Save(CDeviceSettingsStore::Key(row), settings);
        // The summary comes before any note about mixed answers. On failure, SwitchTo's message
        // stays in the status line.
        notes.prepend(summary);
        m_pStatus->setText(notes.join(u' '));
    }
}

void CDeviceDialog::OnGainChanged(int nPercent)
{
    // The label follows the slider even when the gain goes nowhere.
    m_pGainValue->setText(tr("%1 %").arg(nPercent));
    if (!IsEvdevInUse()) {
        return;
    }
    // Sent while dragging too, so the gain is felt as it is set.
    m_pControl->SetDeviceGain(nPercent);
    // While dragged the gain is only played; it is kept when let go.
    if (!m_pGainSlider->isSliderDown()) {
        SaveGain();
    }
}

void CDeviceDialog::SaveGain()
{
    const KesDeviceRow* pRow = InUseRow();
    // Needed, since sliderReleased calls this directly, whatever the device.
    if (pRow == nullptr || pRow->strBackend != "evdev") {
        return;
    }
    // What the device runs with, at the new gain: the next start is then
    // as now.
    DeviceSettings settings = DeviceSettingsFromName(m_pControl->CurrentDevice());
    settings.nGainPercent = m_pGainSlider->value();
    m_pStore->Save(CDeviceSettingsStore::Key(*pRow), settings);
}

void CDeviceDialog::OnApplyRate()
{
    const KesDeviceRow* pRow = InUseRow();
    if (pRow == nullptr || pRow->strBackend != "evdev") {
        return;
    }
    // Any push is taken off before the device is reopened.
    CancelPushTest();
    const KesDeviceRow row = *pRow;
    const int nRate = m_pRateSpin->value();
    // The current settings with the slider's gain and the new rate; they are saved only if the
    // device starts with them.
    DeviceSettings settings = DeviceSettingsFromName(m_pControl->CurrentDevice());
    settings.nGainPercent = m_pGainSlider->value();
    settings.nRateHz = nRate;
    if (SwitchTo(DeviceNameWithSettings(row.strPath, settings),
                 tr("%1 could not start at %2 Hz").arg(Text(row.strLabel)).arg(nRate))) {
        m_pStore->Save(CDeviceSettingsStore::Key(row), settings);
        m_pStatus->setText(tr("Output rate set to %1 Hz.").arg(nRate));
    }
}
