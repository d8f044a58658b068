// Scene documents: the built-in ones read, every document writes and reads
// back to itself, bad ones are refused with a message that says where and
// why, and the largest document builds and works.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "forcelib/effects/kes_wall_faces.h"
#include "forcelib/kes_mouse.h"
#include "platform/resource_ids.h"
#include "scene/builtin_scene_texts.h"
#include "scene/scene_document.h"
#include "scene/scene_table.h"
#include "scene/shape_scene.h"
#include "shapes/shape.h"
#include "tests/support/recording_dc.h"

namespace {

// Failure is recorded as a non-fatal expectation, with the reader's message and the text, and the
// document is still returned so the test runs on. An ASSERT could not be used here because gtest
// allows ASSERT only in functions that return void.
SceneDocument MustRead(std::string_view text)
{
    SceneDocument document;
    std::string error;
    EXPECT_TRUE(ReadSceneDocument(text, &document, &error)) << error << "\n" << text;
    return document;
}

// A document with one shape, the shape's JSON given.
std::string WithShape(const std::string& shape)
{
    // The shape text goes straight inside the list, so WithShape("") gives an empty list. The
    // whole result is 69 bytes, and the list's '[' is byte 67. The column numbers expected in the
    // refused cases count from this exact prefix, so any change to it moves them.
    return R"({"format": "shapery-scene", "version": 1, "title": "T", "shapes": [)" + shape + "]}";
}

// Turns a case's description into a gtest parameter name by replacing every byte that is not a
// letter or digit with '_'. For example, "257 shapes" becomes "257_shapes". The cast to unsigned
// char keeps bytes of UTF-8 text from reaching isalnum as negative values. Two descriptions that
// differ only in punctuation would give the same name, which gtest rejects.
std::string Name(const std::string& why)
{
    std::string name;
    for (const char c : why) {
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

// The text list and the scene table are matched by index. For each entry, the text must read, have
// a prompt, use a command and a key no other entry uses, match the table's parsed document, and be
// exactly what the writer produces from it.
TEST(BuiltInDocuments, EveryListedOneReadsAndHasItsOwnCommandAndKey)
{
    const auto texts = BuiltInSceneTexts();
    ASSERT_EQ(texts.size(), Scenes().size());
    // A failed set insert (second == false) marks a command or key already taken by an earlier
    // entry.
    std::set<UINT> commands;
    std::set<std::string> keys;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].pszKey);
        SceneDocument document;
        std::string error;
        EXPECT_TRUE(ReadSceneDocument(texts[i].text, &document, &error)) << error;
        EXPECT_FALSE(document.strPrompt.empty());
        EXPECT_TRUE(commands.insert(texts[i].nCommand).second);
        EXPECT_TRUE(keys.insert(texts[i].pszKey).second);
        // That command is kept for the row of a document opened from a file, so no built-in entry
        // may use it.
        EXPECT_NE(texts[i].nCommand, ID_VIEW_OPENED_SCENE);
        // The table keeps the list's order.
        EXPECT_EQ(Scenes()[i].nCommand, texts[i].nCommand);
        EXPECT_STREQ(Scenes()[i].pszKey, texts[i].pszKey);
        // This uses the document's own operator==, which ignores fields a shape's kind does not
        // use (see the Equality test below).
        EXPECT_TRUE(*Scenes()[i].pDocument == document);
        // The files are in the writer's own form, so that saving a built-in
        // scene gives back its file.
        EXPECT_EQ(WriteSceneDocument(document), texts[i].text);
    }
}

// Every scene command must differ from each view and force-level command. The list holds ints, so
// each one is cast to UINT before the comparison.
TEST(BuiltInDocuments, CommandsStayClearOfTheOtherCommands)
{
    for (const SceneRow& row : Scenes()) {
        for (const int other : {ID_VIEW_CLIPPING, ID_VIEW_FORCE_OVERLAY, ID_FORCES_OFF,
                                ID_FORCES_MIN, ID_FORCES_WEAK, ID_FORCES_MEDIUM, ID_FORCES_MAX}) {
            EXPECT_NE(row.nCommand, static_cast<UINT>(other)) << row.pszKey;
        }
    }
}

// The first two checks assume no earlier test in this process left a scene opened. The test clears
// the slot before it ends so later tests get the same start.
TEST(OpenedScene, HasItsOwnRowUntilClosedAndABuiltSceneKeepsItsCopy)
{
    EXPECT_EQ(OpenedScene(), nullptr);
    EXPECT_EQ(FindScene(ID_VIEW_OPENED_SCENE), nullptr);

    // The document is a copy of the edges built-in, so it has that document's shapes and crease.
    // Only the title and the clipping flag are changed, to show that the opened row takes them
    // from this document.
    auto pDocument = std::make_shared<SceneDocument>(*FindScene(ID_VIEW_EDGES)->pDocument);
    pDocument->strTitle = "Mine";
    pDocument->bClipCursor = false;
    SetOpenedScene(pDocument);
    const SceneRow* pRow = FindScene(ID_VIEW_OPENED_SCENE);
    ASSERT_NE(pRow, nullptr);
    EXPECT_EQ(pRow, OpenedScene());
    EXPECT_STREQ(pRow->pszTitle, "Mine");
    // The opened row has an empty key, and the next line shows that key lookup does not find it.
    EXPECT_STREQ(pRow->pszKey, "");
    EXPECT_EQ(pRow->bClipCursor, FALSE);
    EXPECT_EQ(FindSceneByKey(""), nullptr);  // not a built-in
    for (const SceneRow& row : Scenes()) {
        EXPECT_NE(row.nCommand, ID_VIEW_OPENED_SCENE);
    }

    // Building with the opened-scene command takes its shapes from the opened document. The five
    // expected are the copied edges shapes.
    CShapeScene scene;
    scene.Build(ID_VIEW_OPENED_SCENE, nullptr);
    EXPECT_EQ(scene.m_nShapes, 5);
    // Both holders outside the scene, the opened slot and this local pointer, are dropped here.
    // The ClipPoint check below can then pass only if the scene itself still holds the document.
    SetOpenedScene(nullptr);
    EXPECT_EQ(OpenedScene(), nullptr);
    pDocument.reset();
    // The crease still applies: the scene holds the document it was built from.
    POINT p{300, 110};
    scene.ClipPoint(&p);
    EXPECT_EQ(p, (POINT{321, 77}));
    // With nothing opened, building the same command gives an empty scene rather than failing.
    scene.Build(ID_VIEW_OPENED_SCENE, nullptr);
    EXPECT_EQ(scene.m_nShapes, 0);
}

// Documents at the corners of what the format allows.
const char* const kEdgeDocuments[] = {
    // No shapes, no prompt, clipping by default.
    R"({"format": "shapery-scene", "version": 1, "title": "Empty", "shapes": []})",
    // Every default: the shape's line, fill, pen and walls come from its kind.
    R"({"format": "shapery-scene", "version": 1, "title": "Defaults", "clip_cursor": false,
        "shapes": [{"type": "disc", "center": [0, 0], "radius": 1},
                   {"type": "ring", "bounds": [-1, -1, 1, 1]},
                   {"type": "box", "bounds": [-32767, -32767, 32767, 32767]},
                   {"type": "disc", "center": [5, 5], "radius": 4000, "walls": {}},
                   {"type": "ring", "bounds": [0, 0, 9, 9], "walls": {"width": 0}},
                   {"type": "box", "bounds": [0, 0, 9, 9], "walls": {}, "grid": {}}]})",
    // Faces by name, whole numbers written as 2.0, escapes and UTF-8 in the text.
    R"({"format": "shapery-scene", "version": 1.0, "title": "Caf\u00e9 \"quoted\" \\ ✓",
        "prompt": "Feel \"it\" \/ here",
        "shapes": [{"type": "ring", "bounds": [0, 0, 90, 40], "line": "#ABCdef",
                    "walls": {"stiffness": -1, "saturation": 0, "width": 2.0,
                              "faces": ["outer-bottom", "inner-top"]}},
                   {"type": "ring", "bounds": [0, 0, 90, 40], "walls": {"width": 3, "faces": []}},
                   {"type": "disc", "center": [1, 1], "radius": 2, "pen": 50,
                    "damper": {"damping": 0}},
                   {"type": "box", "bounds": [0, 0, 1, 1], "grid": {"x": 4000, "y": 0},
                    "walls": {"stiffness": 10000}}],
        "crease": {"shapes": [3, 0], "points": [[-32767, 32767], [0, 0]]}})",
};

// The input texts need not be in the writer's form (2.0, escapes, "#ABCdef"). What must hold is
// that one write reaches a form that reads back equal and writes again byte for byte.
TEST(RoundTrip, EdgeDocumentsWriteAndReadBackEqualAndStable)
{
    for (const char* text : kEdgeDocuments) {
        SCOPED_TRACE(text);
        const SceneDocument first = MustRead(text);
        const std::string written = WriteSceneDocument(first);
        const SceneDocument second = MustRead(written);
        EXPECT_TRUE(second == first) << written;
        EXPECT_EQ(WriteSceneDocument(second), written);
    }
}

// kEdgeDocuments[1] leaves out every optional value, so each expectation here is a default the
// reader fills in.
TEST(RoundTrip, ReadGivesTheDocumentedDefaults)
{
    const SceneDocument d = MustRead(kEdgeDocuments[1]);
    EXPECT_FALSE(d.bClipCursor);
    EXPECT_EQ(d.strPrompt, "");
    // Shape 3 is the disc of radius 4000 with empty walls.
    const SceneShapeData& disc = d.shapes[3];
    EXPECT_EQ(disc.crLine, RGB(0, 0, 0));
    EXPECT_EQ(disc.crFill, RGB(255, 255, 255));
    EXPECT_EQ(disc.nLineWidth, 1);
    ASSERT_TRUE(disc.walls.has_value());
    EXPECT_EQ(disc.walls->lStiffness, -10000);
    EXPECT_EQ(disc.walls->dwSaturation, 10000u);
    // With radius 4000: 4000 - 2 = 3998.
    EXPECT_EQ(disc.walls->nWidth, 3998);  // the radius less 2: solid to the centre
    EXPECT_EQ(disc.walls->dwFaces, kKesWallFacesSolid);
    // Shape 4 is the ring on bounds [0, 0, 9, 9]. Its centre is taken from the bounds with
    // whole-number halving: (0 + 9) / 2 = 4 on each axis. Its defaults differ from the disc's:
    // positive stiffness and all faces rather than solid.
    const SceneShapeData& ring = d.shapes[4];
    EXPECT_EQ(ring.ptCenter, (POINT{4, 4}));
    EXPECT_EQ(ring.walls->lStiffness, 10000);
    EXPECT_EQ(ring.walls->dwFaces, kKesWallFacesAll);
    EXPECT_TRUE(MustRead(kEdgeDocuments[0]).bClipCursor);
    const SceneDocument named = MustRead(kEdgeDocuments[2]);
    // Named faces are ORed into one bit set.
    EXPECT_EQ(named.shapes[0].walls->dwFaces, kKesWallFaceOuterBottom | kKesWallFaceInnerTop);
    // Hex digits are read without regard to case: "#ABCdef" gives AB, CD, EF.
    EXPECT_EQ(named.shapes[0].crLine, RGB(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(named.strTitle, "Caf\u00e9 \"quoted\" \\ \u2713");
}

// A random valid document; the same seed gives the same document.
SceneDocument RandomDocument(std::mt19937* pRandom)
{
    // Every value is drawn inside the range the reader accepts, so each document must read back. A
    // fixed seed makes the failing case repeat.
    std::mt19937& r = *pRandom;
    // uniform_int_distribution includes both ends. A new one is made for each draw, but all draws
    // use the one engine, so the order of the calls fixes the document.
    auto in = [&r](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(r); };
    auto coin = [&in] { return in(0, 1) == 1; };
    auto colour = [&in] {
        return RGB(static_cast<BYTE>(in(0, 255)), static_cast<BYTE>(in(0, 255)),
                   static_cast<BYTE>(in(0, 255)));
    };
    SceneDocument d;
    d.strTitle = "Scene " + std::to_string(in(0, 1000000));
    d.strPrompt = coin() ? "" : "Show \"it\"";
    d.bClipCursor = coin();
    const int nShapes = in(0, 12);
    for (int i = 0; i < nShapes; ++i) {
        SceneShapeData s;
        // The cast covers each of the three kinds: 0, 1 and 2.
        s.kind = static_cast<SceneShapeKind>(in(0, 2));
        s.crLine = colour();
        s.crFill = colour();
        s.nLineWidth = in(1, 50);
        // x and y stop at 32000, and the extent is at most 767. This keeps right and bottom at
        // most 32767, the largest coordinate the reader takes.
        const int x = in(-32767, 32000);
        const int y = in(-32767, 32000);
        s.ptCenter = POINT{x, y};
        s.nRadius = in(1, 4000);
        s.rcBounds = RECT{x, y, x + in(1, 767), y + in(1, 767)};
        // A ring's centre is set to the midpoint of its bounds, the value reading derives for a
        // ring. Any other centre could not compare equal after the round trip.
        if (s.kind == SceneShapeKind::Ring) {
            s.ptCenter = POINT{(s.rcBounds.left + s.rcBounds.right) / 2,
                               (s.rcBounds.top + s.rcBounds.bottom) / 2};
        }
        if (coin()) {
            // Stiffness, saturation, width and faces follow the reader's limits: -10000 to 10000,
            // 0 to 10000, and 0 to 4000. Faces from 0 to 255 give every set of the eight faces.
            s.walls = SceneWalls{in(-10000, 10000), static_cast<DWORD>(in(0, 10000)), in(0, 4000),
                                 static_cast<DWORD>(in(0, 255))};
        }
        if (coin()) {
            s.damper =
                SceneDamper{static_cast<DWORD>(in(0, 10000)), static_cast<DWORD>(in(0, 10000))};
        }
        if (coin()) {
            s.grid = SceneGrid{in(0, 4000), in(0, 4000)};
        }
        d.shapes.push_back(s);
    }
    // A crease needs two different shapes. With at least two shapes, positions 0 and nShapes - 1
    // always differ.
    if (nShapes >= 2 && coin()) {
        d.crease = SceneCreaseRule{0, nShapes - 1, POINT{in(-32767, 32767), in(-32767, 32767)},
                                   POINT{in(-32767, 32767), in(-32767, 32767)}};
    }
    return d;
}

// Each check is an ASSERT, so the first document that fails stops the loop. Its written text is
// printed rather than up to 300 repeated failures.
TEST(RoundTrip, RandomDocumentsWriteAndReadBackEqualAndStable)
{
    std::mt19937 random(19);
    for (int n = 0; n < 300; ++n) {
        const SceneDocument original = RandomDocument(&random);
        const std::string written = WriteSceneDocument(original);
        SceneDocument back;
        std::string error;
        ASSERT_TRUE(ReadSceneDocument(written, &back, &error)) << error << "\n" << written;
        ASSERT_TRUE(back == original) << written;
        ASSERT_EQ(WriteSceneDocument(back), written);
    }
}

// Each change alters something shape 0 (ring), 1 (ring), 2 (disc), 3 (box with grid and walls) or
// the crease actually uses. Both operator== and the written text must notice it. The changes that
// follow walls->, damper->, grid-> or crease-> rely on those parts being present in
// kEdgeDocuments[2].
TEST(Equality, EveryFieldAShapeUsesCounts)
{
    const SceneDocument base = MustRead(kEdgeDocuments[2]);
    std::vector<std::pair<const char*, void (*)(SceneDocument&)>> changes = {
        {"title", [](SceneDocument& d) { d.strTitle += "x"; }},
        {"prompt", [](SceneDocument& d) { d.strPrompt += "x"; }},
        {"clipping", [](SceneDocument& d) { d.bClipCursor = !d.bClipCursor; }},
        {"a shape less", [](SceneDocument& d) { d.shapes.pop_back(); }},
        {"kind", [](SceneDocument& d) { d.shapes[1].kind = SceneShapeKind::Box; }},
        {"line", [](SceneDocument& d) { d.shapes[0].crLine ^= 1; }},
        {"ring bounds", [](SceneDocument& d) { d.shapes[0].rcBounds.right += 1; }},
        {"ring faces", [](SceneDocument& d) { d.shapes[0].walls->dwFaces ^= 1; }},
        {"wall width", [](SceneDocument& d) { d.shapes[0].walls->nWidth += 1; }},
        {"saturation", [](SceneDocument& d) { d.shapes[0].walls->dwSaturation += 1; }},
        {"no walls", [](SceneDocument& d) { d.shapes[1].walls.reset(); }},
        {"disc radius", [](SceneDocument& d) { d.shapes[2].nRadius += 1; }},
        {"disc centre", [](SceneDocument& d) { d.shapes[2].ptCenter.y += 1; }},
        {"pen", [](SceneDocument& d) { d.shapes[2].nLineWidth -= 1; }},
        {"fill", [](SceneDocument& d) { d.shapes[2].crFill ^= 1; }},
        {"damping", [](SceneDocument& d) { d.shapes[2].damper->dwDamping += 1; }},
        {"damper saturation", [](SceneDocument& d) { d.shapes[2].damper->dwSaturation += 1; }},
        {"grid", [](SceneDocument& d) { d.shapes[3].grid->nSpacingY += 1; }},
        {"box stiffness", [](SceneDocument& d) { d.shapes[3].walls->lStiffness -= 1; }},
        {"crease pair", [](SceneDocument& d) { d.crease->nFirst = 1; }},
        {"crease point", [](SceneDocument& d) { d.crease->ptB.x += 1; }},
        {"no crease", [](SceneDocument& d) { d.crease.reset(); }},
    };
    // The description is streamed into each failure so the change that went unnoticed can be seen.
    for (const auto& [why, change] : changes) {
        SceneDocument changed = base;
        change(changed);
        EXPECT_FALSE(changed == base) << why;
        EXPECT_NE(WriteSceneDocument(changed), WriteSceneDocument(base)) << why;
    }
    // What a kind does not use is neither written nor compared.
    SceneDocument unused = base;
    unused.shapes[0].crFill ^= 1;             // a ring has no fill
    unused.shapes[3].walls->nWidth += 1;      // a box's walls are always 50 wide
    unused.shapes[3].damper = SceneDamper{};  // only a disc damps
    EXPECT_TRUE(unused == base);
}

// why names the case in output and in the test name, text is fed to the reader, and error is the
// exact message expected back.
struct BadCase {
    const char* why;
    std::string text;
    std::string error;
};

// gtest finds this PrintTo by argument-dependent lookup in the same namespace as BadCase. It
// prints only the description instead of the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.why; }

class BadDocument : public ::testing::TestWithParam<BadCase> {};

// The document starts as the first built-in and the message as "old". A refusal must then replace
// the message with the expected one and leave the document exactly as it was. A null error pointer
// must also be taken and still give false.
TEST_P(BadDocument, IsRefusedWithItsMessageAndTheDocumentIsUntouched)
{
    const BadCase& c = GetParam();
    SceneDocument document = MustRead(BuiltInSceneTexts().front().text);
    const SceneDocument before = document;
    std::string error = "old";
    EXPECT_FALSE(ReadSceneDocument(c.text, &document, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(document == before);
    EXPECT_FALSE(ReadSceneDocument(c.text, &document, nullptr));
}

// Makes n copies of one small box, joined by commas. n of 0 gives an empty list. Callers insert
// extra text at size() - 2 to add a shape inside the list before "]", or at size() - 1 to add a
// top-level field after "]".
std::string ManyShapes(std::size_t n)
{
    std::string shapes;
    for (std::size_t i = 0; i < n; ++i) {
        shapes += (i == 0 ? "" : ",") + std::string(R"({"type": "box", "bounds": [0, 0, 9, 9]})");
    }
    return R"({"format": "shapery-scene", "version": 1, "title": "T", "shapes": [)" + shapes + "]}";
}

// Spaces go just before the closing brace, so the JSON stays valid at exactly nBytes long. nBytes
// must be at least 69, the length of WithShape(""), or the unsigned subtraction wraps.
std::string Padded(std::size_t nBytes)
{
    std::string text = WithShape("");
    text.insert(text.size() - 1, nBytes - text.size(), ' ');
    return text;
}

// This has no title or shapes yet. Each case adds its own fields and the closing brace.
const std::string kHead = R"({"format": "shapery-scene", "version": 1, )";

INSTANTIATE_TEST_SUITE_P(
    Refused, BadDocument,
    ::testing::Values(
        // Syntax: the line and column of the byte the parser stopped at.
        BadCase{"empty", "",
                "line 1, column 1: not valid JSON: unexpected end of input; expected '[', '{', or "
                "a literal"},
        BadCase{"cut short", "{\n  \"format\": \"shapery-scene\",",
                "line 2, column 29: not valid JSON: unexpected end of input; expected string "
                "literal"},
        BadCase{"bad word on line 3", "{\n  \"format\": \"shapery-scene\",\n  \"version\": x}",
                "line 3, column 14: not valid JSON: invalid literal"},
        BadCase{"NaN", WithShape(R"({"type": "disc", "center": [1, 2], "radius": NaN})"),
                "line 1, column 113: not valid JSON: invalid literal"},
        BadCase{"number beyond a double",
                WithShape(R"({"type": "disc", "center": [1, 2], "radius": 1e400})"),
                "line 1, column 113: numbers must be finite"},
        BadCase{"trailing text", WithShape("") + "x",
                "line 1, column 70: not valid JSON: invalid literal"},
        BadCase{"ill-formed UTF-8", kHead + "\"title\": \"\xff\"}",
                "line 1, column 53: not valid JSON: invalid string: ill-formed UTF-8 byte"},
        BadCase{"duplicate key", kHead + R"("title": "a", "shapes": [], "title": "b"})",
                "title: appears twice"},
        BadCase{"duplicate key in a shape",
                WithShape(R"({"type": "disc", "center": [1, 2], "radius": 3, "radius": 4})"),
                "shapes[0].radius: appears twice"},
        BadCase{"deep nesting", WithShape(R"({"type": [[[[[[1]]]]]]})"),
                "shapes[0].type[0][0][0][0][0]: nested deeper than 8 levels"},
        // What the document is.
        BadCase{"not an object", "[]",
                "a scene document is a JSON object with \"format\": \"shapery-scene\""},
        BadCase{"no format", R"({"version": 1})",
                "format: must be \"shapery-scene\": this is not a scene document"},
        BadCase{"other format", R"({"format": "shapery-menu", "version": 1})",
                "format: must be \"shapery-scene\": this is not a scene document"},
        BadCase{"newer version", R"({"format": "shapery-scene", "version": 2, "walls": 1})",
                "version: this document was made by a newer Shapery (version 2; this one reads "
                "1)"},
        BadCase{"version 0", R"({"format": "shapery-scene", "version": 0})", "version: must be 1"},
        BadCase{"version 1.5", R"({"format": "shapery-scene", "version": 1.5})",
                "version: must be 1"},
        BadCase{"version as text", R"({"format": "shapery-scene", "version": "1"})",
                "version: must be 1"},
        BadCase{"unknown top field", kHead + R"("title": "T", "shapes": [], "author": "me"})",
                "author: unknown field"},
        BadCase{"no title", kHead + R"("shapes": []})",
                "title: missing; must be one line of text, not empty, of at most 200 bytes"},
        BadCase{"empty title", kHead + R"("title": "", "shapes": []})",
                "title: must be one line of text, not empty, of at most 200 bytes"},
        BadCase{"two-line title", kHead + R"("title": "a\nb", "shapes": []})",
                "title: must be one line of text, not empty, of at most 200 bytes"},
        BadCase{"long title",
                kHead + R"("title": ")" + std::string(201, 't') + R"(", "shapes": []})",
                "title: must be one line of text, not empty, of at most 200 bytes"},
        BadCase{"prompt not text", kHead + R"("title": "T", "prompt": 1, "shapes": []})",
                "prompt: must be one line of text of at most 500 bytes"},
        BadCase{"clipping as a number", kHead + R"("title": "T", "clip_cursor": 1, "shapes": []})",
                "clip_cursor: must be true or false"},
        BadCase{"no shapes", kHead + R"("title": "T"})",
                "shapes: missing; must be a list of at most 256 shapes"},
        // Limits.
        BadCase{"257 shapes", ManyShapes(257), "shapes: must be a list of at most 256 shapes"},
        BadCase{"over 1 MiB", Padded(kSceneMaxBytes + 1),
                "the document is larger than 1 MiB (1048576 bytes)"},
        BadCase{"coordinate 32768",
                WithShape(R"({"type": "disc", "center": [1, 32768], "radius": 3})"),
                "shapes[0].center[1]: must be a whole number from -32767 to 32767"},
        BadCase{"coordinate -32768", WithShape(R"({"type": "box", "bounds": [-32768, 0, 1, 1]})"),
                "shapes[0].bounds[0]: must be a whole number from -32767 to 32767"},
        // Shapes, each value by its path.
        BadCase{"shape not an object", WithShape("1"),
                "shapes[0]: must be an object with a \"type\""},
        BadCase{"no type", WithShape("{}"),
                "shapes[0].type: missing; must be \"disc\", \"ring\" or \"box\""},
        BadCase{"unknown type", WithShape(R"({"type": "star"})"),
                "shapes[0].type: must be \"disc\", \"ring\" or \"box\""},
        BadCase{"radius 0", WithShape(R"({"type": "disc", "center": [1, 2], "radius": 0})"),
                "shapes[0].radius: must be a whole number from 1 to 4000"},
        BadCase{"radius 2.5", WithShape(R"({"type": "disc", "center": [1, 2], "radius": 2.5})"),
                "shapes[0].radius: must be a whole number from 1 to 4000"},
        BadCase{"no radius", WithShape(R"({"type": "disc", "center": [1, 2]})"),
                "shapes[0].radius: missing; must be a whole number from 1 to 4000"},
        BadCase{"no centre", WithShape(R"({"type": "disc", "radius": 2})"),
                "shapes[0].center: missing; must be [x, y]"},
        BadCase{"centre of three", WithShape(R"({"type": "disc", "center": [1, 2, 3]})"),
                "shapes[0].center: must be [x, y], two whole numbers from -32767 to 32767"},
        BadCase{"ring centre", WithShape(R"({"type": "ring", "center": [1, 2]})"),
                "shapes[0].center: unknown field"},
        BadCase{"ring fill",
                WithShape(R"({"type": "ring", "bounds": [0, 0, 5, 5], "fill": "#000000"})"),
                "shapes[0].fill: unknown field"},
        BadCase{"box damper",
                WithShape(R"({"type": "box", "bounds": [0, 0, 5, 5], "damper": {"damping": 1}})"),
                "shapes[0].damper: unknown field"},
        BadCase{"disc grid",
                WithShape(R"({"type": "disc", "center": [0, 0], "radius": 1, "grid": {}})"),
                "shapes[0].grid: unknown field"},
        BadCase{"backward bounds", WithShape(R"({"type": "box", "bounds": [5, 0, 5, 9]})"),
                "shapes[0].bounds: left must be less than right, and top less than bottom"},
        BadCase{"bounds of two", WithShape(R"({"type": "box", "bounds": [5, 0]})"),
                "shapes[0].bounds: must be [left, top, right, bottom], four whole numbers from "
                "-32767 to 32767"},
        BadCase{"colour name",
                WithShape(R"({"type": "box", "bounds": [0, 0, 5, 5], "line": "red"})"),
                "shapes[0].line: must be a colour \"#rrggbb\" (six hex digits)"},
        BadCase{"colour not hex",
                WithShape(R"({"type": "box", "bounds": [0, 0, 5, 5], "fill": "#12345g"})"),
                "shapes[0].fill: must be a colour \"#rrggbb\" (six hex digits)"},
        BadCase{"pen 0", WithShape(R"({"type": "box", "bounds": [0, 0, 5, 5], "pen": 0})"),
                "shapes[0].pen: must be a whole number from 1 to 50"},
        BadCase{
            "stiffness",
            WithShape(
                R"({"type": "disc", "center": [0, 0], "radius": 1, "walls": {"stiffness": 10001}})"),
            "shapes[0].walls.stiffness: must be a whole number from -10000 to 10000"},
        BadCase{"box wall width",
                WithShape(R"({"type": "box", "bounds": [0, 0, 5, 5], "walls": {"width": 50}})"),
                "shapes[0].walls.width: unknown field"},
        BadCase{"ring without a width",
                WithShape(R"({"type": "ring", "bounds": [0, 0, 5, 5], "walls": {}})"),
                "shapes[0].walls.width: missing; must be a whole number from 0 to 4000"},
        BadCase{
            "faces by number",
            WithShape(
                R"({"type": "ring", "bounds": [0, 0, 5, 5], "walls": {"width": 1, "faces": 102}})"),
            "shapes[0].walls.faces: must be \"solid\", \"all\" or a list of faces "
            "(\"inner-top\", \"inner-left\", \"inner-right\", \"inner-bottom\", \"outer-top\", "
            "\"outer-left\", \"outer-right\", \"outer-bottom\")"},
        BadCase{
            "unknown face",
            WithShape(
                R"({"type": "ring", "bounds": [0, 0, 5, 5], "walls": {"width": 1, "faces": ["outer-top", "middle"]}})"),
            "shapes[0].walls.faces[1]: must be one of \"inner-top\", \"inner-left\", "
            "\"inner-right\", \"inner-bottom\", \"outer-top\", \"outer-left\", \"outer-right\", "
            "\"outer-bottom\""},
        BadCase{
            "face twice",
            WithShape(
                R"({"type": "ring", "bounds": [0, 0, 5, 5], "walls": {"width": 1, "faces": ["outer-top", "outer-top"]}})"),
            "shapes[0].walls.faces[1]: names a face already listed"},
        BadCase{
            "damper without damping",
            WithShape(
                R"({"type": "disc", "center": [0, 0], "radius": 1, "damper": {"saturation": 5}})"),
            "shapes[0].damper.damping: missing; must be a whole number from 0 to 10000"},
        BadCase{"grid spacing",
                WithShape(R"({"type": "box", "bounds": [0, 0, 5, 5], "grid": {"x": -1}})"),
                "shapes[0].grid.x: must be a whole number from 0 to 4000"},
        BadCase{"grid field",
                WithShape(R"({"type": "box", "bounds": [0, 0, 5, 5], "grid": {"z": 1}})"),
                "shapes[0].grid.z: unknown field"},
        BadCase{"later shape",
                ManyShapes(2).insert(ManyShapes(2).size() - 2,
                                     R"(,{"type": "disc", "center": [0, 0], "radius": 4001})"),
                "shapes[2].radius: must be a whole number from 1 to 4000"},
        // The crease.
        BadCase{
            "crease on one shape",
            kHead +
                R"("title": "T", "shapes": [{"type": "box", "bounds": [0, 0, 1, 1]}], "crease": {"shapes": [0, 0], "points": [[0, 0], [1, 1]]}})",
            "crease.shapes: must be two different list positions of shapes, and there are "
            "fewer than two"},
        BadCase{
            "crease past the list",
            ManyShapes(2).insert(ManyShapes(2).size() - 1,
                                 R"(, "crease": {"shapes": [0, 2], "points": [[0, 0], [1, 1]]})"),
            "crease.shapes[1]: must be a whole number from 0 to 1"},
        BadCase{
            "crease on a pair of one",
            ManyShapes(2).insert(ManyShapes(2).size() - 1,
                                 R"(, "crease": {"shapes": [1, 1], "points": [[0, 0], [1, 1]]})"),
            "crease.shapes: must be two different list positions of shapes"},
        BadCase{"crease of one point",
                ManyShapes(2).insert(ManyShapes(2).size() - 1,
                                     R"(, "crease": {"shapes": [0, 1], "points": [[0, 0]]})"),
                "crease.points: must be two points [[x, y], [x, y]]"},
        BadCase{"crease point far off",
                ManyShapes(2).insert(
                    ManyShapes(2).size() - 1,
                    R"(, "crease": {"shapes": [0, 1], "points": [[0, 0], [0, -40000]]})"),
                "crease.points[1][1]: must be a whole number from -32767 to 32767"}),
    [](const ::testing::TestParamInfo<BadCase>& paramInfo) { return Name(paramInfo.param.why); });

// The size limit includes its bound: a text of exactly kSceneMaxBytes reads, and one byte more is
// refused above.
TEST(Limits, A1MiBDocumentReads)
{
    const std::string text = Padded(kSceneMaxBytes);
    ASSERT_EQ(text.size(), kSceneMaxBytes);
    MustRead(text);
}

// The largest scene is 256 copies of the box [0, 0, 9, 9]. This build passes the document directly
// rather than through the opened slot.
TEST(Limits, TheLargestSceneBuildsDrawsAndClips)
{
    const SceneDocument document = MustRead(ManyShapes(kSceneMaxShapes));
    ASSERT_EQ(document.shapes.size(), kSceneMaxShapes);
    CShapeScene scene;
    scene.Build(ID_VIEW_OPENED_SCENE, std::make_shared<SceneDocument>(document), nullptr);
    ASSERT_EQ(scene.m_nShapes, static_cast<int>(kSceneMaxShapes));
    CRecordingDC dc;
    scene.Draw(&dc);
    // Drawing must give one recorded call for each shape.
    EXPECT_EQ(dc.Calls().size(), kSceneMaxShapes);
    POINT p{2, 4};
    scene.ClipPoint(&p);
    // The point starts inside the stacked boxes and is moved to x = 0, their left edge, with y
    // kept at 4.
    EXPECT_EQ(p, (POINT{0, 4}));
    CKesMouse mouse;
    // A zero return stops the test here, since the effects below are created on this mouse.
    ASSERT_NE(mouse.Initialize(nullptr, nullptr, 4, TRUE), 0);
    scene.CreateEffects(&mouse);
    scene.StartEffects();
    // None of the boxes names walls in the JSON, yet each shape must get an effect that is running
    // after StartEffects.
    EXPECT_EQ(mouse.Core()->RunningCount(), kSceneMaxShapes);
    for (int i = 0; i < scene.m_nShapes; ++i) {
        ASSERT_NE(scene.m_apShapes[i]->m_pEffect, nullptr) << i;
    }
}

}  // namespace
