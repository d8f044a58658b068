#pragma once
// Outside values (environment variables, file names) echoed in messages pass
// through here, so that control characters and stray bytes cannot move the
// terminal's cursor or change its state, and a huge value cannot flood it.

#include <cstddef>
#include <string>

// Every byte that is not plain printable ASCII (and the backslash itself)
// becomes \xHH; more than nMaxShown bytes are cut short with "...".
std::string PrintableText(const char* pszValue, std::size_t nMaxShown = 64);
std::string PrintableText(const std::string& value, std::size_t nMaxShown = 64);
