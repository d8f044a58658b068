#pragma once
// Texts of the box shown when a link cannot be opened. Kept free of any
// toolkit so that the table can be checked on its own.

#include <string>

namespace shapery {

// The message for a failed open: one of the classic shell result codes, or
// "Unknown Error (<code>) occurred." for any other value, negative ones included.
std::string OpenErrorText(int nError);

// The whole text of the box: "Unable to open hyperlink:" and a blank line,
// then OpenErrorText(nError).
std::string OpenErrorMessage(int nError);

// The same for a link, naming the address it could not open after the first
// line. Where nothing handles such an address (31), the classic words about
// a file name's extension would mislead: it says that no web browser is set
// up to open it.
std::string OpenErrorMessage(int nError, const std::string& strAddress);

}  // namespace shapery
