#include "app/file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

FileKind KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return FileKind::Folder;
    }
    return S_ISREG(mode) ? FileKind::Regular : FileKind::NotRegular;
}

}  // namespace

FileCheck CheckRegularFile(const QByteArray& native, qint64 nMaxBytes)
{
    FileCheck check;
    struct stat seen {};
    if (::stat(native.constData(), &seen) == 0 && !S_ISREG(seen.st_mode)) {
        check.kind = KindOf(seen.st_mode);
        return check;
    }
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
    const int nStat = ::fstat(fd, &st);
    ::close(fd);
    if (nStat != 0) {
        check.kind = FileKind::Unreadable;
        return check;
    }
    check.kind = KindOf(st.st_mode);
    check.nSize = st.st_size;
    if (check.kind == FileKind::Regular && nMaxBytes >= 0 && check.nSize > nMaxBytes) {
        check.kind = FileKind::TooLarge;
    }
    return check;
}
