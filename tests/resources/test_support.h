#pragma once
// Shared helpers of the resource tests.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>
#include <ostream>

// Lets gtest show QStrings readably in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// The raw bytes of an embedded resource, or nothing when it is not embedded.
inline std::optional<QByteArray> EmbeddedBytes(const char* name)
{
    QFile file(QStringLiteral(":/res/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}
