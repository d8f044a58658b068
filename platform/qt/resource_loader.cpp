/*
 * Reads the program's resources from the Qt resource system under ":/res/" and turns them into
 * strings, menus, key shortcuts, toolbar records and bitmaps, icons, dialog templates, settings
 * and version data. Each kind has a Parse function that takes raw bytes and writes its out
 * parameter only when the whole input is valid, and a Load function that reads a file named after
 * the id, such as "menu128.json", and passes its bytes to that parser. JSON input is refused as a
 * whole on any bad entry rather than skipped, with the file-local Read helpers doing the type and
 * range checks. The string table is the only state kept between calls: it is read once, on first
 * use, and cached.
 */
#include "platform/qt/resource_loader.h"

#include <QAction>
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>

#include <cmath>
#include <limits>
#include <optional>

namespace {

std::optional<QByteArray> ReadResource(const QString& name)
{
    // Names are paths relative to ":/res/". A file that is absent or cannot be opened gives
    // nullopt, not empty bytes, so callers can tell "missing" from "empty".
    QFile file(QStringLiteral(":/res/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

std::optional<QJsonObject> ParseObject(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Both a syntax error and a top level that is an array give nullopt, because every parser
    // below expects an object at the top.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    return doc.object();
}

// Whole numbers may be written as JSON numbers or, where hex reads better
// (flags, language ids), as strings with a "0x" prefix.
bool ReadInteger(const QJsonValue& value, qint64 min, qint64 max, qint64* out)
{
    qint64 n = 0;
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The negated test also refuses a value that compares false against both bounds. The trunc
        // check refuses fractions such as 2.5.
        if (!(d >= static_cast<double>(min) && d <= static_cast<double>(max)) ||
            d != std::trunc(d)) {
            return false;
        }
        n = static_cast<qint64>(d);
    } else if (value.isString()) {
        const QString s = value.toString();
        bool ok = false;
        // Hex form: "0x1F" gives 31. The prefix is matched case-insensitively, so "0X1f" is read
        // the same way.
        if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            const qulonglong u = s.mid(2).toULongLong(&ok, 16);
            // The unsigned value is checked against max before the cast, so a large hex value
            // cannot wrap into a negative qint64. With a WORD range, "0xFFFF" passes and "0x10000"
            // fails.
            if (!ok || u > static_cast<qulonglong>(max)) {
                return false;
            }
            n = static_cast<qint64>(u);
        } else {
            // Decimal strings may carry a sign. A negative result is caught by the shared range
            // check below.
            n = s.toLongLong(&ok, 10);
            if (!ok) {
                return false;
            }
        }
        // Both string forms end in this check, which applies min, since a hex value can only be
        // tested against max above.
        if (n < min || n > max) {
            return false;
        }
    } else {
        return false;
    }
    *out = n;
    return true;
}

template <typename T>
bool ReadNumber(const QJsonValue& value, T* out)
{
    qint64 n = 0;
    // T's own limits set the range, so for a WORD target -1 and 65536 both fail instead of
    // wrapping. The cast below is then always in range.
    if (!ReadInteger(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), &n)) {
        return false;
    }
    *out = static_cast<T>(n);
    return true;
}

// Command ids are 16-bit in the classic resources; 0 means "no command".
bool ReadCommandId(const QJsonValue& value, UINT* out)
{
    WORD id = 0;
    // A command id must fit 0..65535 and be nonzero: "id": 0 and "id": 70000 are both refused. The
    // value is then widened to UINT.
    if (!ReadNumber(value, &id) || id == 0) {
        return false;
    }
    *out = id;
    return true;
}

// An optional flag: absent means false, anything but a bool is an error.
bool ReadFlag(const QJsonObject& obj, QLatin1String key, bool* out)
{
    const QJsonValue v = obj.value(key);
    // A missing key reads as undefined. A JSON null is neither undefined nor bool, so "checked":
    // null is refused.
    if (v.isUndefined()) {
        *out = false;
        return true;
    }
    if (!v.isBool()) {
        return false;
    }
    *out = v.toBool();
    return true;
}

bool ReadText(const QJsonObject& obj, QLatin1String key, QString* out)
{
    const QJsonValue v = obj.value(key);
    // A missing key or a non-string value fails, but an empty string is accepted. Callers that
    // need text check for emptiness themselves.
    if (!v.isString()) {
        return false;
    }
    *out = v.toString();
    return true;
}

// --- string table ---

const QHash<UINT, QString>& StringTable()
{
    // The lambda runs once, on the first call. If strings.json is missing or any entry is bad, the
    // table stays empty, so every lookup finds nothing.
    static const QHash<UINT, QString> table = [] {
        QHash<UINT, QString> t;
        const auto bytes = ReadResource(QStringLiteral("strings.json"));
        if (!bytes || !ParseStringTable(*bytes, &t)) {
            t.clear();
        }
        return t;
    }();
    return table;
}

// --- menu ---

bool ParseMenuItem(const QJsonValue& value, MenuItemTemplate* out)
{
    if (!value.isObject()) {
        return false;
    }
    const QJsonObject obj = value.toObject();
    MenuItemTemplate item;
    if (!ReadFlag(obj, QLatin1String("separator"), &item.separator) ||
        !ReadFlag(obj, QLatin1String("checked"), &item.checked)) {
        return false;
    }
    // A separator ends here: any text, id or popup given on it is not read.
    if (item.separator) {
        *out = std::move(item);
        return true;
    }
    if (!ReadText(obj, QLatin1String("text"), &item.text) || item.text.isEmpty()) {
        return false;
    }
    const QJsonValue popup = obj.value(QLatin1String("popup"));
    if (!popup.isUndefined()) {
        // A popup takes its children from an array and may not also carry an id. One bad child, at
        // any depth, refuses the whole item.
        if (!popup.isArray() || obj.contains(QLatin1String("id"))) {
            return false;
        }
        item.isPopup = true;
        for (const QJsonValue& child : popup.toArray()) {
            MenuItemTemplate c;
            if (!ParseMenuItem(child, &c)) {
                return false;
            }
            item.children.push_back(std::move(c));
        }
    } else if (!ReadCommandId(obj.value(QLatin1String("id")), &item.id)) {
        return false;
    }
    *out = std::move(item);
    return true;
}

// --- accelerators ---

std::optional<Qt::Key> VirtualKey(const QString& name)
{
    // A single character maps only from an uppercase letter or a digit, so "a" is refused. For
    // example, "K" gives Key_A + 10, which is Key_K, since Qt numbers A..Z and 0..9 consecutively.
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
    // Function keys: "VK_F5" gives f = 5, which is Key_F1 + 4, Key_F5. Only F1..F24 are accepted,
    // and a leading zero such as "VK_F05" is refused.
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
    // "modifiers" must be present as an array, even an empty one for a plain key. A non-string
    // entry reads as an empty name and fails below.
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
    // The shortcut is a single chord: the modifiers OR-ed together plus one key.
    entry.keys = QKeySequence(QKeyCombination(modifiers, *key));
    *out = std::move(entry);
    return true;
}

// --- dialog ---

bool ReadStyle(const QJsonValue& value, DWORD* out)
{
    struct Named {
        const char* name;
        DWORD bits;
    };
// The macro stringises the constant's name, so a JSON style is spelled exactly as the identifier
// and maps to that constant's bits.
#define SHAPERY_STYLE(bit)                                                                         \
    Named { #bit, bit }
    static constexpr Named kStyles[] = {
        SHAPERY_STYLE(WS_POPUP),       SHAPERY_STYLE(WS_CHILD),
        SHAPERY_STYLE(WS_VISIBLE),     SHAPERY_STYLE(WS_CAPTION),
        SHAPERY_STYLE(WS_SYSMENU),     SHAPERY_STYLE(WS_GROUP),
        SHAPERY_STYLE(WS_TABSTOP),     SHAPERY_STYLE(DS_MODALFRAME),
        SHAPERY_STYLE(SS_LEFT),        SHAPERY_STYLE(SS_CENTER),
        SHAPERY_STYLE(SS_RIGHT),       SHAPERY_STYLE(SS_ICON),
        SHAPERY_STYLE(SS_NOPREFIX),    SHAPERY_STYLE(SS_NOTIFY),
        SHAPERY_STYLE(SS_CENTERIMAGE), SHAPERY_STYLE(BS_DEFPUSHBUTTON),
    };
#undef SHAPERY_STYLE
    // An empty array gives style 0. Names are OR-ed, so a repeated name is harmless, while any
    // unknown name refuses the whole style.
    if (!value.isArray()) {
        return false;
    }
    DWORD style = 0;
    for (const QJsonValue& v : value.toArray()) {
        const QString name = v.toString();
        bool known = false;
        for (const Named& n : kStyles) {
            if (name == QLatin1String(n.name)) {
                style |= n.bits;
                known = true;
                break;
            }
        }
        if (!known) {
            return false;
        }
    }
    *out = style;
    return true;
}

bool ReadBox(const QJsonObject& obj, int* x, int* y, int* cx, int* cy)
{
    // Position and size must fit int. Position may be negative, but width and height may not.
    return ReadNumber(obj.value(QLatin1String("x")), x) &&
           ReadNumber(obj.value(QLatin1String("y")), y) &&
           ReadNumber(obj.value(QLatin1String("cx")), cx) &&
           ReadNumber(obj.value(QLatin1String("cy")), cy) && *cx >= 0 && *cy >= 0;
}

bool ParseDialogItem(const QJsonValue& value, DialogItemTemplate* out)
{
    if (!value.isObject()) {
        return false;
    }
    const QJsonObject obj = value.toObject();
    DialogItemTemplate item;
    // A missing or non-string kind reads as an empty string and is refused.
    const QString kind = obj.value(QLatin1String("kind")).toString();
    if (kind == QLatin1String("static")) {
        item.kind = DialogItemTemplate::Kind::Static;
    } else if (kind == QLatin1String("button")) {
        item.kind = DialogItemTemplate::Kind::Button;
    } else if (kind == QLatin1String("icon")) {
        item.kind = DialogItemTemplate::Kind::Icon;
    } else {
        return false;
    }
    QString text;
    // The id is read at the width of item.id, then limited to the range from IDC_STATIC up to
    // 65535.
    if (!ReadNumber(obj.value(QLatin1String("id")), &item.id) || item.id < IDC_STATIC ||
        item.id > std::numeric_limits<WORD>::max() ||
        !ReadText(obj, QLatin1String("text"), &text) ||
        !ReadBox(obj, &item.x, &item.y, &item.cx, &item.cy) ||
        !ReadStyle(obj.value(QLatin1String("style")), &item.style)) {
        return false;
    }
    // The text is stored as UTF-8 in a std::string.
    item.text = text.toStdString();
    *out = std::move(item);
    return true;
}

// --- icons ---

quint32 LittleEndian(const QByteArray& bytes, qsizetype at, int size)
{
    // Assembles size bytes starting at index at, lowest byte first: bytes 01 00 give 1. It does no
    // bounds check, so the caller must guarantee that at + size stays inside bytes.
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return v;
}

// Qt's reader trusts the directory's offsets and sizes and hands back
// whatever a short read leaves, so a cut-off file is refused here first.
bool IconDirectoryFits(const QByteArray& ico)
{
    constexpr qsizetype kHeader = 6;
    constexpr qsizetype kEntry = 16;
    // ICO header: the reserved word must be 0 and the type word 1 (icon), followed by a 16-bit
    // image count.
    if (ico.size() < kHeader || LittleEndian(ico, 0, 2) != 0 || LittleEndian(ico, 2, 2) != 1) {
        return false;
    }
    const qsizetype count = LittleEndian(ico, 4, 2);
    // All directory entries must fit: two images need at least 6 + 2 * 16 = 38 bytes.
    if (count == 0 || ico.size() < kHeader + kEntry * count) {
        return false;
    }
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype entry = kHeader + kEntry * i;
        const qsizetype size = LittleEndian(ico, entry + 8, 4);
        const qsizetype offset = LittleEndian(ico, entry + 12, 4);
        // Each entry's byte size is at +8 and its data offset at +12. Comparing size with
        // ico.size() - offset, after offset has been bounded, avoids overflow in offset + size.
        if (size == 0 || offset > ico.size() || size > ico.size() - offset) {
            return false;
        }
    }
    return true;
}

// --- version ---

bool ReadVersion(const QJsonValue& value, std::array<WORD, 4>* out)
{
    const QJsonArray parts = value.toArray();
    // Exactly four parts, each in 0..65535, are required, for example [1, 2, 0, 0].
    if (!value.isArray() || parts.size() != 4) {
        return false;
    }
    std::array<WORD, 4> v{};
    for (qsizetype i = 0; i < 4; ++i) {
        if (!ReadNumber(parts.at(i), &v[static_cast<std::size_t>(i)])) {
            return false;
        }
    }
    *out = v;
    return true;
}

}  // namespace

// --- strings ----------------------------------------------------------------

bool ParseStringTable(const QByteArray& json, QHash<UINT, QString>* out)
{
    const std::optional<QJsonObject> obj = ParseObject(json);
    if (!out || !obj) {
        return false;
    }
    QHash<UINT, QString> table;
    for (auto it = obj->constBegin(); it != obj->constEnd(); ++it) {
        bool ok = false;
        // Keys are decimal ids such as "101", limited to 0..65535. Every value must be a string.
        // One bad entry refuses the table and leaves *out untouched.
        const uint id = it.key().toUInt(&ok, 10);
        if (!ok || id > std::numeric_limits<WORD>::max() || !it.value().isString()) {
            return false;
        }
        table.insert(id, it.value().toString());
    }
    *out = std::move(table);
    return true;
}

// An unknown id gives an empty QString, so use HasResString to tell a missing string from an empty
// one.
QString LoadResString(UINT id) { return StringTable().value(id); }

bool HasResString(UINT id) { return StringTable().contains(id); }

PromptParts SplitPrompt(const QString& prompt)
{
    // Only the first newline splits the prompt: "Open\nOpens a file" gives {"Open", "Opens a
    // file"}. Later newlines stay in the second part, and with no newline the second part is
    // empty.
    const qsizetype nl = prompt.indexOf(u'\n');
    if (nl < 0) {
        return {prompt, QString()};
    }
    return {prompt.left(nl), prompt.mid(nl + 1)};
}

// --- menu -------------------------------------------------------------------

bool ParseMenuTemplate(const QByteArray& json, MenuTemplate* out)
{
    const std::optional<QJsonObject> obj = ParseObject(json);
    if (!out || !obj) {
        return false;
    }
    // The top-level "menu" array holds the bar's entries. One bad entry refuses the whole
    // template.
    const QJsonValue menu = obj->value(QLatin1String("menu"));
    if (!menu.isArray()) {
        return false;
    }
    MenuTemplate result;
    for (const QJsonValue& v : menu.toArray()) {
        MenuItemTemplate item;
        if (!ParseMenuItem(v, &item)) {
            return false;
        }
        result.items.push_back(std::move(item));
    }
    *out = std::move(result);
    return true;
}

bool LoadMenuTemplate(UINT id, MenuTemplate* out)
{
    // The id is formatted in decimal: id 128 reads "menu128.json".
    const auto bytes = ReadResource(QStringLiteral("menu%1.json").arg(id));
    return bytes && ParseMenuTemplate(*bytes, out);
}

// menuOrBar may be a QMenu or a QMenuBar, since both take QActions through addAction. Separators,
// popups and fallback actions are parented to it and are destroyed with it.
void BuildMenuItems(QWidget* menuOrBar, const std::vector<MenuItemTemplate>& items,
                    const MenuActionFactory& actionFor)
{
    if (!menuOrBar) {
        return;
    }
    for (const MenuItemTemplate& item : items) {
        if (item.separator) {
            auto* separator = new QAction(menuOrBar);
            separator->setSeparator(true);
            menuOrBar->addAction(separator);
        } else if (item.isPopup) {
            auto* popup = new QMenu(item.text, menuOrBar);
            BuildMenuItems(popup, item.children, actionFor);
            menuOrBar->addAction(popup->menuAction());
        } else {
            // The factory may supply the action. When there is no factory, or it returns null, a
            // plain action is made that stores the command id in data() so the caller can find it.
            QAction* action = actionFor ? actionFor(item.id, item.text) : nullptr;
            if (!action) {
                action = new QAction(menuOrBar);
                action->setData(item.id);
            }
            // The template's text overrides any text the factory set. The checked flag only
            // switches checking on; it never clears a state the factory chose.
            action->setText(item.text);
            if (item.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            menuOrBar->addAction(action);
        }
    }
}

bool BuildMenuBar(QMenuBar* bar, UINT id, const MenuActionFactory& actionFor)
{
    MenuTemplate menu;
    // On a null bar or a bad template, nothing is added to the bar.
    if (!bar || !LoadMenuTemplate(id, &menu)) {
        return false;
    }
    BuildMenuItems(bar, menu.items, actionFor);
    return true;
}

// --- accelerators -----------------------------------------------------------

bool ParseAccelTable(const QByteArray& json, std::vector<AccelEntry>* out)
{
    const std::optional<QJsonObject> obj = ParseObject(json);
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

// --- toolbar ----------------------------------------------------------------

int ToolBarRecord::ButtonCount() const
{
    int n = 0;
    for (UINT item : items) {
        // Counts only real buttons, one per image in the bitmap strip, skipping separator entries.
        if (item != ID_SEPARATOR) {
            ++n;
        }
    }
    return n;
}

bool ParseToolBarRecord(const QByteArray& bytes, ToolBarRecord* out)
{
    // The layout is little-endian WORDs: version (which must be 1), image width, image height and
    // item count, then count item ids. The header size is checked before word(3) is read.
    constexpr qsizetype kHeaderWords = 4;
    if (!out || bytes.size() < kHeaderWords * 2) {
        return false;
    }
    const auto word = [&bytes](qsizetype i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        return static_cast<WORD>(lo | (hi << 8));
    };
    const WORD count = word(3);
    // The byte length must match exactly: count 3 needs (4 + 3) * 2 = 14 bytes, so trailing or
    // missing bytes are refused.
    if (word(0) != 1 || bytes.size() != (kHeaderWords + count) * 2) {
        return false;
    }
    ToolBarRecord record;
    record.version = word(0);
    record.imageWidth = word(1);
    record.imageHeight = word(2);
    for (qsizetype i = 0; i < count; ++i) {
        record.items.push_back(word(kHeaderWords + i));
    }
    *out = std::move(record);
    return true;
}

bool LoadToolBarRecord(UINT id, ToolBarRecord* out)
{
    const auto bytes = ReadResource(QStringLiteral("toolbar%1.bin").arg(id));
    return bytes && ParseToolBarRecord(*bytes, out);
}

QImage MapButtonColours(const QImage& image, const QPalette& palette)
{
    if (image.isNull()) {
        return {};
    }
    // RGB32 stores each pixel as a QRgb with full alpha, so exact comparison with qRgb values
    // works whatever format the source image had.
    QImage result = image.convertToFormat(QImage::Format_RGB32);
    // Four fixed greys become palette roles: black becomes ButtonText, 128 grey becomes Dark, 192
    // grey becomes Button, and white becomes Light. All other colours are kept.
    const QRgb from[] = {qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(192, 192, 192),
                         qRgb(255, 255, 255)};
    const QRgb to[] = {palette.color(QPalette::ButtonText).rgb(),
                       palette.color(QPalette::Dark).rgb(), palette.color(QPalette::Button).rgb(),
                       palette.color(QPalette::Light).rgb()};
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            for (std::size_t k = 0; k < std::size(from); ++k) {
                if (line[x] == from[k]) {
                    line[x] = to[k];
                    // Stopping at the first match keeps a pixel that has just been replaced from
                    // being matched again, in case a palette colour equals a later source grey.
                    break;
                }
            }
        }
    }
    return result;
}

QImage LoadToolBarBitmap(UINT id, const QPalette& palette)
{
    QImage strip;
    // The file is read as BMP whatever its contents. A load failure gives a null image.
    if (!strip.load(QStringLiteral(":/res/toolbar%1.bmp").arg(id), "BMP")) {
        return {};
    }
    return MapButtonColours(strip, palette);
}

std::vector<QPixmap> CutImageStrip(const QImage& strip, int count)
{
    // Square tiles of kToolBarImageSize are cut left to right along the top, so a strip 80 wide
    // with 16-pixel tiles allows at most 5. Asking for more returns nothing rather than fewer
    // tiles.
    if (strip.isNull() || count <= 0 || strip.height() < kToolBarImageSize ||
        count > strip.width() / kToolBarImageSize) {
        return {};
    }
    std::vector<QPixmap> images;
    images.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        images.push_back(QPixmap::fromImage(
            strip.copy(k * kToolBarImageSize, 0, kToolBarImageSize, kToolBarImageSize)));
    }
    return images;
}

// --- icons ------------------------------------------------------------------

std::vector<QImage> ParseIconImages(const QByteArray& ico)
{
    // The directory is checked before Qt's reader sees the data.
    if (!IconDirectoryFits(ico)) {
        return {};
    }
    QBuffer buffer;
    // QBuffer reads its own QByteArray, which stays valid for as long as the reader needs it.
    buffer.setData(ico);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&buffer, "ico");
    // canRead() looks at the current position, so it must come before
    // imageCount() moves on into the directory.
    if (!reader.canRead()) {
        return {};
    }
    const int count = reader.imageCount();
    if (count <= 0) {
        return {};
    }
    std::vector<QImage> images;
    for (int i = 0; i < count; ++i) {
        // Each image is sought and decoded in turn. Any failure discards the images already read,
        // so a partial set is never returned.
        if (!reader.jumpToImage(i)) {
            return {};
        }
        QImage image = reader.read();
        if (image.isNull()) {
            return {};
        }
        images.push_back(std::move(image));
    }
    return images;
}

std::vector<QImage> LoadResIconImages(UINT id)
{
    const auto bytes = ReadResource(QStringLiteral("icon%1.ico").arg(id));
    // A missing file gives an empty vector.
    return bytes ? ParseIconImages(*bytes) : std::vector<QImage>();
}

QIcon LoadResIcon(UINT id)
{
    QIcon icon;
    // Each decoded size is added as its own pixmap, so QIcon can pick the closest one. With no
    // images, the icon stays null.
    for (const QImage& image : LoadResIconImages(id)) {
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// --- dialog -----------------------------------------------------------------

bool ParseDialogTemplate(const QByteArray& json, DialogTemplate* out)
{
    const std::optional<QJsonObject> obj = ParseObject(json);
    if (!out || !obj) {
        return false;
    }
    DialogTemplate dlg;
    QString caption;
    QString face;
    // A missing "font" reads as an empty object, and the face check then fails. A caption is
    // required but may be empty, and the point size must be positive.
    const QJsonObject font = obj->value(QLatin1String("font")).toObject();
    if (!ReadText(*obj, QLatin1String("caption"), &caption) ||
        !ReadStyle(obj->value(QLatin1String("style")), &dlg.style) ||
        !ReadText(font, QLatin1String("face"), &face) ||
        !ReadNumber(font.value(QLatin1String("pointSize")), &dlg.pointSize) || dlg.pointSize <= 0 ||
        !ReadBox(*obj, &dlg.x, &dlg.y, &dlg.cx, &dlg.cy)) {
        return false;
    }
    dlg.caption = caption.toStdString();
    dlg.fontFace = face.toStdString();
    const QJsonValue controls = obj->value(QLatin1String("controls"));
    // "controls" is required but may be an empty array. One bad control refuses the whole dialog.
    if (!controls.isArray()) {
        return false;
    }
    for (const QJsonValue& v : controls.toArray()) {
        DialogItemTemplate item;
        if (!ParseDialogItem(v, &item)) {
            return false;
        }
        dlg.items.push_back(std::move(item));
    }
    *out = std::move(dlg);
    return true;
}

bool LoadDialogTemplate(UINT id, DialogTemplate* out)
{
    const auto bytes = ReadResource(QStringLiteral("dialog%1.json").arg(id));
    return bytes && ParseDialogTemplate(*bytes, out);
}

// --- settings ---------------------------------------------------------------

QString LoadResSetting(const QString& key)
{
    // settings.json is read and parsed again on every call, with nothing cached. A missing file, a
    // bad document, a missing key or a non-string value all give an empty string.
    const auto bytes = ReadResource(QStringLiteral("settings.json"));
    if (!bytes) {
        return {};
    }
    const std::optional<QJsonObject> obj = ParseObject(*bytes);
    return obj ? obj->value(key).toString() : QString();
}

// --- version ----------------------------------------------------------------

bool ParseVersionInfo(const QByteArray& json, VersionInfo* out)
{
    const std::optional<QJsonObject> obj = ParseObject(json);
    if (!out || !obj) {
        return false;
    }
    VersionInfo info;
    // All seven fields are required, each limited to the range of its member's type. Flags may be
    // written as "0x" strings.
    if (!ReadVersion(obj->value(QLatin1String("fileVersion")), &info.fileVersion) ||
        !ReadVersion(obj->value(QLatin1String("productVersion")), &info.productVersion) ||
        !ReadNumber(obj->value(QLatin1String("fileFlagsMask")), &info.fileFlagsMask) ||
        !ReadNumber(obj->value(QLatin1String("fileFlags")), &info.fileFlags) ||
        !ReadNumber(obj->value(QLatin1String("fileOS")), &info.fileOS) ||
        !ReadNumber(obj->value(QLatin1String("fileType")), &info.fileType) ||
        !ReadNumber(obj->value(QLatin1String("fileSubtype")), &info.fileSubtype)) {
        return false;
    }
    const QJsonValue blocks = obj->value(QLatin1String("stringBlocks"));
    const QJsonValue translations = obj->value(QLatin1String("translations"));
    if (!blocks.isObject() || !translations.isArray()) {
        return false;
    }
    const QJsonObject blockObj = blocks.toObject();
    // Each key of "stringBlocks" becomes a block name, and its value must be an object of string
    // values. QJsonObject iterates its keys in sorted order, so blocks come out sorted by name.
    for (auto it = blockObj.constBegin(); it != blockObj.constEnd(); ++it) {
        if (!it.value().isObject()) {
            return false;
        }
        VersionInfo::StringBlock block;
        block.name = it.key();
        const QJsonObject values = it.value().toObject();
        for (auto v = values.constBegin(); v != values.constEnd(); ++v) {
            if (!v.value().isString()) {
                return false;
            }
            block.values.insert(v.key(), v.value().toString());
        }
        info.stringBlocks.push_back(std::move(block));
    }
    for (const QJsonValue& v : translations.toArray()) {
        const QJsonObject t = v.toObject();
        VersionInfo::Translation translation;
        // The isObject test runs before the fields are used, so a non-object entry is refused.
        // Language and code page are range-checked by their member types.
        if (!v.isObject() ||
            !ReadNumber(t.value(QLatin1String("language")), &translation.language) ||
            !ReadNumber(t.value(QLatin1String("codePage")), &translation.codePage)) {
            return false;
        }
        info.translations.push_back(translation);
    }
    *out = std::move(info);
    return true;
}

bool LoadVersionInfo(VersionInfo* out)
{
    // There is only one version resource, so no id is taken.
    const auto bytes = ReadResource(QStringLiteral("version.json"));
    return bytes && ParseVersionInfo(*bytes, out);
}
