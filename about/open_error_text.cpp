#include "about/open_error_text.h"

#include <array>
#include <utility>

namespace shapery {

namespace {

// Users of the classic program know these wordings, so they are kept
// verbatim, the odd line breaks and the trailing space of 26 included.
constexpr std::array<std::pair<int, const char*>, 13> kMessages{{
    {0, "The operating system is out\nof memory or resources."},
    {2, "The specified file was not found."},
    {3, "The specified path was not found."},
    {5, "The operating system denied\naccess to the specified file."},
    {8, "There was not enough memory to complete the operation."},
    {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
    {26, "A sharing violation occurred. "},
    {27, "The filename association is\nincomplete or invalid."},
    {28, "The DDE transaction could not\nbe completed because the request timed out."},
    {29, "The DDE transaction failed."},
    {30, "The DDE transaction could not\nbe completed because other DDE transactions\n"
         "were being processed."},
    {31, "There is no application associated\nwith the given filename extension."},
    {32, "The specified dynamic-link library was not found."},
}};

// The code for "nothing is registered for that kind of address".
constexpr int kNoHandler = 31;

}  // namespace

std::string OpenErrorText(int nError)
{
    for (const auto& [code, text] : kMessages) {
        if (code == nError) {
            return text;
        }
    }
    // std::to_string rather than a formatted buffer: no width to get wrong.
    return "Unknown Error (" + std::to_string(nError) + ") occurred.";
}

std::string OpenErrorMessage(int nError)
{
    return "Unable to open hyperlink:\n\n" + OpenErrorText(nError);
}

std::string OpenErrorMessage(int nError, const std::string& strAddress)
{
    const std::string why = nError == kNoHandler
                                ? std::string("No web browser is set up to open it.")
                                : OpenErrorText(nError);
    return "Unable to open hyperlink:\n\n" + strAddress + "\n\n" + why;
}

}  // namespace shapery
