/*
 * Shared helpers for the resource loaders: ReadResource fetches an embedded file's bytes,
 * ParseObject turns them into a top-level JSON object, and the Read* functions pull checked values
 * from it, writing their output only on success.
 */
#include "platform/qt/resource_reader.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

std::optional<QByteArray> ReadResource(const QString& name)
{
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
    // A well-formed document whose top level is an array or a scalar is rejected as well.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    return doc.object();
}

bool ReadInteger(const QJsonValue& value, qint64 min, qint64 max, qint64* out)
{
    qint64 n = 0;
    // JSON numbers arrive as doubles, so 3.5, or 70000 against a 16-bit range, fail here before
    // the cast.
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (!(d >= static_cast<double>(min) && d <= static_cast<double>(max)) ||
            d != std::trunc(d)) {
            return false;
        }
        n = static_cast<qint64>(d);
    } else if (value.isString()) {
        const QString s = value.toString();
        bool ok = false;
        // Hex text such as "0xE100" gives 57600; the prefix test ignores case, so "0XE100" reads
        // the same.
        if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            const qulonglong u = s.mid(2).toULongLong(&ok, 16);
            if (!ok || u > static_cast<qulonglong>(max)) {
                return false;
            }
            n = static_cast<qint64>(u);
        } else {
            n = s.toLongLong(&ok, 10);
            if (!ok) {
                return false;
            }
        }
        if (n < min || n > max) {
            return false;
        }
    } else {
        return false;
    }
    *out = n;
    return true;
}

bool ReadCommandId(const QJsonValue& value, UINT* out)
{
    WORD id = 0;
    // Reading through a WORD limits ids to 1..65535, so 70000, -1 and 0 all fail.
    if (!ReadNumber(value, &id) || id == 0) {
        return false;
    }
    *out = id;
    return true;
}

bool ReadFlag(const QJsonObject& obj, QLatin1String key, bool* out)
{
    const QJsonValue v = obj.value(key);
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
    // Unlike ReadFlag, a text field is required: an absent key is not a string and fails.
    if (!v.isString()) {
        return false;
    }
    *out = v.toString();
    return true;
}
