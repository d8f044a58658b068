#pragma once
// The string table: texts found by number, and a command's prompt string
// split into its status-bar prompt and tooltip.

#include <QHash>
#include <QString>

#include <array>

#include "platform/resource_ids.h"
#include "platform/win_types.h"

class QByteArray;

// The text of string `id`, or an empty string when there is none.
QString LoadResString(UINT id);
bool HasResString(UINT id);

// A command's prompt string: the status-bar prompt before the first line
// break, the tooltip after it (empty when there is no line break).
struct PromptParts {
    QString statusPrompt;
    QString toolTip;
};
PromptParts SplitPrompt(const QString& prompt);

bool ParseStringTable(const QByteArray& json, QHash<UINT, QString>* out);

// The status bar's panes in order: the message pane, then Caps, Num and
// Scroll Lock. Each lock pane shows its string while its lock is on.
inline constexpr std::array<UINT, 4> kStatusIndicators = {ID_SEPARATOR, ID_INDICATOR_CAPS,
                                                          ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
