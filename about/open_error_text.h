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

}  // namespace shapery
