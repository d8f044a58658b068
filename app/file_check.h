#pragma once
// What a name from outside stands for, found without ever blocking: a FIFO
// or a device would block a plain open (and a read) for as long as nobody
// writes to it, and opening some devices has effects of its own. Documents
// and the files Qt's own options name are both checked here before anything
// reads them.

#include <QByteArray>
#include <QtGlobal>

enum class FileKind {
    Regular,     // a regular file that can be opened for reading
    Missing,     // no such file
    Folder,      // a folder
    NotRegular,  // a FIFO, a device, a socket
    TooLarge,    // a regular file larger than the limit
    Unreadable,  // it cannot be opened or examined; nErrno says why (0: unknown)
};

struct FileCheck {
    FileKind kind = FileKind::Regular;
    int nErrno = 0;
    qint64 nSize = 0;
};

// Looks at the file the native name (bytes) names. Anything that is not a
// regular file is refused before it is opened, and the open itself never
// blocks and checks again what it got, in case the name changed in between.
// nMaxBytes < 0: no limit.
FileCheck CheckRegularFile(const QByteArray& native, qint64 nMaxBytes = -1);

// Reads the whole regular file the native name names into *pBytes, with the
// same refusals as CheckRegularFile and from the very file it checked: a file
// swapped for a FIFO between the look and the read cannot hold the program
// up. *pBytes is left alone unless the result is Regular.
FileCheck ReadRegularFile(const QByteArray& native, qint64 nMaxBytes, QByteArray* pBytes);
