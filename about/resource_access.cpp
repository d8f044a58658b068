#include "about/resource_access.h"

#include <QApplication>

#include "platform/qt/dialog_resources.h"
#include "platform/qt/icon_resources.h"
#include "platform/qt/string_resources.h"
#include "platform/resource_ids.h"

namespace shapery::about {

QString AppTitle()
{
    const QString title = LoadResString(AFX_IDS_APP_TITLE);
    // A message box needs a caption even if the string table is damaged.
    return title.isEmpty() ? QStringLiteral("ShaperyDemo") : title;
}

QIcon AppIcon()
{
    const QIcon icon = LoadResIcon(IDR_MAINFRAME);
    return icon.isNull() ? QApplication::windowIcon() : icon;
}

QString ResourceSetting(const char* key) { return LoadResSetting(QString::fromUtf8(key)); }

bool LoadAboutTemplate(DialogTemplate* out) { return LoadDialogTemplate(IDD_ABOUTBOX, out); }

}  // namespace shapery::about
