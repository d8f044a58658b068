#pragma once
// File names are bytes; QString is Unicode. Qt's own conversion turns bytes
// that are not UTF-8 into U+FFFD, and the file can then no longer be
// found. These keep every byte: each one that is not part of valid UTF-8
// is carried as a lone surrogate, U+DC80 to U+DCFF, and restored on the way
// back, so a name read from the command line opens the file it names.

#include <QByteArray>
#include <QString>

QString FileNameFromBytes(const QByteArray& bytes);
QByteArray FileNameToBytes(const QString& name);

// The name as a message may show it: bytes that are not printable ASCII
// escaped as \xHH, like every other outside value the program echoes.
QString FileNameForMessage(const QString& name);
