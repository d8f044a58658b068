#pragma once
// Opens a web address with the user's browser, reporting the outcome as the
// classic shell result: a value above 32 means the browser was started, 32
// or less is an error code that OpenErrorText() can name.
//
// The address is handed to the browser as one argument of an argument
// vector; no shell ever sees it or the registered command, and the call
// returns as soon as the browser has been started, never waiting for it.

#include <string>

namespace shapery {

// What OpenAddress returns when a browser was started.
inline constexpr int kOpenSucceeded = 42;

// Returned when the failure carries no cause that a classic code or an errno
// value could name.
inline constexpr int kOpenFailedUnknown = -1;

// Only absolute http and https addresses are opened. Anything else is
// refused before any handler is asked: with 2 (not found) when it is no
// address at all (empty, an option, a path), with 31 (no application
// associated) for any other kind of address.
//
// First asks the desktop to open the address with its default handler for
// the address's scheme; if that fails, starts the application registered for
// web pages (text/html) with it. The result is that of the last attempt
// made (when no web-page application is registered, the first one's),
// except as CombineOpenResults says.
int OpenAddress(const std::string& address);

// The outcome of a failed first attempt followed by the fallback's result:
// the fallback's, unless it failed without a classic cause (a negative
// value) while the first attempt had one, which is then reported instead.
int CombineOpenResults(int first, int fallback);

// Classic code for a failed start with this errno value. Causes the classic
// table has no entry for come back as the negated errno value, so that the
// "Unknown Error" message still names them.
int ClassicCodeForErrno(int err);

// Classic codes for GLib's spawn errors (GSpawnError) and GIO's errors
// (GIOErrorEnum), by their numeric values.
int ClassicCodeForSpawnError(int spawnError);
int ClassicCodeForIoError(int ioError);

}  // namespace shapery
