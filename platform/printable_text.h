#pragma once
// Outside values (environment variables, file names) echoed in messages pass
// through here, so that control characters and stray bytes cannot move the
// terminal's cursor or change its state, and a huge value cannot flood it.

#include <cstddef>
#include <string>

// Every byte that is not plain printable ASCII becomes \xHH, and so does the
// backslash, so that an escape in the value cannot pass for one of ours;
// more than nMaxShown bytes are cut short with "...". A double quote stays
// as it is: a value shown between quotes goes through QuotedText instead.
std::string PrintableText(const char* pszValue, std::size_t nMaxShown = 64);
std::string PrintableText(const std::string& value, std::size_t nMaxShown = 64);

// The value as PrintableText shows it with its double quotes escaped too
// (\x22), for a message that puts it between double quotes itself.
std::string PrintableTextInQuotes(const std::string& value, std::size_t nMaxShown = 64);
// The same between double quotes: one token, whatever the value holds.
std::string QuotedText(const std::string& value, std::size_t nMaxShown = 64);
