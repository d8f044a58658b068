// Damaged resource data must be refused as a whole, leaving the caller's
// output as it was, whichever parser reads it.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "platform/qt/accel_resources.h"
#include "platform/qt/dialog_resources.h"
#include "platform/qt/menu_resources.h"
#include "platform/qt/string_resources.h"
#include "platform/qt/version_resources.h"
#include "platform/resource_ids.h"
#include "test_support.h"

namespace {

// Runs one parser on the bytes into a fresh output and reports the result
// and whether the output was left untouched.
struct ParseOutcome {
    // What the parser returned.
    bool ok;
    // True when the pre-seeded output still holds exactly the marker its helper put there.
    bool untouched;
};
using Parser = std::function<ParseOutcome(const QByteArray&)>;

// Seeds the table with id 7 mapped to "keep"; the output counts as untouched only if that is still
// its single entry, so any added, removed or changed entry shows.
ParseOutcome ParseStrings(const QByteArray& json)
{
    QHash<UINT, QString> out{{7u, QStringLiteral("keep")}};
    const bool ok = ParseStringTable(json, &out);
    return {ok, out.size() == 1 && out.value(7) == QStringLiteral("keep")};
}

// Pre-sizes the menu to three items; untouched means the item count is still three.
ParseOutcome ParseMenu(const QByteArray& json)
{
    MenuTemplate out;
    out.items.resize(3);
    const bool ok = ParseMenuTemplate(json, &out);
    return {ok, out.items.size() == 3};
}

// Starts with three default accelerator entries; untouched means there are still three.
ParseOutcome ParseAccels(const QByteArray& json)
{
    std::vector<AccelEntry> out(3);
    const bool ok = ParseAccelTable(json, &out);
    return {ok, out.size() == 3};
}

// Marks the dialog with caption "keep"; untouched means the caption survived the call.
ParseOutcome ParseDialog(const QByteArray& json)
{
    DialogTemplate out;
    out.caption = "keep";
    const bool ok = ParseDialogTemplate(json, &out);
    return {ok, out.caption == "keep"};
}

// Marks the version info with fileType 77; untouched means the field still holds 77.
ParseOutcome ParseVersion(const QByteArray& json)
{
    VersionInfo out;
    out.fileType = 77;
    const bool ok = ParseVersionInfo(json, &out);
    return {ok, out.fileType == 77};
}

// One row of the table: label, parser helper, input text, and whether the parser must accept it.
struct Case {
    const char* what;
    Parser parse;
    const char* json;
    bool valid;
};

// gtest calls this overload to print a Case in failure messages, so a failing parameter shows its
// label instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Smallest valid documents, from which the invalid ones differ in one place.
#define MENU(items) R"({"menu": [{"text": "&File", "popup": [)" items "]}]}"
// Wraps one entry in the accelerators array of an otherwise empty table.
#define ACCEL(entry) R"({"accelerators": [)" entry "]}"
// A complete dialog with caption, style, font and frame; only the controls array varies.
#define DIALOG(controls)                                                                           \
    R"({"caption": "C", "style": ["WS_POPUP"], "font": {"face": "F", "pointSize": 8},)"            \
    R"("x": 0, "y": 0, "cx": 10, "cy": 10, "controls": [)" controls "]}"
// A static control with id -1 and an empty style list; the caller appends x, y, cx and cy, or
// leaves one out on purpose.
#define CONTROL(fields) R"({"kind": "static", "id": -1, "text": "t", "style": [], )" fields "}"
// A complete version resource with one string block; only the translations array varies.
#define VERSION(translation)                                                                       \
    R"({"fileVersion": [1,2,0,0], "productVersion": [1,2,0,0], "fileFlagsMask": "0x3F",)"          \
    R"("fileFlags": 0, "fileOS": "0x00040004", "fileType": 1, "fileSubtype": 0,)"                  \
    R"("stringBlocks": {"040904b0": {"FileVersion": "1.2"}}, "translations": [)" translation "]}"

// Cases come in groups per parser: documents that are not JSON objects, then a valid document,
// then variants that change one thing. The macros join adjacent string literals, so
// MENU(R"({"separator": true})") becomes {"menu": [{"text": "&File", "popup": [{"separator":
// true}]}]}. Some inputs that look odd are accepted, such as a menu id given as text and a named
// placeholder, and the depth case shows that one bad item two pop-ups down refuses the whole menu.
const Case kCases[] = {
    // Not JSON at all, or not an object: every parser refuses.
    {"strings: empty", ParseStrings, "", false},
    {"strings: truncated", ParseStrings, R"({"128": "Shapery)", false},
    {"strings: array", ParseStrings, R"(["a"])", false},
    {"menu: garbage", ParseMenu, "\x01\x02\xff", false},
    {"menu: null", ParseMenu, "null", false},
    {"accels: unbalanced", ParseAccels, R"({"accelerators": [)", false},
    {"dialog: empty object", ParseDialog, "{}", false},
    {"dialog: trailing comma", ParseDialog, R"({"caption": "x",})", false},
    {"version: number", ParseVersion, "42", false},

    {"strings: valid", ParseStrings, R"({"128": "a\nb", "0": ""})", true},
    {"strings: number not decimal", ParseStrings, R"({"0x80": "a"})", false},
    {"strings: number too large", ParseStrings, R"({"65536": "a"})", false},
    {"strings: negative number", ParseStrings, R"({"-1": "a"})", false},
    {"strings: text not a string", ParseStrings, R"({"128": 5})", false},

    {"menu: valid", ParseMenu, MENU(R"({"text": "E&xit", "id": 57665}, {"separator": true})"),
     true},
    {"menu: no menu array", ParseMenu, R"({"menu": {}})", false},
    {"menu: command without id", ParseMenu, MENU(R"({"text": "E&xit"})"), false},
    {"menu: command id 0", ParseMenu, MENU(R"({"text": "E&xit", "id": 0})"), false},
    {"menu: command id too large", ParseMenu, MENU(R"({"text": "E&xit", "id": 65536})"), false},
    {"menu: fractional id", ParseMenu, MENU(R"({"text": "E&xit", "id": 1.5})"), false},
    {"menu: id as text", ParseMenu, MENU(R"({"text": "E&xit", "id": "57665"})"), true},
    {"menu: command without text", ParseMenu, MENU(R"({"id": 57665})"), false},
    {"menu: checked not a bool", ParseMenu, MENU(R"({"text": "x", "id": 1, "checked": 1})"), false},
    {"menu: pop-up with an id", ParseMenu, MENU(R"({"text": "x", "id": 1, "popup": []})"), false},
    {"menu: pop-up not a list", ParseMenu, MENU(R"({"text": "x", "popup": {}})"), false},
    {"menu: item not an object", ParseMenu, MENU(R"("Exit")"), false},
    {"menu: placeholder", ParseMenu, MENU(R"({"placeholder": "scenes"})"), true},
    {"menu: placeholder empty", ParseMenu, MENU(R"({"placeholder": ""})"), false},
    {"menu: placeholder not text", ParseMenu, MENU(R"({"placeholder": 1})"), false},
    {"menu: placeholder with an id", ParseMenu, MENU(R"({"placeholder": "x", "id": 1})"), false},
    {"menu: bad item deep down", ParseMenu,
     MENU(R"({"text": "a", "popup": [{"text": "b", "popup": [{"text": "c"}]}]})"), false},

    {"accels: valid", ParseAccels, ACCEL(R"({"key": "VK_F12", "modifiers": ["ALT"], "id": 9})"),
     true},
    {"accels: unknown key", ParseAccels, ACCEL(R"({"key": "VK_NOPE", "modifiers": [], "id": 9})"),
     false},
    {"accels: lower-case letter", ParseAccels, ACCEL(R"({"key": "n", "modifiers": [], "id": 9})"),
     false},
    {"accels: F0", ParseAccels, ACCEL(R"({"key": "VK_F0", "modifiers": [], "id": 9})"), false},
    {"accels: F25", ParseAccels, ACCEL(R"({"key": "VK_F25", "modifiers": [], "id": 9})"), false},
    {"accels: unknown modifier", ParseAccels,
     ACCEL(R"({"key": "N", "modifiers": ["META"], "id": 9})"), false},
    {"accels: modifiers not a list", ParseAccels,
     ACCEL(R"({"key": "N", "modifiers": "CONTROL", "id": 9})"), false},
    {"accels: no id", ParseAccels, ACCEL(R"({"key": "N", "modifiers": []})"), false},
    {"accels: negative id", ParseAccels, ACCEL(R"({"key": "N", "modifiers": [], "id": -9})"),
     false},

    {"dialog: valid", ParseDialog, DIALOG(CONTROL(R"("x": 1, "y": 2, "cx": 3, "cy": 4)")), true},
    {"dialog: unknown style", ParseDialog,
     DIALOG(
         R"({"kind": "static", "id": -1, "text": "t", "style": ["WS_BOGUS"], "x": 1, "y": 2, "cx": 3, "cy": 4})"),
     false},
    {"dialog: unknown kind", ParseDialog,
     DIALOG(
         R"({"kind": "slider", "id": -1, "text": "t", "style": [], "x": 1, "y": 2, "cx": 3, "cy": 4})"),
     false},
    {"dialog: id below IDC_STATIC", ParseDialog,
     DIALOG(
         R"({"kind": "static", "id": -2, "text": "t", "style": [], "x": 1, "y": 2, "cx": 3, "cy": 4})"),
     false},
    {"dialog: negative width", ParseDialog, DIALOG(CONTROL(R"("x": 1, "y": 2, "cx": -3, "cy": 4)")),
     false},
    {"dialog: missing height", ParseDialog, DIALOG(CONTROL(R"("x": 1, "y": 2, "cx": 3)")), false},
    {"dialog: position too large", ParseDialog,
     DIALOG(CONTROL(R"("x": 1e12, "y": 2, "cx": 3, "cy": 4)")), false},
    {"dialog: text not a string", ParseDialog,
     DIALOG(
         R"({"kind": "static", "id": -1, "text": 5, "style": [], "x": 1, "y": 2, "cx": 3, "cy": 4})"),
     false},
    {"dialog: controls missing", ParseDialog,
     R"({"caption": "C", "style": [], "font": {"face": "F", "pointSize": 8}, "x": 0, "y": 0, "cx": 1, "cy": 1})",
     false},
    {"dialog: no font", ParseDialog,
     R"({"caption": "C", "style": [], "x": 0, "y": 0, "cx": 1, "cy": 1, "controls": []})", false},

    {"version: valid", ParseVersion, VERSION(R"({"language": "0x0409", "codePage": 1200})"), true},
    {"version: code page too large", ParseVersion,
     VERSION(R"({"language": "0x0409", "codePage": 65536})"), false},
    {"version: hex not hex", ParseVersion, VERSION(R"({"language": "0xZZ", "codePage": 1200})"),
     false},
    {"version: negative hex", ParseVersion, VERSION(R"({"language": "0x-1", "codePage": 1200})"),
     false},
    {"version: translation not an object", ParseVersion, VERSION("1033"), false},
    {"version: three-part version", ParseVersion,
     R"({"fileVersion": [1,2,0], "productVersion": [1,2,0,0], "fileFlagsMask": 63, "fileFlags": 0,)"
     R"("fileOS": 1, "fileType": 1, "fileSubtype": 0, "stringBlocks": {}, "translations": []})",
     false},
    {"version: value not a string", ParseVersion,
     R"({"fileVersion": [1,2,0,0], "productVersion": [1,2,0,0], "fileFlagsMask": 63, "fileFlags": 0,)"
     R"("fileOS": 1, "fileType": 1, "fileSubtype": 0, "stringBlocks": {"b": {"k": 1}}, "translations": []})",
     false},
};

class MalformedInput : public ::testing::TestWithParam<Case> {};

TEST_P(MalformedInput, IsRefusedAsAWhole)
{
    const Case& c = GetParam();
    // Each helper builds a fresh output on every call, so cases cannot affect one another.
    const ParseOutcome outcome = c.parse(QByteArray(c.json));
    EXPECT_EQ(outcome.ok, c.valid);
    // A valid document is expected to change the output, so untouched is checked only for refused
    // input.
    if (!c.valid) {
        EXPECT_TRUE(outcome.untouched);
    }
}

INSTANTIATE_TEST_SUITE_P(Resources, MalformedInput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             // gtest names may hold only letters, digits and underscores, so every
                             // other character becomes '_'; "strings: empty" becomes
                             // strings__empty. Two labels that map to the same name would make
                             // gtest reject the suite.
                             std::string name;
                             for (const char* p = param.param.what; *p; ++p) {
                                 // The cast to unsigned char keeps std::isalnum defined for bytes
                                 // above 127.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST(MalformedInputNull, ParsersRefuseANullOutput)
{
    // Each parser gets nullptr as its output and must return false.
    EXPECT_FALSE(ParseStringTable("{}", nullptr));
    EXPECT_FALSE(ParseMenuTemplate(R"({"menu": []})", nullptr));
    EXPECT_FALSE(ParseAccelTable(R"({"accelerators": []})", nullptr));
    EXPECT_FALSE(ParseDialogTemplate("{}", nullptr));
    EXPECT_FALSE(ParseVersionInfo("{}", nullptr));
}

}  // namespace
