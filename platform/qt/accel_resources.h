#pragma once
// Accelerator tables: key combinations bound to commands.

#include <QKeySequence>

#include <vector>

#include "platform/win_types.h"

class QByteArray;

struct AccelEntry {
    QKeySequence keys;
    UINT id = 0;
};

bool ParseAccelTable(const QByteArray& json, std::vector<AccelEntry>* out);
bool LoadAccelTable(UINT id, std::vector<AccelEntry>* out);
