/*
 * Converts file names between raw bytes and QString without losing a byte. FileNameFromBytes
 * decodes valid UTF-8 and turns each other byte into kEscapeBase plus that byte. FileNameToBytes
 * reverses that mapping, and FileNameForMessage escapes the restored bytes for display.
 * ValidSequence is the one decoding step the forward scan relies on.
 */
#include "platform/qt/file_name.h"

#include <cstddef>

#include "platform/printable_text.h"

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
// Long enough for any path the system accepts.
constexpr std::size_t kMaxShownBytes = 4096;

// The length of the valid UTF-8 sequence at p (at most n bytes there), and
// its code point in *pCode; 0 when the bytes there are not valid UTF-8.
int ValidSequence(const unsigned char* p, std::size_t n, char32_t* pCode)
{
    const unsigned char c = p[0];
    int len = 0;
    char32_t code = 0;
    char32_t min = 0;
    if (c < 0x80) {
        *pCode = c;
        return 1;
    }
    // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms,
    // and 0xF5 and up would lead past U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        code = c & 0x1Fu;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        code = c & 0x0Fu;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        code = c & 0x07u;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the buffer counts as invalid, so only its lead byte gets
    // escaped and the scan resumes at the next byte.
    if (n < static_cast<std::size_t>(len)) {
        return 0;
    }
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0u) != 0x80u) {
            return 0;
        }
        code = (code << 6) | (p[i] & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past Unicode are not UTF-8.
    if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return 0;
    }
    *pCode = code;
    return len;
}

}  // namespace

QString FileNameFromBytes(const QByteArray& bytes)
{
    QString name;
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto n = static_cast<std::size_t>(bytes.size());
    std::size_t i = 0;
    while (i < n) {
        char32_t code = 0;
        const int len = ValidSequence(p + i, n - i, &code);
        // Only bytes of 0x80 and above reach this point, since ASCII always decodes, so escapes
        // stay within U+DC80..U+DCFF. For 0xC3 followed by '(', the 0xC3 becomes U+DCC3 and '(' is
        // decoded normally.
        if (len == 0) {
            name.append(QChar(static_cast<char16_t>(kEscapeBase + p[i])));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            name.append(QChar(QChar::highSurrogate(code)));
            name.append(QChar(QChar::lowSurrogate(code)));
        } else {
            name.append(QChar(static_cast<char16_t>(code)));
        }
        i += static_cast<std::size_t>(len);
    }
    return name;
}

QByteArray FileNameToBytes(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && name.at(i + 1).isLowSurrogate()) {
            bytes += QString(name.mid(i, 2)).toUtf8();
            ++i;
        } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            bytes += static_cast<char>(u - kEscapeBase);
        } else if (QChar::isSurrogate(u)) {
            bytes += '?';  // no byte stands behind it
        } else {
            bytes += QString(QChar(u)).toUtf8();
        }
    }
    return bytes;
}

QString FileNameForMessage(const QString& name)
{
    // Going back to bytes first makes an escaped byte show as the original byte rather than as a
    // surrogate.
    return QString::fromLatin1(PrintableText(FileNameToBytes(name).toStdString(), kMaxShownBytes));
}
