#include "app/document.h"

#include <QFile>
#include <QFileInfo>

BOOL CShaperyDemoDoc::OnNewDocument()
{
    m_strPathName.clear();
    return TRUE;
}

BOOL CShaperyDemoDoc::OnOpenDocument(const QString& strPath, QString* pError)
{
    const QFileInfo info(strPath);
    if (!info.exists()) {
        *pError = QStringLiteral("%1: no such file").arg(strPath);
        return FALSE;
    }
    if (info.isDir()) {
        *pError = QStringLiteral("%1: is a folder, not a document").arg(strPath);
        return FALSE;
    }
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *pError = QStringLiteral("%1: cannot be read (%2)").arg(strPath, file.errorString());
        return FALSE;
    }
    // The document holds no data, so nothing is read.
    m_strPathName = info.absoluteFilePath();
    return TRUE;
}
