/*
 * Checks that each open result code maps to its exact user-facing wording, both alone and under
 * the "Unable to open hyperlink:" heading, and that a link's message puts the address between that
 * heading and the reason. The checks are table-driven, value-parameterized tests that feed each
 * table row to one test body. The PrintTo overloads and the name generator make each failing
 * instance readable. A last test pins the trailing space in the wording for code 26.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "about/open_error_text.h"

namespace {

// One expected mapping; text must match exactly, including its embedded line breaks and any
// trailing space.
struct ErrorTextCase {
    int code;
    const char* text;
};

// Every code the box names, with the exact wording users have seen for years.
constexpr ErrorTextCase kErrorTexts[] = {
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
    // Codes without a message of their own.
    {1, "Unknown Error (1) occurred."},
    {4, "Unknown Error (4) occurred."},
    {25, "Unknown Error (25) occurred."},
    {33, "Unknown Error (33) occurred."},
    {-1, "Unknown Error (-1) occurred."},
    {-13, "Unknown Error (-13) occurred."},
    {-2147483647 - 1, "Unknown Error (-2147483648) occurred."},
    {2147483647, "Unknown Error (2147483647) occurred."},
};

// gtest finds this overload by argument-dependent lookup, so a failing instance prints as "code
// 26" rather than as raw bytes.
void PrintTo(const ErrorTextCase& c, std::ostream* os) { *os << "code " << c.code; }

class OpenErrorTextTest : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(OpenErrorTextTest, NamesTheCodeAfterTheFixedPrefix)
{
    const ErrorTextCase& c = GetParam();
    EXPECT_EQ(shapery::OpenErrorText(c.code), c.text);
    // Without an address, the message is the heading, a blank line, then the code's text. For
    // example, code 2 gives "Unable to open hyperlink:\n\nThe specified file was not found."
    EXPECT_EQ(shapery::OpenErrorMessage(c.code),
              std::string("Unable to open hyperlink:\n\n") + c.text);
}

// One test runs per row, including both int extremes. INT_MIN is written as -2147483647 - 1
// because 2147483648 alone does not fit in an int literal.
INSTANTIATE_TEST_SUITE_P(AllCodes, OpenErrorTextTest, ::testing::ValuesIn(kErrorTexts));

// A link's box names the address; where nothing handles it, it says that no
// web browser is set up rather than talk of a file name's extension.
struct LinkMessageCase {
    // Also becomes the test's name suffix, so it may hold only letters, digits and underscores.
    const char* name;
    int code;
    const char* address;
    const char* text;
};

// Code 31 with an address swaps in the browser wording, while other codes keep their own text
// after the address. For example, code 4 ends with "Unknown Error (4) occurred."
constexpr LinkMessageCase kLinkMessages[] = {
    {"NoHandler", 31, "http://www.kestrovan.example/",
     "Unable to open hyperlink:\n\nhttp://www.kestrovan.example/\n\nNo web browser is set up "
     "to open it."},
    {"MissingLauncher", 2, "https://www.kestrovan.example/help",
     "Unable to open hyperlink:\n\nhttps://www.kestrovan.example/help\n\nThe specified file was "
     "not found."},
    {"UnknownCode", 4, "www.kestrovan.example",
     "Unable to open hyperlink:\n\nwww.kestrovan.example\n\nUnknown Error (4) occurred."},
};

void PrintTo(const LinkMessageCase& c, std::ostream* os) { *os << c.name; }

class OpenErrorLinkMessageTest : public ::testing::TestWithParam<LinkMessageCase> {};

TEST_P(OpenErrorLinkMessageTest, NamesTheAddressAndWhy)
{
    const LinkMessageCase& c = GetParam();
    EXPECT_EQ(shapery::OpenErrorMessage(c.code, c.address), c.text);
}

INSTANTIATE_TEST_SUITE_P(Links, OpenErrorLinkMessageTest, ::testing::ValuesIn(kLinkMessages),
                         [](const ::testing::TestParamInfo<LinkMessageCase>& param) {
                             // Instances are named after the row, for example
                             // Links/OpenErrorLinkMessageTest.NamesTheAddressAndWhy/NoHandler.
                             return std::string(param.param.name);
                         });

TEST(OpenErrorText, SharingViolationKeepsItsTrailingSpace)
{
    const std::string text = shapery::OpenErrorText(26);
    // This stops the test before back(), which is undefined on an empty string.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), ' ');
}

}  // namespace
