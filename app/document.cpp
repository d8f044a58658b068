#include "app/document.h"

#include <QDir>
#include <QFile>

#include <cstring>

#include "app/file_check.h"
#include "platform/qt/file_name.h"

BOOL CShaperyDemoDoc::OnNewDocument()
{
    m_strPathName.clear();
    return TRUE;
}

BOOL CShaperyDemoDoc::OnOpenDocument(const QString& strPath, QString* pError)
{
    // Nothing that is not a regular file is opened: a FIFO or a device would
    // freeze the window while the forces play on.
    const QByteArray native = FileNameToBytes(strPath);
    // The name came from outside; the terminal or the message box shows it
    // escaped.
    const QString strShown = FileNameForMessage(strPath);
    const FileCheck check = CheckRegularFile(native);
    switch (check.kind) {
    case FileKind::Regular:
        break;
    case FileKind::Missing:
        *pError = QStringLiteral("%1: no such file").arg(strShown);
        return FALSE;
    case FileKind::Folder:
        *pError = QStringLiteral("%1: is a folder, not a document").arg(strShown);
        return FALSE;
    case FileKind::NotRegular:
    case FileKind::TooLarge:
        *pError = QStringLiteral("%1: is not a regular file").arg(strShown);
        return FALSE;
    case FileKind::Unreadable:
        *pError = check.nErrno == 0
                      ? QStringLiteral("%1: cannot be read").arg(strShown)
                      : QStringLiteral("%1: cannot be read (%2)")
                            .arg(strShown, QString::fromLocal8Bit(std::strerror(check.nErrno)));
        return FALSE;
    }
    // The document holds no data, so nothing is read.
    // Built by hand: QFileInfo would re-encode the name and lose the bytes
    // that are not UTF-8.
    const QString strAbsolute = strPath.startsWith(QLatin1Char('/'))
                                    ? strPath
                                    : FileNameFromBytes(QFile::encodeName(QDir::currentPath())) +
                                          QLatin1Char('/') + strPath;
    m_strPathName = QDir::cleanPath(strAbsolute);
    return TRUE;
}
