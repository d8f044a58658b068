#pragma once
// What every resource loader shares. The program's resources are embedded
// under ":/res/" and found by number, one kind per loader file
// (string_resources.h, menu_resources.h, accel_resources.h,
// toolbar_resources.h, icon_resources.h, dialog_resources.h,
// version_resources.h). Every loader reports missing or malformed data as a
// failure (false, an empty value or a null image) and never throws; their
// Parse* functions take raw bytes so that damaged data can be tested without
// touching the embedded files. This header is for the loaders only.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>

#include <limits>
#include <optional>

#include "platform/win_types.h"

// The bytes of ":/res/<name>", or nothing when it is not embedded.
std::optional<QByteArray> ReadResource(const QString& name);
// The top-level object of a JSON document, or nothing.
std::optional<QJsonObject> ParseObject(const QByteArray& json);

// Whole numbers may be written as JSON numbers or, where hex reads better
// (flags, language ids), as strings with a "0x" prefix.
bool ReadInteger(const QJsonValue& value, qint64 min, qint64 max, qint64* out);

template <typename T>
bool ReadNumber(const QJsonValue& value, T* out)
{
    qint64 n = 0;
    if (!ReadInteger(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), &n)) {
        return false;
    }
    *out = static_cast<T>(n);
    return true;
}

// Command ids are 16-bit in the classic resources; 0 means "no command".
bool ReadCommandId(const QJsonValue& value, UINT* out);
// An optional flag: absent means false, anything but a bool is an error.
bool ReadFlag(const QJsonObject& obj, QLatin1String key, bool* out);
bool ReadText(const QJsonObject& obj, QLatin1String key, QString* out);
