// What is remembered of each device: device names read and written with
// their options, the settings kept per device in a file and read back, keys
// that hold separators and stray bytes, values edited by hand, and the one
// chosen device.

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "app/device_settings.h"
#include "forcelib/backends/kes_backend_registry.h"

namespace {

// Builds an evdev row on the fixed path "/dev/input/event5"; only the raw name, vendor and product
// vary, and those are the parts the expected keys below are made from.
KesDeviceRow EvdevRow(const std::string& strRawName, std::uint16_t nVendor, std::uint16_t nProduct)
{
    KesDeviceRow row;
    row.strDeviceName = "evdev:/dev/input/event5";
    row.strBackend = "evdev";
    row.strLabel = strRawName;
    row.strPath = "/dev/input/event5";
    row.strRawName = strRawName;
    row.nVendor = nVendor;
    row.nProduct = nProduct;
    return row;
}

// Every setting away from its default, so that one put back shows.
constexpr DeviceSettings kAllSet{true, true, true, true, 80, 500};

// Each test gets its own temporary directory, and the store under test always works through
// m_pSettings, which owns the file it reads and writes.
class DeviceSettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Reopen();
    }

    QString FilePath() const
    {
        // The edit count is part of the file name, so after the first EditLine the fixture works
        // on "settings-1.ini", then "settings-2.ini", with each edit carrying the previous file's
        // lines forward.
        return m_dir.filePath(QStringLiteral("settings-%1.ini").arg(m_nEdits));
    }

    // A new QSettings and store on the same file, as the next run sees it.
    void Reopen()
    {
        // Pending writes of the old QSettings are flushed to disk before a new one reads the file,
        // or values saved just before Reopen could be lost; on the first call from SetUp nothing
        // exists yet to flush.
        if (m_pSettings) {
            m_pSettings->sync();
        }
        // The store goes before the QSettings it points at is replaced, so it never holds a
        // pointer to a destroyed object.
        m_pStore.reset();
        m_pSettings = std::make_unique<QSettings>(FilePath(), QSettings::IniFormat);
        m_pStore = std::make_unique<CDeviceSettingsStore>(m_pSettings.get());
    }

    // Replaces the line "NAME=..." of the file with "NAME=RAW", as a person
    // editing it would.
    void EditLine(const QByteArray& name, const QByteArray& raw)
    {
        // The file on disk must hold every saved value before it is read as raw bytes, and the old
        // QSettings must not write over the edit later.
        m_pSettings->sync();
        m_pSettings.reset();
        QFile file(FilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        bool bFound = false;
        for (QByteArray& line : lines) {
            // "NAME=" in its section, or "GROUP\NAME=" under [devices].
            const qsizetype at = line.startsWith(name + '=') ? 0 : line.indexOf('\\' + name + '=');
            if (at >= 0) {
                line = line.left(at == 0 ? 0 : at + 1) + name + '=' + raw;
                bFound = true;
            }
        }
        // The test fails, naming the setting, if no line held it.
        EXPECT_TRUE(bFound) << name.constData();
        // The edit goes to a new file: QSettings keeps what it read of a file
        // it has seen, and may miss a change that leaves its size and time.
        ++m_nEdits;
        QFile edited(FilePath());
        EXPECT_TRUE(edited.open(QIODevice::WriteOnly));
        edited.write(lines.join('\n'));
        edited.close();
        Reopen();
    }

    QTemporaryDir m_dir;
    int m_nEdits = 0;
    std::unique_ptr<QSettings> m_pSettings;
    // Declared after m_pSettings, so it is destroyed first and never outlives the QSettings it
    // uses.
    std::unique_ptr<CDeviceSettingsStore> m_pStore;
};

// Each row checks settings to name, name back to settings, and that the backend registry accepts
// the name; only fields away from their defaults are written, always in the order invert-x,
// invert-y, force-invert-x, force-invert-y, gain, rate.
TEST(DeviceName, WritesOnlyWhatDiffersAndReadsItBack)
{
    struct Row {
        const char* what;
        DeviceSettings settings;
        std::string name;
    };
    // In the second row the gain stays at its default, so the name holds only
    // ",invert-y,rate=500"; gain=99 in the last row shows that any gain below 100 is written.
    const Row rows[] = {
        {"defaults", {}, "evdev:/dev/input/event5"},
        {"one flag and the rate",
         {.bInvertY = true, .nRateHz = 500},
         "evdev:/dev/input/event5,invert-y,rate=500"},
        {"everything", kAllSet,
         "evdev:/dev/input/event5,invert-x,invert-y,force-invert-x,force-invert-y,gain=80,"
         "rate=500"},
        {"the ends of the ranges",
         {.bForceInvertX = true, .nGainPercent = 0, .nRateHz = 1},
         "evdev:/dev/input/event5,force-invert-x,gain=0,rate=1"},
        {"the other ends",
         {.nGainPercent = 99, .nRateHz = 1000},
         "evdev:/dev/input/event5,gain=99,rate=1000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(DeviceNameWithSettings("/dev/input/event5", row.settings), row.name);
        EXPECT_EQ(DeviceSettingsFromName(row.name), row.settings);
        std::string error;
        EXPECT_TRUE(KesCheckDeviceName(row.name, &error)) << error;
    }
}

// Gain 150 is held at 100, its default, and so is left out, while rate 0 becomes 1; gain -3
// becomes 0 and rate 5000 becomes 1000.
TEST(DeviceName, ValuesOutOfRangeAreHeldWithinItSoTheNameOpens)
{
    EXPECT_EQ(DeviceNameWithSettings("/dev/input/event2", {.nGainPercent = 150, .nRateHz = 0}),
              "evdev:/dev/input/event2,rate=1");
    EXPECT_EQ(DeviceNameWithSettings("/dev/input/event2", {.nGainPercent = -3, .nRateHz = 5000}),
              "evdev:/dev/input/event2,gain=0,rate=1000");
}

// A bad rate, a gain of 101, a repeated flag, another backend or an empty name gives all defaults,
// not the part of the name that could be read.
TEST(DeviceName, ReadsNamesWithoutPathAndGivesDefaultsForOthers)
{
    struct Row {
        const char* name;
        DeviceSettings expected;
    };
    const Row rows[] = {
        {"sim", {}},
        {"none", {}},
        {"evdev", {}},
        {"evdev,invert-x,gain=7", {.bInvertX = true, .nGainPercent = 7}},
        {"evdev:/dev/input/event3,force-invert-y", {.bForceInvertY = true}},
        // Names that do not open give the defaults.
        {"evdev:/dev/input/event3,rate=fast,invert-x", {}},
        {"evdev:/dev/input/event3,gain=101", {}},
        {"evdev:/dev/input/event3,invert-x,invert-x", {}},
        {"joystick:/dev/input/event3,invert-x", {}},
        {"", {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DeviceSettingsFromName(row.name), row.expected) << row.name;
    }
}

// A stick's key is its raw name, a space, then vendor and product as four lowercase hex digits
// each; sim and none are keyed by the backend name alone, and an empty raw name still leaves the
// leading space.
TEST(DeviceSettingsKey, NamesTheBackendOrTheStickAndItsIds)
{
    KesDeviceRow sim;
    sim.strDeviceName = sim.strBackend = "sim";
    KesDeviceRow none;
    none.strDeviceName = none.strBackend = "none";
    struct Row {
        KesDeviceRow row;
        QString expected;
    };
    const Row rows[] = {
        {sim, QStringLiteral("sim")},
        {none, QStringLiteral("none")},
        {EvdevRow("Fake Force Stick", 0x1234, 0x5678),
         QStringLiteral("Fake Force Stick 1234:5678")},
        {EvdevRow("", 0x1, 0x2), QStringLiteral(" 0001:0002")},
        // Bytes from firmware come out escaped, each kind its own way.
        {EvdevRow("A/B\\C\n", 0xffff, 0), QStringLiteral("A/B\\x5CC\\x0A ffff:0000")},
        {EvdevRow("\xff", 1, 1), QStringLiteral("\\xFF 0001:0001")},
        {EvdevRow("\xfe", 1, 1), QStringLiteral("\\xFE 0001:0001")},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CDeviceSettingsStore::Key(row.row), row.expected) << row.expected.toStdString();
    }
}

TEST_F(DeviceSettingsStore, KeepsEachDevicesSettingsAcrossRuns)
{
    // The warning starts out non-empty to show that Load clears it even when the key was never
    // saved and defaults come back.
    QString warning = QStringLiteral("stale");
    EXPECT_EQ(m_pStore->Load(QStringLiteral("Never Seen 0001:0002"), &warning), DeviceSettings{});
    EXPECT_TRUE(warning.isEmpty());

    const QString key = CDeviceSettingsStore::Key(EvdevRow("Fake Force Stick", 0x1234, 0x5678));
    m_pStore->Save(key, kAllSet);
    // Two devices are saved before one Reopen, so each must come back with only its own settings.
    m_pStore->Save(QStringLiteral("sim"), {.nRateHz = 1000});
    Reopen();
    EXPECT_EQ(m_pStore->Load(key, &warning), kAllSet);
    EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
    // Load may be called with no warning pointer.
    EXPECT_EQ(m_pStore->Load(QStringLiteral("sim")), DeviceSettings{.nRateHz = 1000});

    // Saving again replaces every value, defaults included.
    m_pStore->Save(key, {.bInvertY = true});
    Reopen();
    EXPECT_EQ(m_pStore->Load(key), DeviceSettings{.bInvertY = true});
}

// Separators, the escape character and what it escapes, and stray bytes:
// each key is its own device and reads back as written.
TEST_F(DeviceSettingsStore, KeysWithSeparatorsAndOddBytesStayApart)
{
    // Each separator stands beside its percent-encoded spelling, and "chosen" is also the name of
    // the chosen-device entry, so any two keys stored alike would overwrite each other.
    const QString keys[] = {
        QStringLiteral("a/b 0001:0001"),
        QStringLiteral("a%2Fb 0001:0001"),
        QStringLiteral("a\\b 0001:0001"),
        QStringLiteral("a%5Cb 0001:0001"),
        QStringLiteral("a//b/ 0001:0001"),
        QStringLiteral("/a 0001:0001"),
        QStringLiteral("a 0001:0001"),
        QStringLiteral("chosen"),
        CDeviceSettingsStore::Key(EvdevRow("\xff\x01[x]=;#\"", 1, 1)),
        CDeviceSettingsStore::Key(EvdevRow("\xfe\x01[x]=;#\"", 1, 1)),
        QString::fromUtf8("Stick \xc3\xa9\xe2\x9c\x93 0001:0001"),
    };
    int n = 0;
    for (const QString& key : keys) {
        // Gains 0 to 10 differ for every key, so a mixup between two keys shows up as a wrong
        // number.
        m_pStore->Save(key, {.nGainPercent = n++});
    }
    m_pStore->SetChosen(QStringLiteral("a/b 0001:0001"));
    Reopen();
    n = 0;
    for (const QString& key : keys) {
        QString warning;
        EXPECT_EQ(m_pStore->Load(key, &warning).nGainPercent, n++) << key.toStdString();
        EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
    }
    EXPECT_EQ(m_pStore->ChosenKey(), QStringLiteral("a/b 0001:0001"));

    // The file keeps each key readable beside its settings.
    m_pSettings->beginGroup(QStringLiteral("devices"));
    QStringList stored;
    for (const QString& group : m_pSettings->childGroups()) {
        stored << m_pSettings->value(group + QStringLiteral("/key")).toString();
    }
    m_pSettings->endGroup();
    EXPECT_EQ(stored.size(), static_cast<qsizetype>(std::size(keys)));
    for (const QString& key : keys) {
        EXPECT_TRUE(stored.contains(key)) << key.toStdString();
    }
}

TEST_F(DeviceSettingsStore, AnEmptyKeyKeepsNothing)
{
    // Nothing at all reaches the file for an empty key, as the empty allKeys shows.
    m_pStore->Save(QString(), kAllSet);
    Reopen();
    EXPECT_EQ(m_pStore->Load(QString()), DeviceSettings{});
    EXPECT_TRUE(m_pSettings->allKeys().isEmpty());
}

// A value edited by hand that the program would not write is left at its
// default, the rest of the device's settings are kept, and the warning says
// in one line which device, which setting, what it holds and what is
// allowed, with the value escaped.
TEST_F(DeviceSettingsStore, HandEditedBadValuesAreReportedAndDefaulted)
{
    using Reset = void (*)(DeviceSettings*);
    // Each reset puts back the default Load falls back to: false for a flag, 100 for gain, 250 for
    // rate.
    const Reset resetInvertX = [](DeviceSettings* p) { p->bInvertX = false; };
    const Reset resetForceInvertY = [](DeviceSettings* p) { p->bForceInvertY = false; };
    const Reset resetGain = [](DeviceSettings* p) { p->nGainPercent = 100; };
    const Reset resetRate = [](DeviceSettings* p) { p->nRateHz = 250; };
    struct Row {
        QByteArray setting;
        QByteArray raw;
        Reset reset;
        std::string shown;    // the value as the warning shows it
        std::string allowed;  // what the warning says is allowed
    };
    const std::string gainRange = "a whole number from 0 to 100";
    const std::string rateRange = "a whole number from 1 to 1000";
    // "@ByteArray(80)" reads as the bytes "80" and is still refused, since the program writes
    // plain numbers; the quoted say "hi" comes back unquoted, with its inner quotes shown as \x22
    // so the warning's own quotes stay unambiguous.
    const Row rows[] = {
        {"invert-x", "yes", resetInvertX, "\"yes\"", "true or false"},
        {"invert-x", "1", resetInvertX, "\"1\"", "true or false"},
        {"invert-x", "TRUE", resetInvertX, "\"TRUE\"", "true or false"},
        {"force-invert-y", "true, false", resetForceInvertY, "a list \"true, false\"",
         "true or false"},
        {"force-invert-y", "\"\"", resetForceInvertY, "\"\"", "true or false"},
        {"gain", "101", resetGain, "\"101\"", gainRange},
        {"gain", "-1", resetGain, "\"-1\"", gainRange},
        {"gain", "+50", resetGain, "\"+50\"", gainRange},
        {"gain", "50.5", resetGain, "\"50.5\"", gainRange},
        {"gain", "0x10", resetGain, "\"0x10\"", gainRange},
        {"gain", "99999999999999999999999", resetGain, "\"99999999999999999999999\"", gainRange},
        {"gain", "@ByteArray(80)", resetGain, "\"80\"", gainRange},
        {"rate", "0", resetRate, "\"0\"", rateRange},
        {"rate", "1001", resetRate, "\"1001\"", rateRange},
        {"rate", "fast", resetRate, "\"fast\"", rateRange},
        {"rate", "1, 2, 3", resetRate, "a list \"1, 2, 3\"", rateRange},
        {"rate", "\x1b[2J\x7f", resetRate, "\"\\x1B[2J\\x7F\"", rateRange},
        {"rate", "\"say \\\"hi\\\"\"", resetRate, "\"say \\x22hi\\x22\"", rateRange},
    };
    const QString key = QStringLiteral("Fake Force Stick 1234:5678");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setting.toStdString() + "=" + row.raw.toStdString());
        // Saving kAllSet again before each edit puts back the value the previous row's edit broke.
        m_pStore->Save(key, kAllSet);
        EditLine(row.setting, row.raw);
        DeviceSettings expected = kAllSet;
        row.reset(&expected);
        QString warning;
        EXPECT_EQ(m_pStore->Load(key, &warning), expected);
        const std::string text = warning.toStdString();
        // The warning must quote the key and setting, show "value X:" and "allowed: ...", and hold
        // no newline or raw escape byte that could disturb a terminal or log.
        EXPECT_NE(text.find("\"Fake Force Stick 1234:5678\""), std::string::npos) << text;
        EXPECT_NE(text.find("\"" + row.setting.toStdString() + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("value " + row.shown + ":"), std::string::npos) << text;
        EXPECT_NE(text.find("allowed: " + row.allowed), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        // Without somewhere to put the warning, the same values are read.
        EXPECT_EQ(m_pStore->Load(key), expected);
    }
}

// Two broken settings give two warning lines, invert-y before rate, and each names the default put
// in its place.
TEST_F(DeviceSettingsStore, EachBadValueHasItsOwnLine)
{
    const QString key = QStringLiteral("Fake Force Stick 1234:5678");
    m_pStore->Save(key, kAllSet);
    EditLine("invert-y", "maybe");
    EditLine("rate", "-5");
    QString warning;
    DeviceSettings expected = kAllSet;
    expected.bInvertY = false;
    expected.nRateHz = 250;
    EXPECT_EQ(m_pStore->Load(key, &warning), expected);
    const QStringList lines = warning.split(u'\n');
    ASSERT_EQ(lines.size(), 2) << warning.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\"invert-y\", value \"maybe\"")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"rate\", value \"-5\"")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("using 250 instead")));
}

TEST_F(DeviceSettingsStore, AHugeValueIsCutShortInTheWarning)
{
    const QString key = QStringLiteral("sim");
    m_pStore->Save(key, kAllSet);
    // The value is 1 << 20, that is 1048576 digits; gain still falls back to 100 and the warning
    // stays under 400 characters.
    EditLine("gain", QByteArray(1 << 20, '7'));
    QString warning;
    EXPECT_EQ(m_pStore->Load(key, &warning).nGainPercent, 100);
    EXPECT_FALSE(warning.isEmpty());
    EXPECT_LT(warning.size(), 400) << warning.toStdString();
}

// With no choice saved, ChosenKey gives nullopt; a later SetChosen replaces the earlier one, shows
// without a Reopen, and an empty key clears the choice, including after a Reopen.
TEST_F(DeviceSettingsStore, OneDeviceIsChosenAtATime)
{
    EXPECT_EQ(m_pStore->ChosenKey(), std::nullopt);
    m_pStore->SetChosen(QStringLiteral("sim"));
    m_pStore->SetChosen(QStringLiteral("Fake Force Stick 1234:5678"));
    Reopen();
    EXPECT_EQ(m_pStore->ChosenKey(), QStringLiteral("Fake Force Stick 1234:5678"));
    m_pStore->SetChosen(QStringLiteral("none"));
    EXPECT_EQ(m_pStore->ChosenKey(), QStringLiteral("none"));
    m_pStore->SetChosen(QString());
    Reopen();
    EXPECT_EQ(m_pStore->ChosenKey(), std::nullopt);
}

// A list or a serialized variant in the chosen entry is not read as a device key, so no device is
// chosen.
TEST_F(DeviceSettingsStore, AChosenValueThatIsNoNameChoosesNothing)
{
    m_pStore->SetChosen(QStringLiteral("sim"));
    EditLine("chosen", "sim, none");
    EXPECT_EQ(m_pStore->ChosenKey(), std::nullopt);
    EditLine("chosen", "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)");
    EXPECT_EQ(m_pStore->ChosenKey(), std::nullopt);
}

}  // namespace
