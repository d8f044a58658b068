#include "app/document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>
#include <string>

#include "app/file_check.h"
#include "platform/qt/file_name.h"

namespace {

// The name, absolute and cleaned, built by hand: QFileInfo would re-encode
// it and lose the bytes that are not UTF-8.
QString AbsoluteName(const QString& strPath)
{
    const QString strAbsolute = strPath.startsWith(QLatin1Char('/'))
                                    ? strPath
                                    : FileNameFromBytes(QFile::encodeName(QDir::currentPath())) +
                                          QLatin1Char('/') + strPath;
    return QDir::cleanPath(strAbsolute);
}

QString ReasonWithErrno(const char* pszWhat, int nErrno)
{
    const QString strWhat = QString::fromLatin1(pszWhat);
    return nErrno == 0 ? strWhat
                       : QStringLiteral("%1 (%2)").arg(
                             strWhat, QString::fromLocal8Bit(std::strerror(nErrno)));
}

}  // namespace

BOOL ReadSceneFile(const QString& strPath, std::shared_ptr<const SceneDocument>* pScene,
                   QString* pError)
{
    // Nothing that is not a regular file is opened: a FIFO or a device would
    // freeze the window while the forces play on.
    const QByteArray native = FileNameToBytes(strPath);
    // The name came from outside; the terminal or the message box shows it
    // escaped.
    const QString strShown = FileNameForMessage(strPath);
    QByteArray bytes;
    const FileCheck check = ReadRegularFile(native, static_cast<qint64>(kSceneMaxBytes), &bytes);
    QString strWhy;
    switch (check.kind) {
    case FileKind::Regular:
        break;
    case FileKind::Missing:
        strWhy = QStringLiteral("no such file");
        break;
    case FileKind::Folder:
        strWhy = QStringLiteral("is a folder, not a document");
        break;
    case FileKind::NotRegular:
        strWhy = QStringLiteral("is not a regular file");
        break;
    case FileKind::TooLarge:
        strWhy = QStringLiteral("is larger than a scene document may be (%1 bytes)")
                     .arg(static_cast<qulonglong>(kSceneMaxBytes));
        break;
    case FileKind::Unreadable:
        strWhy = ReasonWithErrno("cannot be read", check.nErrno);
        break;
    }
    if (strWhy.isEmpty()) {
        SceneDocument document;
        std::string strError;
        // Textures that are not built in are read from the document's folder.
        const std::string strFolder =
            QFile::encodeName(QFileInfo(strPath).absolutePath()).toStdString();
        if (ReadSceneDocument(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                &document, &strError) &&
            LoadSceneTextures(&document, strFolder, &strError)) {
            *pScene = std::make_shared<const SceneDocument>(std::move(document));
            return TRUE;
        }
        // The reader's words may quote the text; shown like the name.
        strWhy = FileNameForMessage(QString::fromUtf8(strError));
    }
    *pError = QStringLiteral("%1: %2").arg(strShown, strWhy);
    return FALSE;
}

BOOL WriteSceneFile(const QString& strPath, const SceneDocument& document, QString* pError)
{
    const QString strShown = FileNameForMessage(strPath);
    const std::string text = WriteSceneDocument(document);
    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly)) {
        *pError = QStringLiteral("%1: cannot be written (%2)").arg(strShown, file.errorString());
        return FALSE;
    }
    const auto nSize = static_cast<qint64>(text.size());
    if (file.write(text.data(), nSize) != nSize || !file.commit()) {
        *pError = QStringLiteral("%1: cannot be written (%2)").arg(strShown, file.errorString());
        return FALSE;
    }
    return TRUE;
}

BOOL CShaperyDemoDoc::OnNewDocument()
{
    m_strPathName.clear();
    m_pScene.reset();
    return TRUE;
}

BOOL CShaperyDemoDoc::OnOpenDocument(const QString& strPath, QString* pError)
{
    std::shared_ptr<const SceneDocument> pScene;
    if (!ReadSceneFile(strPath, &pScene, pError)) {
        return FALSE;
    }
    m_strPathName = AbsoluteName(strPath);
    m_pScene = std::move(pScene);
    return TRUE;
}

BOOL CShaperyDemoDoc::Reload(QString* pError)
{
    if (m_strPathName.isEmpty()) {
        return FALSE;
    }
    return ReadSceneFile(m_strPathName, &m_pScene, pError);
}
