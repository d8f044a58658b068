#include "about/resource_access.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <string>

#include "platform/resource_ids.h"

#if __has_include("platform/qt/resource_loader.h")
#include "platform/qt/resource_loader.h"
#define SHAPERY_HAVE_RESOURCE_LOADER 1
#else
#define SHAPERY_HAVE_RESOURCE_LOADER 0
#endif

namespace shapery::about {

namespace {

[[maybe_unused]] QString ToQString(const QString& s) { return s; }
[[maybe_unused]] QString ToQString(const std::string& s) { return QString::fromStdString(s); }
[[maybe_unused]] QString ToQString(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

[[maybe_unused]] QIcon ToIcon(const QIcon& i) { return i; }
[[maybe_unused]] QIcon ToIcon(const QPixmap& p) { return p.isNull() ? QIcon() : QIcon(p); }
[[maybe_unused]] QIcon ToIcon(const QImage& i)
{
    return i.isNull() ? QIcon() : QIcon(QPixmap::fromImage(i));
}

}  // namespace

QString AppTitle()
{
    QString title;
#if SHAPERY_HAVE_RESOURCE_LOADER
    title = ToQString(LoadResString(AFX_IDS_APP_TITLE));
#endif
    // A message box needs a caption even if the string table is damaged.
    return title.isEmpty() ? QStringLiteral("ShaperyDemo") : title;
}

QIcon AppIcon()
{
    // Loaded once: a fresh icon for every About box would add its pixmaps
    // to Qt's cache again each time. Never deleted, so that no pixmap
    // outlives the application object.
    static const QIcon* const s_pIcon = [] {
        QIcon icon;
#if SHAPERY_HAVE_RESOURCE_LOADER
        icon = ToIcon(LoadResIcon(IDR_MAINFRAME));
#endif
        return new QIcon(icon);
    }();
    return s_pIcon->isNull() ? QApplication::windowIcon() : *s_pIcon;
}

QString ResourceSetting([[maybe_unused]] const char* key)
{
#if SHAPERY_HAVE_RESOURCE_LOADER
    return ToQString(LoadResSetting(QString::fromUtf8(key)));
#else
    return {};
#endif
}

bool LoadAboutTemplate([[maybe_unused]] DialogTemplate* out)
{
#if SHAPERY_HAVE_RESOURCE_LOADER
    return LoadDialogTemplate(IDD_ABOUTBOX, out);
#else
    return false;
#endif
}

}  // namespace shapery::about
