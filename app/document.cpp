#include "app/document.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/qt/file_name.h"

BOOL CShaperyDemoDoc::OnNewDocument()
{
    m_strPathName.clear();
    return TRUE;
}

BOOL CShaperyDemoDoc::OnOpenDocument(const QString& strPath, QString* pError)
{
    // A FIFO or a device would block a plain open (and a read) for as long
    // as nobody writes to it, freezing the window while the forces play on;
    // opening some devices has effects of its own. So anything that is not
    // a regular file is refused before it is opened, and the open itself
    // never blocks and checks again what it got, in case the name changed
    // in between.
    const QByteArray native = FileNameToBytes(strPath);
    // The name came from outside; the terminal or the message box shows it
    // escaped.
    const QString strShown = FileNameForMessage(strPath);
    struct stat seen {};
    if (::stat(native.constData(), &seen) == 0 && !S_ISREG(seen.st_mode)) {
        *pError = S_ISDIR(seen.st_mode)
                      ? QStringLiteral("%1: is a folder, not a document").arg(strShown)
                      : QStringLiteral("%1: is not a regular file").arg(strShown);
        return FALSE;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int nError = errno;
        if (nError == ENOENT) {
            *pError = QStringLiteral("%1: no such file").arg(strShown);
        } else if (nError == ENXIO) {
            *pError = QStringLiteral("%1: is not a regular file").arg(strShown);
        } else {
            *pError = QStringLiteral("%1: cannot be read (%2)")
                          .arg(strShown, QString::fromLocal8Bit(std::strerror(nError)));
        }
        return FALSE;
    }
    struct stat st {};
    const int nStat = ::fstat(fd, &st);
    ::close(fd);
    if (nStat != 0) {
        *pError = QStringLiteral("%1: cannot be read").arg(strShown);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode)) {
        *pError = QStringLiteral("%1: is a folder, not a document").arg(strShown);
        return FALSE;
    }
    if (!S_ISREG(st.st_mode)) {
        *pError = QStringLiteral("%1: is not a regular file").arg(strShown);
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
