#pragma once
// Outside values (environment variables, file names) echoed in messages pass
// through here, so that control characters and stray bytes cannot move the
// terminal's cursor or change its state, and a huge value cannot flood it.

#include <cstddef>
#include <string>

// Every byte that is not plain printable ASCII becomes \xHH, and so do the
// backslash and the double quote, so that a quoted value stays one token;
// more than nMaxShown bytes are cut short with "...".
std::string PrintableText(const char* pszValue, std::size_t nMaxShown = 64);
std::string PrintableText(const std::string& value, std::size_t nMaxShown = 64);
