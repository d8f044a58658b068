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
    // Loaded once: a fresh icon for every About box would add its pixmaps
    // to Qt's cache again each time. Never deleted, so that no pixmap
    // outlives the application object.
    static const QIcon* const s_pIcon = new QIcon(LoadResIcon(IDR_MAINFRAME));
    return s_pIcon->isNull() ? QApplication::windowIcon() : *s_pIcon;
}

QString ResourceSetting(const char* key) { return LoadResSetting(QString::fromUtf8(key)); }

bool LoadAboutTemplate(DialogTemplate* out) { return LoadDialogTemplate(IDD_ABOUTBOX, out); }

}  // namespace shapery::about
