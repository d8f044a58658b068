#pragma once
// Dialog templates, and the text settings the About box shows with them.

#include <QString>

#include "platform/dialog_template.h"
#include "platform/win_types.h"

class QByteArray;

bool ParseDialogTemplate(const QByteArray& json, DialogTemplate* out);
// Fills `out` from dialog `id`; leaves it untouched and returns false on failure.
bool LoadDialogTemplate(UINT id, DialogTemplate* out);

// A text setting such as "makerSiteText" (the address as shown) or
// "makerSiteUrl" (the address opened); empty when it is not set.
QString LoadResSetting(const QString& key);
