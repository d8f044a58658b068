/*
 * Declares the version record that ParseVersionInfo fills from JSON and LoadVersionInfo reads from
 * the embedded version.json.
 */
#pragma once
// The version record.

#include <QMap>
#include <QString>

#include <array>
#include <vector>

#include "platform/win_types.h"

class QByteArray;

struct VersionInfo {
    std::array<WORD, 4> fileVersion{};
    std::array<WORD, 4> productVersion{};
    DWORD fileFlagsMask = 0;
    DWORD fileFlags = 0;
    DWORD fileOS = 0;
    DWORD fileType = 0;
    DWORD fileSubtype = 0;

    struct StringBlock {
        QString name;  // language and code page in hex, e.g. "040904b0"
        QMap<QString, QString> values;
    };
    std::vector<StringBlock> stringBlocks;

    struct Translation {
        WORD language = 0;
        WORD codePage = 0;
    };
    std::vector<Translation> translations;
};

// These are constants only: ParseVersionInfo reads fileOS and fileType as plain numbers and
// compares them with neither value.
inline constexpr DWORD VOS__WINDOWS32 = 0x00040004u;
inline constexpr DWORD VFT_APP = 0x00000001u;

bool ParseVersionInfo(const QByteArray& json, VersionInfo* out);
bool LoadVersionInfo(VersionInfo* out);
