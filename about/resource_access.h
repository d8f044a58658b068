#pragma once
// The About box's view of the resources. The loaders live in the Qt platform
// library; these wrappers give the box a fixed shape to call, and fall back
// to the values the box cannot do without when a resource is missing.

#include <QIcon>
#include <QString>

#include "platform/dialog_template.h"

namespace shapery::about {

// String 57344, the application title that captions message boxes.
QString AppTitle();
// Icon 128, or the application's window icon when it cannot be loaded.
QIcon AppIcon();
// A setting stored with the resources; empty when it is missing.
QString ResourceSetting(const char* key);
// Dialog template 100.
bool LoadAboutTemplate(DialogTemplate* out);

}  // namespace shapery::about
