/*
 * Builds DialogTemplate values from JSON resources and looks up plain settings. LoadDialogTemplate
 * reads dialog<id>.json, and ParseDialogTemplate checks the caption, style names, font, box and
 * controls array, passing each control through ParseDialogItem. Any failure rejects the whole
 * dialog and leaves *out unchanged. Style names in the JSON are spelled exactly as the bit macros
 * of the template header.
 */
#include "platform/qt/dialog_resources.h"

#include <QJsonArray>

#include <limits>

#include "platform/qt/resource_reader.h"
#include "platform/resource_ids.h"

namespace {

bool ReadStyle(const QJsonValue& value, DWORD* out)
{
    struct Named {
        const char* name;
        DWORD bits;
    };
// The stringizing operator pairs each style's spelling with its own value, so name and bits cannot
// drift apart. The macro is undefined right after the table.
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
    // An empty array gives style 0. A name that matches nothing fails the read, and a non-string
    // entry reads as an empty name and also fails. SS_LEFT is 0, so listing it adds no bits.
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
    // Positions may be negative, but widths and heights must be zero or more. The reads stop at
    // the first failure, and the caller then discards its partly filled item.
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
    // A missing or non-string kind reads as empty and ends in the rejection branch.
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
    // Accepted ids run from IDC_STATIC up to the largest WORD, 65535, so every control number fits
    // 16 bits.
    if (!ReadNumber(obj.value(QLatin1String("id")), &item.id) || item.id < IDC_STATIC ||
        item.id > std::numeric_limits<WORD>::max() ||
        !ReadText(obj, QLatin1String("text"), &text) ||
        !ReadBox(obj, &item.x, &item.y, &item.cx, &item.cy) ||
        !ReadStyle(obj.value(QLatin1String("style")), &item.style)) {
        return false;
    }
    item.text = text.toStdString();
    *out = std::move(item);
    return true;
}

}  // namespace

bool ParseDialogTemplate(const QByteArray& json, DialogTemplate* out)
{
    const std::optional<QJsonObject> obj = ParseObject(json);
    if (!out || !obj) {
        return false;
    }
    DialogTemplate dlg;
    QString caption;
    QString face;
    // A missing or non-object font gives an empty object, so the failure shows up at the face
    // read.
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
    // The controls array is required even for a dialog with no controls.
    const QJsonValue controls = obj->value(QLatin1String("controls"));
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

QString LoadResSetting(const QString& key)
{
    // settings.json is read and parsed again on every call. A missing file, bad JSON, or a missing
    // or non-string key each yield an empty QString.
    const auto bytes = ReadResource(QStringLiteral("settings.json"));
    if (!bytes) {
        return {};
    }
    const std::optional<QJsonObject> obj = ParseObject(*bytes);
    return obj ? obj->value(key).toString() : QString();
}
