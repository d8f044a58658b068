// The Device dialog against a fake device control: the list with why a
// device cannot serve and which is in use, switching at once with the old
// device kept on failure, the four pushes finding the inversions, the push
// never left on, the gain and rate, and the list read again on hot-plug.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/device_control.h"
#include "app/device_dialog.h"
#include "app/device_settings.h"

namespace {

// A row for a backend with no device file: name and backend are the same, and only "none" is
// marked unable to serve, with its reason.
KesDeviceRow BackendRow(const std::string& name, const std::string& label)
{
    KesDeviceRow row;
    row.strDeviceName = row.strBackend = name;
    row.strLabel = label;
    row.bCanServe = name != "none";
    if (!row.bCanServe) {
        row.strWhyNot = "no device: forces are off";
    }
    return row;
}

// A stick row: its device name is "evdev:" plus the path, its label is the raw name, and every
// stick made here has the same vendor and product ids, so two rows with one raw name differ only
// in path.
KesDeviceRow StickRow(const std::string& path, const std::string& rawName, bool bCanServe,
                      const std::string& whyNot = {})
{
    KesDeviceRow row;
    row.strDeviceName = "evdev:" + path;
    row.strBackend = "evdev";
    row.strLabel = rawName;
    row.bCanServe = bCanServe;
    row.strWhyNot = whyNot;
    row.strPath = path;
    row.strRawName = rawName;
    row.nVendor = 0x1234;
    row.nProduct = 0x5678;
    return row;
}

const std::string kStickPath = "/dev/input/event5";
// Device name of the stick that can serve; with options appended after commas it names the same
// device.
const std::string kStick = "evdev:" + kStickPath;
const QString kStickKey = QStringLiteral("Fake Force Stick 1234:5678");
const std::string kPadWhyNot = "it has no constant force (FF_CONSTANT)";

// Stands for the program's device: switching as told (or failing with a
// reason), a stick that moves by a scripted amount during each push, and
// counters that run at 250 and 200 Hz.
class CFakeDeviceControl final : public IDeviceControl {
public:
    // The list starts as sim, none, the stick that can serve and a pad that cannot; the clock
    // starts here, so the report and output counters grow from construction on.
    CFakeDeviceControl()
    {
        rows = {BackendRow("sim", "Simulated device"), BackendRow("none", "No device"),
                StickRow(kStickPath, "Fake Force Stick", true),
                StickRow("/dev/input/event7", "Pad Without Force", false, kPadWhyNot)};
        m_clock.start();
    }

    // Returns the current rows each time, so a test can change rows and call RefreshList to
    // simulate hot-plug.
    std::vector<KesDeviceRow> ListDevices() override { return rows; }
    std::string CurrentDevice() const override { return current; }
    // Each attempt is recorded in both log and switches. Failure is looked up by the device part
    // before the first comma, so "evdev:/dev/input/event5,force-invert-x" fails if
    // "evdev:/dev/input/event5" is listed in failing. On failure the reason is written and current
    // becomes afterFailure when one is set; otherwise current stays unchanged.
    bool SwitchTo(const std::string& strDeviceName, std::string* pError) override
    {
        log.push_back("switch " + strDeviceName);
        switches.push_back(strDeviceName);
        const auto it = failing.find(strDeviceName.substr(0, strDeviceName.find(',')));
        if (it != failing.end()) {
            *pError = it->second;
            if (!afterFailure.empty()) {
                current = afterFailure;
            }
            return false;
        }
        current = strDeviceName;
        return true;
    }
    // Reads the stick at rest, moved during a push along the push's direction by that direction's
    // share in moved. For example, push {-2500, 0} uses moved[0]; with 0.1 there, x reads 0.5 -
    // 0.1 = 0.4 and y stays 0.5. Counters are milliseconds since construction divided by 4 and by
    // 5, which is 250 and 200 per second.
    DeviceTestReading ReadTest() override
    {
        ++nReads;
        DeviceTestReading reading;
        reading.bHasPosition = true;
        reading.x = x;
        reading.y = y;
        if (push) {
            // Along the push, by the scripted share of the range.
            const auto i = static_cast<std::size_t>(push->x < 0   ? 0
                                                    : push->x > 0 ? 1
                                                    : push->y < 0 ? 2
                                                                  : 3);
            const double sx = push->x < 0 ? -1.0 : push->x > 0 ? 1.0 : 0.0;
            const double sy = push->y < 0 ? -1.0 : push->y > 0 ? 1.0 : 0.0;
            reading.x += sx * moved[i];
            reading.y += sy * moved[i];
        }
        const auto ms = static_cast<std::uint64_t>(m_clock.elapsed());
        reading.nReports = ms / 4;
        reading.nOutputs = ms / 5;
        return reading;
    }
    void SetTestPush(std::optional<KesForce> p) override
    {
        // A missing force is a release; log keeps pushes and switches interleaved in call order.
        log.push_back(p ? "push" : "release");
        pushes.push_back(p);
        push = p;
    }
    void SetDeviceGain(int nPercent) override { gains.push_back(nPercent); }

    std::vector<KesDeviceRow> rows;
    std::string current = "sim";
    // Resting position on a 0..1 range; StickViewDrawsTheStickWhereItIs places the crosshair at
    // this share of the range.
    double x = 0.5;  // where the stick rests
    double y = 0.5;
    std::map<std::string, std::string> failing;  // device part -> reason
    // Lets a failed switch end on a different device, as when the old device cannot be opened
    // again.
    std::string afterFailure;                    // in use after a failed switch; empty: the old one
    // The stick's motion along the arrow during each push (left, right,
    // up, down), as the program reads it: positive toward the arrow.
    std::array<double, 4> moved{};

    // What the dialog asked for, in order, for the tests to compare.
    std::vector<std::string> switches;
    std::vector<std::optional<KesForce>> pushes;
    std::optional<KesForce> push;
    std::vector<int> gains;
    std::vector<std::string> log;
    int nReads = 0;

private:
    // Drives the rising counters that MeasuresRatesOnlyWhileShown measures.
    QElapsedTimer m_clock;
};

class DeviceDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Settings live in an ini file in the temporary directory, so each test starts empty; the
        // store works on that same QSettings, so tests can also edit it by hand.
        m_pSettings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("s.ini")),
                                                  QSettings::IniFormat);
        m_pStore = std::make_unique<CDeviceSettingsStore>(m_pSettings.get());
    }

    void TearDown() override
    {
        // The dialog is destroyed first, then any top-level window still visible is reported: a
        // test must not leave a window showing.
        m_pDialog.reset();
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(pWidget->isVisible())
                << "left over: " << pWidget->metaObject()->className();
        }
    }

    void Open(const std::string& current = "sim")
    {
        // Set before constructing, since the dialog reads the device in use from the control.
        m_control.current = current;
        m_pDialog = std::make_unique<CDeviceDialog>(&m_control, m_pStore.get());
        // A short push time keeps AnswerPushes quick; APushIsNeverLeftOn lengthens it so the push
        // is still on when the dialog is left.
        m_pDialog->SetPushTimeForTests(10);
        m_pDialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pDialog.get()));
    }

    template <class T>
    T* Child(const char* pszName) const
    {
        // A non-fatal check, because gtest's ASSERT cannot be used in a function returning a
        // value; a missing child is reported by name and null is returned.
        T* p = m_pDialog->findChild<T*>(QString::fromLatin1(pszName));
        EXPECT_NE(p, nullptr) << pszName;
        return p;
    }
    QTreeWidget* List() const { return Child<QTreeWidget>("deviceList"); }
    QString Status() const { return Child<QLabel>("statusLabel")->text(); }

    // The row of the list for a device name, or null.
    QTreeWidgetItem* Item(const std::string& name) const
    {
        // Rows are matched by column 1, the full device name, and not by the label in column 0.
        for (int i = 0; i < List()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* pItem = List()->topLevelItem(i);
            if (pItem->text(1) == QString::fromStdString(name)) {
                return pItem;
            }
        }
        return nullptr;
    }

    void Select(const std::string& name)
    {
        QTreeWidgetItem* pItem = Item(name);
        ASSERT_NE(pItem, nullptr) << name;
        List()->setCurrentItem(pItem);
    }

    // Runs the four pushes, answering each in turn.
    void AnswerPushes(const std::array<bool, 4>& answers)
    {
        // Clicks Push once and then answers four times, in the order left, right, up, down. Before
        // each answer, Yes stays disabled while the push lasts; the test waits up to 5000 ms for
        // it to be enabled, and by then the push must already be released.
        auto* pYes = Child<QPushButton>("yesButton");
        auto* pNo = Child<QPushButton>("noButton");
        ASSERT_TRUE(Child<QPushButton>("pushButton")->isEnabled());
        Child<QPushButton>("pushButton")->click();
        for (const bool bYes : answers) {
            EXPECT_FALSE(pYes->isEnabled());  // not while it pushes
            ASSERT_TRUE(QTest::qWaitFor([&] { return pYes->isEnabled(); }, 5000));
            EXPECT_EQ(Child<QLabel>("pushQuestion")->text(),
                      QStringLiteral("Did the stick push toward the arrow?"));
            EXPECT_FALSE(m_control.push.has_value());
            (bYes ? pYes : pNo)->click();
        }
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_pSettings;
    std::unique_ptr<CDeviceSettingsStore> m_pStore;
    CFakeDeviceControl m_control;
    std::unique_ptr<CDeviceDialog> m_pDialog;
};

TEST_F(DeviceDialog, ListsEveryDeviceWithWhyItCannotServe)
{
    Open();
    EXPECT_EQ(m_pDialog->windowTitle(), QStringLiteral("Device"));
    // All four rows are listed, including the pad that cannot serve.
    ASSERT_EQ(List()->topLevelItemCount(), 4);
    struct Row {
        std::string name;
        QString status;
    };
    const Row rows[] = {
        {"sim", QStringLiteral("can serve")},
        {"none", QStringLiteral("cannot serve: no device: forces are off")},
        {kStick, QStringLiteral("can serve")},
        {"evdev:/dev/input/event7",
         QStringLiteral("cannot serve: ") + QString::fromStdString(kPadWhyNot)},
    };
    for (const Row& row : rows) {
        QTreeWidgetItem* pItem = Item(row.name);
        ASSERT_NE(pItem, nullptr) << row.name;
        // Column 2 reads "can serve", or "cannot serve: " followed by the row's reason.
        EXPECT_EQ(pItem->text(2), row.status) << row.name;
        // One that cannot serve can still be picked, to see why it fails.
        EXPECT_TRUE(pItem->flags() & Qt::ItemIsSelectable) << row.name;
        EXPECT_TRUE(pItem->flags() & Qt::ItemIsEnabled) << row.name;
    }
}

TEST_F(DeviceDialog, MarksTheDeviceInUseByItsNameBeforeTheOptions)
{
    // The device in use carries options, yet the stick's row is still marked: matching is by the
    // name before the first comma.
    Open(kStick + ",invert-x,gain=80");
    for (int i = 0; i < List()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* pItem = List()->topLevelItem(i);
        const bool bInUse = pItem->text(1) == QString::fromStdString(kStick);
        EXPECT_EQ(pItem->font(0).bold(), bInUse) << pItem->text(1).toStdString();
        EXPECT_EQ(pItem->text(0).endsWith(QStringLiteral(" (in use)")), bInUse);
    }
    EXPECT_EQ(Item(kStick)->text(0), QStringLiteral("Fake Force Stick (in use)"));
    // And it starts selected.
    EXPECT_EQ(List()->currentItem(), Item(kStick));
}

// A device that fails to start leaves the old one in use, or, when that
// cannot be opened again either, the simulated device; the status line
// says why and which, and nothing is remembered as chosen.
TEST_F(DeviceDialog, UseOnAFailingDeviceSaysWhyAndWhichDeviceIsInUse)
{
    struct Row {
        const char* what;
        std::string start;
        std::string afterFailure;  // empty: the old device stays
        std::string inUse;
        QString said;
    };
    // Each row gives the device in use at start, the device the fake falls back to after the
    // failure, the one expected in bold, and the closing sentence of the status line.
    const Row rows[] = {
        {"the old device stays", "sim", "", "sim", QStringLiteral("Still using Simulated device.")},
        {"the old stick stays, options and all", kStick + ",invert-x", "", kStick,
         QStringLiteral("Still using Fake Force Stick.")},
        {"the old one would not open again", kStick + ",invert-x", "sim", "sim",
         QStringLiteral("Now using Simulated device.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The pad always fails with its reason; afterFailure decides where the fake ends up.
        m_control.failing["evdev:/dev/input/event7"] = kPadWhyNot;
        m_control.afterFailure = row.afterFailure;
        m_control.switches.clear();
        Open(row.start);
        // Set up before the click, so exactly one DeviceChanged is seen, carrying the device the
        // control reports afterwards.
        QSignalSpy changed(m_pDialog.get(), &CDeviceDialog::DeviceChanged);
        Select("evdev:/dev/input/event7");
        Child<QPushButton>("useButton")->click();

        ASSERT_EQ(m_control.switches, std::vector<std::string>{"evdev:/dev/input/event7"});
        EXPECT_EQ(Status(), QStringLiteral("Pad Without Force could not start: ") +
                                QString::fromStdString(kPadWhyNot) + QStringLiteral(". ") +
                                row.said);
        // A failed Use must not record the pad as chosen.
        EXPECT_EQ(m_pStore->ChosenKey(), std::nullopt);
        for (const std::string& name :
             {std::string("sim"), kStick, std::string("evdev:/dev/input/event7")}) {
            EXPECT_EQ(Item(name)->font(0).bold(), name == row.inUse) << name;
        }
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed[0][0].toString(), QString::fromStdString(m_control.current));
        // Each row opens a fresh dialog; the control's failing entry carries over, which every row
        // needs anyway.
        m_pDialog.reset();
    }
}

TEST_F(DeviceDialog, UseOpensTheDeviceWithItsSettingsAndRemembersIt)
{
    // Saved settings become options appended to the device name, in the order
    // ",invert-y,rate=500".
    m_pStore->Save(kStickKey, {.bInvertY = true, .nRateHz = 500});
    Open("sim");
    Select(kStick);
    Child<QPushButton>("useButton")->click();
    ASSERT_EQ(m_control.switches, std::vector<std::string>{kStick + ",invert-y,rate=500"});
    EXPECT_EQ(m_pStore->ChosenKey(), kStickKey);
    EXPECT_EQ(Status(), QStringLiteral("Using Fake Force Stick."));
    EXPECT_TRUE(Item(kStick)->font(0).bold());

    // A double click switches too.
    QTreeWidgetItem* pSim = Item("sim");
    const QRect rc = List()->visualItemRect(pSim);
    // A click first selects the row; the double click that follows switches to it.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, rc.center());
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, rc.center());
    EXPECT_EQ(m_control.switches.back(), "sim");
    // For a backend such as sim, the chosen key is the device name itself.
    EXPECT_EQ(m_pStore->ChosenKey(), QStringLiteral("sim"));
}

TEST_F(DeviceDialog, UseReportsAHandEditedSettingItLeftAtItsDefault)
{
    // A value the settings cannot read: the switch goes ahead without a gain option, and the
    // status names the key and the bad value.
    m_pSettings->setValue(QStringLiteral("devices/Fake Force Stick 1234:5678/gain"),
                          QStringLiteral("loud"));
    Open("sim");
    Select(kStick);
    Child<QPushButton>("useButton")->click();
    EXPECT_EQ(m_control.switches.back(), kStick);
    EXPECT_TRUE(Status().contains(QStringLiteral("\"gain\", value \"loud\"")))
        << Status().toStdString();
}

TEST_F(DeviceDialog, PushesEachWayInTurnAndTakesEachBack)
{
    Open(kStick);
    AnswerPushes({true, true, true, true});
    // Each push is 2500 in one direction and is followed by a release, in the order left, right,
    // up, down.
    const std::vector<std::optional<KesForce>> expected = {
        KesForce{-2500, 0}, std::nullopt, KesForce{2500, 0}, std::nullopt,
        KesForce{0, -2500}, std::nullopt, KesForce{0, 2500}, std::nullopt};
    ASSERT_EQ(m_control.pushes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(m_control.pushes[i].has_value(), expected[i].has_value()) << i;
        if (expected[i]) {
            EXPECT_EQ(m_control.pushes[i]->x, expected[i]->x) << i;
            EXPECT_EQ(m_control.pushes[i]->y, expected[i]->y) << i;
        }
    }
    // When the run is over, Push can be used again and there is nothing to answer.
    EXPECT_TRUE(Child<QPushButton>("pushButton")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("yesButton")->isEnabled());
}

// The answers and what the program read of the stick during each push
// decide the inversions; the new ones are saved and the device opened with
// them.
TEST_F(DeviceDialog, PushAnswersSetTheInversions)
{
    struct Row {
        const char* what;
        std::string start;            // the device in use
        std::array<bool, 4> answers;  // left, right, up, down
        std::array<double, 4> moved;  // along each arrow, as read
        DeviceSettings expected;      // saved when anything changed
        std::string switchedTo;       // empty: no switch
        QString status;               // part of the status line
    };
    // Motion of 0.1 counts as the stick moving; the row with 0.01 counts as none, and pushes read
    // moving opposite ways count as no evidence either.
    const double kToward = 0.1;
    // Per the rows: answering no on both sides of an axis sets force-invert on it when the reading
    // showed no motion toward the arrow, and invert when it did. Moving against the arrow while
    // answering yes sets both. One yes and one no on an axis changes nothing on that axis and asks
    // to try again, while the other axis can still be set.
    const Row rows[] = {
        {"all yes, no motion",
         kStick,
         {true, true, true, true},
         {},
         {},
         "",
         QStringLiteral("Directions are right; nothing changed.")},
        {"all yes, motion toward each arrow",
         kStick,
         {true, true, true, true},
         {kToward, kToward, kToward, kToward},
         {},
         "",
         QStringLiteral("Directions are right; nothing changed.")},
        {"x both no, no motion",
         kStick,
         {false, false, true, true},
         {},
         {.bForceInvertX = true},
         kStick + ",force-invert-x",
         QStringLiteral("Set force-invert-x.")},
        {"x both no, read moving toward the arrow",
         kStick,
         {false, false, true, true},
         {kToward, kToward, 0, 0},
         {.bInvertX = true},
         kStick + ",invert-x",
         QStringLiteral("Set invert-x.")},
        {"y both yes, read moving against the arrow",
         kStick,
         {true, true, true, true},
         {0, 0, -kToward, -kToward},
         {.bInvertY = true, .bForceInvertY = true},
         kStick + ",invert-y,force-invert-y",
         QStringLiteral("Set invert-y and force-invert-y.")},
        {"x both no, the two pushes read moving opposite ways",
         kStick,
         {false, false, true, true},
         {kToward, -kToward, 0, 0},
         {.bForceInvertX = true},
         kStick + ",force-invert-x",
         QStringLiteral("Set force-invert-x.")},
        {"x both no, motion too small to count",
         kStick,
         {false, false, true, true},
         {0.01, 0.01, 0, 0},
         {.bForceInvertX = true},
         kStick + ",force-invert-x",
         QStringLiteral("Set force-invert-x.")},
        {"already inverted: undone, the gain kept",
         kStick + ",invert-x,gain=80",
         {false, false, true, true},
         {kToward, kToward, 0, 0},
         {.nGainPercent = 80},
         kStick + ",gain=80",
         QStringLiteral("Cleared invert-x.")},
        {"left and right disagree",
         kStick,
         {false, true, true, true},
         {},
         {},
         "",
         QStringLiteral("The answers for left and right disagree; try again.")},
        {"up and down disagree, x still set",
         kStick,
         {false, false, true, false},
         {},
         {.bForceInvertX = true},
         kStick + ",force-invert-x",
         QStringLiteral("Set force-invert-x. The answers for up and down disagree; try again.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Cleared per row so each row's saved settings start from defaults; moved is set before
        // Open so the pushes read it.
        m_pSettings->clear();
        m_control.switches.clear();
        m_control.moved = row.moved;
        Open(row.start);
        AnswerPushes(row.answers);
        EXPECT_EQ(Status(), row.status);
        if (row.switchedTo.empty()) {
            EXPECT_TRUE(m_control.switches.empty());
            // With no switch, nothing may be saved, so the stick's settings load as defaults.
            EXPECT_EQ(m_pStore->Load(kStickKey), DeviceSettings{});
        } else {
            EXPECT_EQ(m_control.switches, std::vector<std::string>{row.switchedTo});
            EXPECT_EQ(m_pStore->Load(kStickKey), row.expected);
        }
        // However the row ends, no push is left on.
        EXPECT_FALSE(m_control.push.has_value());
        m_pDialog.reset();
    }
}

TEST_F(DeviceDialog, NewDirectionsTheDeviceRefusesAreNotSaved)
{
    Open(kStick);
    // kStick is the device part of the new name, so reopening with force-invert-x fails: the
    // switch is tried, but nothing is saved and the reason reaches the status line.
    m_control.failing[kStick] = "unplugged";
    AnswerPushes({false, false, true, true});
    EXPECT_EQ(m_control.switches, std::vector<std::string>{kStick + ",force-invert-x"});
    EXPECT_EQ(m_pStore->Load(kStickKey), DeviceSettings{});
    EXPECT_TRUE(Status().contains(QStringLiteral("unplugged"))) << Status().toStdString();
}

// However the dialog is left mid-push, the push is taken back, and before
// any other device is opened.
TEST_F(DeviceDialog, APushIsNeverLeftOn)
{
    struct Row {
        const char* what;
        std::function<void()> leave;
    };
    // Each row is one way of leaving while a push is on; the long push time set below keeps it on
    // until then.
    const Row rows[] = {
        {"closed", [this] { m_pDialog->close(); }},
        {"hidden", [this] { m_pDialog->hide(); }},
        {"destroyed", [this] { m_pDialog.reset(); }},
        {"another device used",
         [this] {
             Select("sim");
             Child<QPushButton>("useButton")->click();
         }},
        {"the device changed elsewhere",
         [this] {
             m_control.current = "sim";
             // The device changes without the dialog's help and the dialog only hears of it when
             // the list is read again.
             m_pDialog->RefreshList();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_control.log.clear();
        Open(kStick);
        m_pDialog->SetPushTimeForTests(60000);
        Child<QPushButton>("pushButton")->click();
        ASSERT_TRUE(m_control.push.has_value());
        row.leave();
        EXPECT_FALSE(m_control.push.has_value());
        // The release must be the very next call after the push, before any switch to another
        // device.
        ASSERT_GE(m_control.log.size(), 2u);
        EXPECT_EQ(m_control.log[0], "push");
        EXPECT_EQ(m_control.log[1], "release");
        // A harmless second reset for the row that already destroyed the dialog.
        m_pDialog.reset();
    }
}

TEST_F(DeviceDialog, GainIsPlayedAtOnceAndKept)
{
    m_pStore->Save(kStickKey, {.bInvertY = true, .nGainPercent = 80});
    Open(kStick + ",invert-y,gain=80");
    auto* pSlider = Child<QSlider>("gainSlider");
    ASSERT_TRUE(pSlider->isEnabled());
    EXPECT_EQ(pSlider->value(), 80);
    EXPECT_EQ(pSlider->minimum(), 0);
    EXPECT_EQ(pSlider->maximum(), 100);
    // The new gain is played at once through SetDeviceGain and saved with the other settings kept;
    // the device is not reopened.
    pSlider->setValue(55);
    EXPECT_EQ(m_control.gains, std::vector<int>{55});
    EXPECT_EQ(m_pStore->Load(kStickKey), (DeviceSettings{.bInvertY = true, .nGainPercent = 55}));
    // Played, not reopened.
    EXPECT_TRUE(m_control.switches.empty());
}

TEST_F(DeviceDialog, RateIsAppliedByOpeningTheDeviceAgain)
{
    Open(kStick + ",force-invert-y");
    auto* pSpin = Child<QSpinBox>("rateSpin");
    ASSERT_TRUE(pSpin->isEnabled());
    // 250 is shown when the device name has no rate option; the range is 1 to 1000.
    EXPECT_EQ(pSpin->value(), 250);
    EXPECT_EQ(pSpin->minimum(), 1);
    EXPECT_EQ(pSpin->maximum(), 1000);
    // Changing the spin box alone does not reopen the device; only Apply does, appending the rate
    // to the current options.
    pSpin->setValue(500);
    EXPECT_TRUE(m_control.switches.empty());
    Child<QPushButton>("rateApply")->click();
    EXPECT_EQ(m_control.switches, std::vector<std::string>{kStick + ",force-invert-y,rate=500"});
    EXPECT_EQ(m_pStore->Load(kStickKey).nRateHz, 500);
}

TEST_F(DeviceDialog, WithoutAJoystickInUseNothingCanBeSet)
{
    // Neither a backend nor a stick missing from the list offers gain, rate or pushes; a hint
    // explains this, and moving the disabled slider reaches nothing.
    for (const std::string current : {"sim", "none", "evdev:/dev/input/event9"}) {
        SCOPED_TRACE(current);
        Open(current);
        EXPECT_FALSE(Child<QSlider>("gainSlider")->isEnabled());
        EXPECT_FALSE(Child<QSpinBox>("rateSpin")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>("rateApply")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>("pushButton")->isEnabled());
        EXPECT_FALSE(Child<QLabel>("testHint")->text().isEmpty());
        Child<QSlider>("gainSlider")->setValue(10);
        EXPECT_TRUE(m_control.gains.empty());
        m_pDialog.reset();
    }
}

TEST_F(DeviceDialog, RefreshShowsANewDeviceAndKeepsTheSelection)
{
    Open("sim");
    Select(kStick);
    m_control.rows.push_back(StickRow("/dev/input/event9", "New Stick", true));
    // A new row appears after RefreshList, and the selection stays on the stick.
    m_pDialog->RefreshList();
    ASSERT_NE(Item("evdev:/dev/input/event9"), nullptr);
    EXPECT_EQ(Item("evdev:/dev/input/event9")->text(2), QStringLiteral("can serve"));
    EXPECT_EQ(List()->currentItem(), Item(kStick));

    // Plugged in again on another path: still the one selected.
    m_control.rows[2] = StickRow("/dev/input/event11", "Fake Force Stick", true);
    m_pDialog->RefreshList();
    EXPECT_EQ(Item(kStick), nullptr);
    EXPECT_EQ(List()->currentItem(), Item("evdev:/dev/input/event11"));
}

// The crosshair is drawn where the stick is, within the square range.
TEST_F(DeviceDialog, StickViewDrawsTheStickWhereItIs)
{
    m_control.x = 0.25;
    m_control.y = 0.75;
    Open(kStick);
    auto* pView = Child<QWidget>("stickView");
    // Gives the dialog time to poll the stick before the view is grabbed.
    QTest::qWait(100);  // a few polls
    const QImage image = pView->grab().toImage();
    // The range is a square 8 pixels smaller than the view's shorter side, centred. For a 200 by
    // 200 view the side is 192 and the left edge 4, so x 0.25 is expected near 4 + 48 = 52.
    const int side = std::min(image.width(), image.height()) - 8;
    const int left = (image.width() - side) / 2;
    const int top = (image.height() - side) / 2;
    // The crosshair's lines run across the whole range: look for them on
    // the range's edges, away from the marker.
    auto isRed = [&](int px, int py) {
        const QColor c = image.pixelColor(px, py);
        return c.red() > 150 && c.green() < 100 && c.blue() < 100;
    };
    std::vector<int> columns;
    // Red pixels are sought 3 pixels inside the top edge and the left edge; the middle one of
    // those found must lie within 2 pixels of where the stick is.
    for (int px = left; px < left + side; ++px) {
        if (isRed(px, top + 3)) {
            columns.push_back(px);
        }
    }
    std::vector<int> rows;
    for (int py = top; py < top + side; ++py) {
        if (isRed(left + 3, py)) {
            rows.push_back(py);
        }
    }
    ASSERT_FALSE(columns.empty());
    ASSERT_FALSE(rows.empty());
    EXPECT_NEAR(columns[columns.size() / 2], left + 0.25 * side, 2.0);
    EXPECT_NEAR(rows[rows.size() / 2], top + 0.75 * side, 2.0);
}

TEST_F(DeviceDialog, MeasuresRatesOnlyWhileShown)
{
    m_control.current = kStick;
    m_pDialog = std::make_unique<CDeviceDialog>(&m_control, m_pStore.get());
    // A short measuring window lets the rate labels fill in quickly.
    m_pDialog->SetRateWindowForTests(200);
    m_pDialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pDialog.get()));
    auto hz = [this](const char* pszName) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("(\\d+) Hz")).match(Child<QLabel>(pszName)->text());
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return hz("reportRate") >= 0; }, 3000));
    // The fake's counters grow at 250 and 200 per second, and the tolerance allows for timer
    // jitter.
    EXPECT_NEAR(hz("reportRate"), 250, 40);
    EXPECT_NEAR(hz("outputRate"), 200, 40);

    // Once hidden, the dialog stops reading the device: no ReadTest call may happen during the
    // wait.
    m_pDialog->hide();
    const int nReads = m_control.nReads;
    QTest::qWait(100);
    EXPECT_EQ(m_control.nReads, nReads);
}

}  // namespace
