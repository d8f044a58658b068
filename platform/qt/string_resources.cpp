/*
 * Holds the string table, parsed from the embedded strings.json on first use and then served
 * read-only to LoadResString and HasResString; SplitPrompt divides a looked-up prompt.
 */
#include "platform/qt/string_resources.h"

#include <limits>

#include "platform/qt/resource_reader.h"

namespace {

const QHash<UINT, QString>& StringTable()
{
    static const QHash<UINT, QString> table = [] {
        QHash<UINT, QString> t;
        const auto bytes = ReadResource(QStringLiteral("strings.json"));
        // A missing or malformed file leaves the table empty, so every later lookup returns an
        // empty string.
        if (!bytes || !ParseStringTable(*bytes, &t)) {
            t.clear();
        }
        return t;
    }();
    return table;
}

}  // namespace

bool ParseStringTable(const QByteArray& json, QHash<UINT, QString>* out)
{
    const std::optional<QJsonObject> obj = ParseObject(json);
    if (!out || !obj) {
        return false;
    }
    QHash<UINT, QString> table;
    for (auto it = obj->constBegin(); it != obj->constEnd(); ++it) {
        bool ok = false;
        const uint id = it.key().toUInt(&ok, 10);
        // Keys must be decimal 0..65535, so a key such as "0x10" or "70000" rejects the whole
        // table and leaves *out untouched.
        if (!ok || id > std::numeric_limits<WORD>::max() || !it.value().isString()) {
            return false;
        }
        table.insert(id, it.value().toString());
    }
    *out = std::move(table);
    return true;
}

QString LoadResString(UINT id) { return StringTable().value(id); }

bool HasResString(UINT id) { return StringTable().contains(id); }

PromptParts SplitPrompt(const QString& prompt)
{
    // Only the first line break splits: "Open\nOpen file\nmore" gives the tooltip "Open
    // file\nmore".
    const qsizetype nl = prompt.indexOf(u'\n');
    if (nl < 0) {
        return {prompt, QString()};
    }
    return {prompt.left(nl), prompt.mid(nl + 1)};
}
