/*
 * Parses the embedded version.json into a VersionInfo: the two four-part versions, five numeric
 * fields, named string blocks and language/code-page pairs. Every field is required and checked
 * against its type's range. The first bad field fails the whole parse and leaves the caller's
 * VersionInfo unchanged.
 */
#include "platform/qt/version_resources.h"

#include <QJsonArray>

#include "platform/qt/resource_reader.h"

namespace {

bool ReadVersion(const QJsonValue& value, std::array<WORD, 4>* out)
{
    const QJsonArray parts = value.toArray();
    // Exactly four parts are needed, each within WORD's range: [1,0,2,7] passes, while [1,0,2] or
    // [1,0,2,70000] fail.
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

bool ParseVersionInfo(const QByteArray& json, VersionInfo* out)
{
    const std::optional<QJsonObject> obj = ParseObject(json);
    if (!out || !obj) {
        return false;
    }
    VersionInfo info;
    // The numeric fields accept plain numbers or hex strings, so "fileFlagsMask": "0x3F" reads as
    // 63.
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
    // Each key becomes a block's name as written. The blocks come out in the order QJsonObject
    // iterates its keys, which need not be their order in the file.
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
            // Every value inside a block must be a string, so a value written as a bare number
            // fails the parse.
            block.values.insert(v.key(), v.value().toString());
        }
        info.stringBlocks.push_back(std::move(block));
    }
    for (const QJsonValue& v : translations.toArray()) {
        const QJsonObject t = v.toObject();
        VersionInfo::Translation translation;
        // A non-object entry would become an empty object whose missing fields fail ReadNumber,
        // but the isObject test rejects it first.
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
    const auto bytes = ReadResource(QStringLiteral("version.json"));
    return bytes && ParseVersionInfo(*bytes, out);
}
