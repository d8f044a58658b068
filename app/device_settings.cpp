#include "app/device_settings.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <algorithm>

#include "forcelib/backends/kes_backend_options.h"
#include "forcelib/backends/kes_backend_registry.h"
#include "forcelib/backends/kes_evdev_parse.h"
#include "platform/printable_text.h"

// The file's layout:
//
//   [devices]
//   chosen=Fake Force Stick 1234:5678
//
//   [devices/Fake Force Stick 1234:5678]
//   key=Fake Force Stick 1234:5678
//   invert-x=true
//   gain=80
//
// The group's name is the key with '%', '/' and '\' written as %25, %2F and
// %5C: QSettings takes the last two as separators, and '%' has to be
// escaped for the others to be read back. The key itself is kept as a value
// beside the settings, for a person reading the file. The chosen device is
// one value, so that choosing one unchooses every other.

namespace {

const QString kGroup = QStringLiteral("devices/");
const QString kChosen = QStringLiteral("devices/chosen");

constexpr int kMinGain = 0;
constexpr int kMaxGain = 100;
constexpr int kMinRate = 1;
constexpr int kMaxRate = 1000;
constexpr DeviceSettings kDefaults{};

// How much of a bad value a warning shows.
constexpr std::size_t kMaxValueShown = 60;
// A device name longer than this is cut short in its key; the ids after it
// still tell devices apart.
constexpr std::size_t kMaxNameInKey = 200;

QString GroupOf(const QString& strKey)
{
    QString out = kGroup;
    for (const QChar c : strKey) {
        if (c == u'%') {
            out += QStringLiteral("%25");
        } else if (c == u'/') {
            out += QStringLiteral("%2F");
        } else if (c == u'\\') {
            out += QStringLiteral("%5C");
        } else {
            out += c;
        }
    }
    return out;
}

std::string Shown(const QString& str, std::size_t nMax = kMaxValueShown)
{
    return QuotedText(str.toStdString(), nMax);
}

// A stored value as a warning shows it: its text when it has one, else its
// kind.
std::string ShownValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList) {
        return "a list " + Shown(value.toStringList().join(QStringLiteral(", ")));
    }
    if (value.canConvert<QString>()) {
        return Shown(value.toString());
    }
    return std::string("a value of type ") +
           PrintableText(value.metaType().name() != nullptr ? value.metaType().name() : "unknown");
}

class CLoader {
public:
    CLoader(const QSettings& settings, const QString& strKey)
        : m_settings(settings),
          m_strGroup(GroupOf(strKey) + u'/'),
          m_strKey(strKey)
    {
    }

    // A value written "true" or "false" (or stored as a boolean).
    void ReadBool(const char* pszName, bool* pOut)
    {
        const QVariant value = m_settings.value(m_strGroup + QLatin1String(pszName));
        if (!value.isValid()) {
            return;
        }
        if (value.typeId() == QMetaType::Bool) {
            *pOut = value.toBool();
            return;
        }
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString();
            if (text == QLatin1String("true") || text == QLatin1String("false")) {
                *pOut = text == QLatin1String("true");
                return;
            }
        }
        Refuse(pszName, value, "true or false", *pOut ? "true" : "false");
    }

    // A whole number from nMin to nMax, in digits or stored as a number.
    void ReadInt(const char* pszName, int nMin, int nMax, const char* pszUnit, int* pOut)
    {
        const QVariant value = m_settings.value(m_strGroup + QLatin1String(pszName));
        if (!value.isValid()) {
            return;
        }
        long long n = 0;
        bool bNumber = false;
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            n = value.toLongLong(&bNumber);
            break;
        case QMetaType::QString: {
            // Digits only: no sign, space or point, as on the command line.
            const QString text = value.toString();
            constexpr qsizetype kMaxDigits = 9;
            bNumber = !text.isEmpty() && text.size() <= kMaxDigits &&
                      std::all_of(text.begin(), text.end(),
                                  [](QChar c) { return c >= u'0' && c <= u'9'; });
            if (bNumber) {
                n = text.toLongLong();
            }
            break;
        }
        default:
            break;
        }
        if (bNumber && n >= nMin && n <= nMax) {
            *pOut = static_cast<int>(n);
            return;
        }
        Refuse(pszName, value,
               "a whole number from " + std::to_string(nMin) + " to " + std::to_string(nMax) +
                   " (" + pszUnit + ")",
               std::to_string(*pOut));
    }

    QString Warning() const { return m_strWarning; }

private:
    // One line: the device, the setting, its value, what is allowed, and the
    // value used instead.
    void Refuse(const char* pszName, const QVariant& value, const std::string& allowed,
                const std::string& used)
    {
        const std::string line = "Device " + Shown(m_strKey, kMaxNameInKey + 20) + ": setting \"" +
                                 pszName + "\", value " + ShownValue(value) +
                                 ": not allowed; allowed: " + allowed + "; using " + used +
                                 " instead";
        if (!m_strWarning.isEmpty()) {
            m_strWarning += u'\n';
        }
        m_strWarning += QString::fromStdString(line);
    }

    const QSettings& m_settings;
    QString m_strGroup;
    QString m_strKey;
    QString m_strWarning;
};

}  // namespace

DeviceSettings DeviceSettingsFromName(const std::string& strDeviceName)
{
    DeviceSettings settings;
    std::string argument;
    const KesBackendEntry* pEntry = KesFindBackend(strDeviceName, &argument);
    KesEvdevOptions options;
    std::string error;
    // Only a joystick has settings; the backend's own reading of its
    // argument gives them.
    if (pEntry == nullptr || pEntry->pRules != &kKesEvdevRules ||
        !KesEvdevParseArgument(argument, &options, &error)) {
        return settings;
    }
    settings.bInvertX = options.bInvertX;
    settings.bInvertY = options.bInvertY;
    settings.bForceInvertX = options.bForceInvertX;
    settings.bForceInvertY = options.bForceInvertY;
    settings.nGainPercent = options.nGainPercent;
    settings.nRateHz = static_cast<int>(options.dRateHz);
    return settings;
}

std::string DeviceNameWithSettings(const std::string& strPath, const DeviceSettings& settings)
{
    std::string name = "evdev:" + strPath;
    if (settings.bInvertX) {
        name += ",invert-x";
    }
    if (settings.bInvertY) {
        name += ",invert-y";
    }
    if (settings.bForceInvertX) {
        name += ",force-invert-x";
    }
    if (settings.bForceInvertY) {
        name += ",force-invert-y";
    }
    // Held within range, so that the name always opens.
    const int nGain = std::clamp(settings.nGainPercent, kMinGain, kMaxGain);
    if (nGain != kDefaults.nGainPercent) {
        name += ",gain=" + std::to_string(nGain);
    }
    const int nRate = std::clamp(settings.nRateHz, kMinRate, kMaxRate);
    if (nRate != kDefaults.nRateHz) {
        name += ",rate=" + std::to_string(nRate);
    }
    return name;
}

CDeviceSettingsStore::CDeviceSettingsStore(QSettings* pSettings) : m_pSettings(pSettings) {}

QString CDeviceSettingsStore::Key(const KesDeviceRow& row)
{
    if (row.strBackend != "evdev") {
        return QString::fromStdString(PrintableText(row.strBackend, kMaxNameInKey));
    }
    // The name comes from firmware: escaped, so that any bytes it holds make
    // a key of their own that the file keeps as written.
    return QString::fromStdString(PrintableText(row.strRawName, kMaxNameInKey)) +
           QStringLiteral(" %1:%2")
               .arg(static_cast<uint>(row.nVendor), 4, 16, QLatin1Char('0'))
               .arg(static_cast<uint>(row.nProduct), 4, 16, QLatin1Char('0'));
}

DeviceSettings CDeviceSettingsStore::Load(const QString& strKey, QString* pWarning) const
{
    DeviceSettings settings;
    if (pWarning != nullptr) {
        pWarning->clear();
    }
    if (strKey.isEmpty()) {
        return settings;
    }
    CLoader loader(*m_pSettings, strKey);
    loader.ReadBool("invert-x", &settings.bInvertX);
    loader.ReadBool("invert-y", &settings.bInvertY);
    loader.ReadBool("force-invert-x", &settings.bForceInvertX);
    loader.ReadBool("force-invert-y", &settings.bForceInvertY);
    loader.ReadInt("gain", kMinGain, kMaxGain, "% of the device's own strength",
                   &settings.nGainPercent);
    loader.ReadInt("rate", kMinRate, kMaxRate, "force updates a second", &settings.nRateHz);
    if (pWarning != nullptr) {
        *pWarning = loader.Warning();
    }
    return settings;
}

void CDeviceSettingsStore::Save(const QString& strKey, const DeviceSettings& settings)
{
    if (strKey.isEmpty()) {
        return;
    }
    const QString group = GroupOf(strKey) + u'/';
    m_pSettings->setValue(group + QStringLiteral("key"), strKey);
    m_pSettings->setValue(group + QStringLiteral("invert-x"), settings.bInvertX);
    m_pSettings->setValue(group + QStringLiteral("invert-y"), settings.bInvertY);
    m_pSettings->setValue(group + QStringLiteral("force-invert-x"), settings.bForceInvertX);
    m_pSettings->setValue(group + QStringLiteral("force-invert-y"), settings.bForceInvertY);
    m_pSettings->setValue(group + QStringLiteral("gain"),
                          std::clamp(settings.nGainPercent, kMinGain, kMaxGain));
    m_pSettings->setValue(group + QStringLiteral("rate"),
                          std::clamp(settings.nRateHz, kMinRate, kMaxRate));
}

std::optional<QString> CDeviceSettingsStore::ChosenKey() const
{
    const QVariant value = m_pSettings->value(kChosen);
    // Anything but a name (a list, a hand-edited oddity) chooses nothing.
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

void CDeviceSettingsStore::SetChosen(const QString& strKey)
{
    if (strKey.isEmpty()) {
        m_pSettings->remove(kChosen);
        return;
    }
    m_pSettings->setValue(kChosen, strKey);
}
