/*
 * Classifies a native file name without blocking. A stat first refuses anything that is not a
 * regular file, then a non-blocking open and an fstat check what was actually opened, and only a
 * regular file within the limit is read, from that same descriptor; CheckRegularFile passes no
 * buffer, so it only classifies.
 */
#include "app/file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

FileKind KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return FileKind::Folder;
    }
    return S_ISREG(mode) ? FileKind::Regular : FileKind::NotRegular;
}

// Reads the open file to its end. A file that grew past the limit since it
// was looked at is refused all the same.
void ReadAll(int fd, qint64 nMaxBytes, FileCheck* pCheck, QByteArray* pBytes)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t nRead = ::read(fd, buffer, sizeof buffer);
        if (nRead < 0) {
            if (errno == EINTR) {
                continue;
            }
            pCheck->kind = FileKind::Unreadable;
            pCheck->nErrno = errno;
            return;
        }
        if (nRead == 0) {
            break;
        }
        bytes.append(buffer, static_cast<qsizetype>(nRead));
        // A negative limit reads to the end.
        if (nMaxBytes >= 0 && bytes.size() > nMaxBytes) {
            pCheck->kind = FileKind::TooLarge;
            pCheck->nSize = bytes.size();
            return;
        }
    }
    pCheck->nSize = bytes.size();
    *pBytes = std::move(bytes);
}

}  // namespace

FileCheck CheckRegularFile(const QByteArray& native, qint64 nMaxBytes)
{
    return ReadRegularFile(native, nMaxBytes, nullptr);
}

FileCheck ReadRegularFile(const QByteArray& native, qint64 nMaxBytes, QByteArray* pBytes)
{
    FileCheck check;
    struct stat seen {};
    // A failed stat decides nothing here; the open below says why, so a missing name still ends as
    // Missing.
    if (::stat(native.constData(), &seen) == 0 && !S_ISREG(seen.st_mode)) {
        check.kind = KindOf(seen.st_mode);
        return check;
    }
    // O_NONBLOCK keeps a FIFO without a writer from holding the open up.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int nError = errno;
        check.kind = nError == ENOENT  ? FileKind::Missing
                     : nError == ENXIO ? FileKind::NotRegular
                                       : FileKind::Unreadable;
        check.nErrno = check.kind == FileKind::Unreadable ? nError : 0;
        return check;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        check.kind = FileKind::Unreadable;
        return check;
    }
    check.kind = KindOf(st.st_mode);
    check.nSize = st.st_size;
    // A size over the limit skips the read; ReadAll checks again as the file is read.
    if (check.kind == FileKind::Regular && nMaxBytes >= 0 && check.nSize > nMaxBytes) {
        check.kind = FileKind::TooLarge;
    }
    if (check.kind == FileKind::Regular && pBytes != nullptr) {
        ReadAll(fd, nMaxBytes, &check, pBytes);
    }
    ::close(fd);
    return check;
}
