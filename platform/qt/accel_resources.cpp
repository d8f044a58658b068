/*
 * Reads accelerator tables from JSON resources into key sequences paired with command numbers.
 * LoadAccelTable fetches accel<id>.json, ParseAccelTable walks its "accelerators" array, and
 * ParseAccel turns each entry's key name and modifier list into a QKeySequence through VirtualKey.
 * Parsing is all or nothing: one malformed entry fails the whole table and leaves *out as it was.
 */
#include "platform/qt/accel_resources.h"

#include <QJsonArray>

#include "platform/qt/resource_reader.h"

namespace {

std::optional<Qt::Key> VirtualKey(const QString& name)
{
    // A one-character name is a letter A–Z or a digit 0–9, mapped by offset from Key_A or Key_0,
    // whose Qt codes run consecutively. For example, "C" gives Key_A + 2, which is Key_C.
    // Lower-case letters and other single characters are refused.
    if (name.size() == 1) {
        const char16_t c = name.at(0).unicode();
        if (c >= u'A' && c <= u'Z') {
            return static_cast<Qt::Key>(Qt::Key_A + (c - u'A'));
        }
        if (c >= u'0' && c <= u'9') {
            return static_cast<Qt::Key>(Qt::Key_0 + (c - u'0'));
        }
        return std::nullopt;
    }
    struct Named {
        const char* name;
        Qt::Key key;
    };
    static constexpr Named kNamed[] = {
        {"VK_BACK", Qt::Key_Backspace}, {"VK_TAB", Qt::Key_Tab},
        {"VK_RETURN", Qt::Key_Return},  {"VK_ESCAPE", Qt::Key_Escape},
        {"VK_SPACE", Qt::Key_Space},    {"VK_PRIOR", Qt::Key_PageUp},
        {"VK_NEXT", Qt::Key_PageDown},  {"VK_END", Qt::Key_End},
        {"VK_HOME", Qt::Key_Home},      {"VK_LEFT", Qt::Key_Left},
        {"VK_UP", Qt::Key_Up},          {"VK_RIGHT", Qt::Key_Right},
        {"VK_DOWN", Qt::Key_Down},      {"VK_INSERT", Qt::Key_Insert},
        {"VK_DELETE", Qt::Key_Delete},
    };
    for (const Named& n : kNamed) {
        if (name == QLatin1String(n.name)) {
            return n.key;
        }
    }
    // Function keys run from VK_F1 to VK_F24. For example, "VK_F3" gives Key_F1 + 2. A leading
    // zero as in "VK_F01" is refused, so each key has one spelling; "VK_F", "VK_F25" and "VK_F0"
    // fail too.
    if (name.startsWith(QLatin1String("VK_F"))) {
        bool ok = false;
        const int f = name.mid(4).toInt(&ok, 10);
        if (ok && f >= 1 && f <= 24 && !name.mid(4).startsWith(u'0')) {
            return static_cast<Qt::Key>(Qt::Key_F1 + (f - 1));
        }
    }
    return std::nullopt;
}

bool ParseAccel(const QJsonValue& value, AccelEntry* out)
{
    if (!value.isObject()) {
        return false;
    }
    const QJsonObject obj = value.toObject();
    QString keyName;
    if (!ReadText(obj, QLatin1String("key"), &keyName)) {
        return false;
    }
    const std::optional<Qt::Key> key = VirtualKey(keyName);
    if (!key) {
        return false;
    }
    const QJsonValue mods = obj.value(QLatin1String("modifiers"));
    // The modifiers array must be present even when it is empty. A name other than CONTROL, ALT or
    // SHIFT, including a non-string value, fails the entry. A repeated name only sets the same bit
    // again.
    if (!mods.isArray()) {
        return false;
    }
    Qt::KeyboardModifiers modifiers;
    for (const QJsonValue& m : mods.toArray()) {
        const QString name = m.toString();
        if (name == QLatin1String("CONTROL")) {
            modifiers |= Qt::ControlModifier;
        } else if (name == QLatin1String("ALT")) {
            modifiers |= Qt::AltModifier;
        } else if (name == QLatin1String("SHIFT")) {
            modifiers |= Qt::ShiftModifier;
        } else {
            return false;
        }
    }
    AccelEntry entry;
    if (!ReadCommandId(obj.value(QLatin1String("id")), &entry.id)) {
        return false;
    }
    entry.keys = QKeySequence(QKeyCombination(modifiers, *key));
    *out = std::move(entry);
    return true;
}

}  // namespace

bool ParseAccelTable(const QByteArray& json, std::vector<AccelEntry>* out)
{
    const std::optional<QJsonObject> obj = ParseObject(json);
    // The JSON is parsed before out is checked, and a null out fails just like bad JSON.
    if (!out || !obj) {
        return false;
    }
    const QJsonValue list = obj->value(QLatin1String("accelerators"));
    if (!list.isArray()) {
        return false;
    }
    std::vector<AccelEntry> table;
    for (const QJsonValue& v : list.toArray()) {
        AccelEntry entry;
        if (!ParseAccel(v, &entry)) {
            return false;
        }
        table.push_back(std::move(entry));
    }
    *out = std::move(table);
    return true;
}

bool LoadAccelTable(UINT id, std::vector<AccelEntry>* out)
{
    const auto bytes = ReadResource(QStringLiteral("accel%1.json").arg(id));
    return bytes && ParseAccelTable(*bytes, out);
}
