/*
 * Every public function below funnels into one escaper, Escaped; they differ only in whether a
 * double quote is escaped and whether the result is wrapped in quotes. A null C string is shown as
 * an empty value.
 */
#include "platform/printable_text.h"

#include <cstdio>

namespace {

std::string Escaped(const std::string& value, std::size_t nMaxShown, bool bEscapeQuotes)
{
    std::string out;
    std::size_t shown = 0;
    for (const char ch : value) {
        // The limit is checked before the next byte is taken, so "..." appears only when bytes
        // remain. A value of exactly nMaxShown bytes is shown whole, and nMaxShown 0 turns any
        // non-empty value into just "...".
        if (shown == nMaxShown) {
            out += "...";
            break;
        }
        ++shown;
        const auto c = static_cast<unsigned char>(ch);
        // Bytes 0x20 to 0x7E pass through. A tab (0x09), a byte such as 0xC3 of a UTF-8 sequence,
        // and the backslash (0x5C) come out as \x09, \xC3 and \x5C.
        if (c >= 0x20 && c < 0x7F && c != '\\' && (c != '"' || !bEscapeQuotes)) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace

std::string PrintableText(const std::string& value, std::size_t nMaxShown)
{
    return Escaped(value, nMaxShown, false);
}

std::string PrintableText(const char* pszValue, std::size_t nMaxShown)
{
    return PrintableText(std::string(pszValue != nullptr ? pszValue : ""), nMaxShown);
}

std::string PrintableTextInQuotes(const std::string& value, std::size_t nMaxShown)
{
    return Escaped(value, nMaxShown, true);
}

std::string QuotedText(const std::string& value, std::size_t nMaxShown)
{
    return "\"" + Escaped(value, nMaxShown, true) + "\"";
}
