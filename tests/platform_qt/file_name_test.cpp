// File names through QString and back: every byte survives, valid UTF-8
// reads as the text it is, and messages show the bytes escaped.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/printable_text.h"
#include "platform/qt/file_name.h"

namespace {

struct NameCase {
    const char* name;
    QByteArray bytes;
    bool bUtf8;  // valid UTF-8: must read as Qt reads it
};

void PrintTo(const NameCase& c, std::ostream* pOut) { *pOut << c.name; }

const NameCase kCases[] = {
    {"Ascii", "/tmp/plain.shp", true},
    {"TwoAndFourByteUtf8", "caf\xc3\xa9-\xf0\x9f\x98\x80.shp", true},
    {"LoneHighByte", "bad\xff.txt", false},
    {"CutSequenceAtTheEnd", "cut\xc3", false},
    {"OverlongSlash", "over\xc0\xaflong", false},
    {"EncodedSurrogate", "sur\xed\xa0\x80rogate", false},
    {"PastUnicode", "far\xf4\x90\x80\x80", false},
    {"Latin1", "K\xf6ln \xe9t\xe9", false},
};

class FileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileName, KeepsEveryByte)
{
    const NameCase& c = GetParam();
    const QString name = FileNameFromBytes(c.bytes);
    EXPECT_EQ(FileNameToBytes(name), c.bytes);
    if (c.bUtf8) {
        EXPECT_EQ(name, QString::fromUtf8(c.bytes));
    } else {
        EXPECT_FALSE(name.contains(QChar(0xFFFD)));
    }
}

TEST_P(FileName, MessagesShowPrintableAsciiOnly)
{
    const std::string shown = FileNameForMessage(FileNameFromBytes(GetParam().bytes)).toStdString();
    for (const char ch : shown) {
        EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, FileName, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NameCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(FileNameMessage, ControlCharactersAreEscaped)
{
    EXPECT_EQ(FileNameForMessage(FileNameFromBytes("a\x1b[2J\nb\xff\\")),
              QStringLiteral("a\\x1B[2J\\x0Ab\\xFF\\x5C"));
}

// A quote is shown as a quote, except inside quotes the message puts round
// a value, where it would end the value early.
TEST(FileNameMessage, QuotesStayQuotesUnlessTheValueIsQuoted)
{
    EXPECT_EQ(FileNameForMessage(FileNameFromBytes("say \"hi\"")), QStringLiteral("say \"hi\""));
    EXPECT_EQ(PrintableText("say \"hi\"\x1b"), "say \"hi\"\\x1B");
    EXPECT_EQ(QuotedText("say \"hi\"\x1b\\"), "\"say \\x22hi\\x22\\x1B\\x5C\"");
    EXPECT_EQ(PrintableTextInQuotes("a\"b", 2), "a\\x22...");
}

}  // namespace
