// Materials in scene documents: every material reads, writes and reads back
// to itself, bad ones are refused with a message that says where and why,
// texture images are found only where a document may name them, and the
// shapes make each material's effect at the current strength.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/effects/kes_enclosure.h"
#include "forcelib/effects/kes_materials.h"
#include "forcelib/kes_mouse.h"
#include "platform/resource_ids.h"
#include "scene/builtin_scene_texts.h"
#include "scene/scene_document.h"
#include "scene/scene_table.h"
#include "scene/scene_textures.h"
#include "scene/shape_scene.h"
#include "shapes/shape.h"
#include "tests/support/percent_guard.h"
#include "tests/support/recording_dc.h"

namespace {

// Reads the text into a fresh document and returns it whether or not the read worked. EXPECT
// rather than ASSERT means a failure is recorded, with the error and the whole text, and the
// caller carries on.
SceneDocument MustRead(std::string_view text)
{
    SceneDocument document;
    std::string error;
    EXPECT_TRUE(ReadSceneDocument(text, &document, &error)) << error << "\n" << text;
    return document;
}

// Wraps one shape's JSON object in the least document the reader takes: format, version 1 and
// title "T". The argument must be a complete object, so callers close the kBox, kDisc or kRing
// prefixes with their own '}'.
std::string WithShape(const std::string& shape)
{
    return R"({"format": "shapery-scene", "version": 1, "title": "T", "shapes": [)" + shape + "]}";
}

// Builds a gtest parameter name from a case's description, because gtest names may hold only
// letters, digits and '_'. For example "box spring" becomes "box_spring" and "texel 0" becomes
// "texel_0". The descriptions in Refusals must stay distinct after this mapping, since gtest
// refuses duplicate names.
std::string Name(const std::string& why)
{
    std::string name;
    for (const char c : why) {
        // The cast to unsigned char keeps isalnum defined for bytes above 127, where a plain char
        // may be negative.
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

// Every material with its fields at the ends of their ranges.
const char* const kMaterialDocument = R"({"format": "shapery-scene", "version": 1, "title": "M",
  "shapes": [
    {"type": "disc", "center": [100, 100], "radius": 50, "caption": "Rim \"quoted\" ✓",
     "walls": {"static_friction": 2000, "dynamic_friction": 0}},
    {"type": "box", "bounds": [0, 0, 50, 50], "clip": false,
     "friction": {"static": 10000}},
    {"type": "disc", "center": [1, 1], "radius": 1,
     "vibration": {"waveform": "sawtooth", "frequency": 1000, "magnitude": 0, "direction": 359}},
    {"type": "box", "bounds": [0, 0, 9, 9],
     "vibration": {"frequency": 1, "magnitude": 10000, "direction": "across"}},
    {"type": "box", "bounds": [0, 0, 9, 9], "walls": {"stiffness": -5, "static_friction": 3},
     "texture": {"image": "coarse.png", "pixels_per_texel": 64, "magnitude": 1, "gain": "pressed"}},
    {"type": "disc", "center": [5, 5], "radius": 5,
     "texture": {"image": "fine.png", "magnitude": 10000, "saturation": 0}},
    {"type": "ring", "bounds": [0, 0, 90, 40], "walls": {"width": 4},
     "magnet": {"target": "outline", "stiffness": 10000, "pull_off": 0}},
    {"type": "box", "bounds": [0, 0, 9, 9], "grid": {"x": 3},
     "magnet": {"stiffness": 0, "pull_off": 10000, "damping": 10000}},
    {"type": "disc", "center": [5, 5], "radius": 5, "damper": {"damping": 5},
     "spring": {"stiffness": 10000}, "caption": ""}
  ]})";

// Checks the read-write-read round trip and that the written text is a fixed point. After one
// pass, writing the reread document gives byte-for-byte the same text, so the writer's output
// depends only on the values it is given.
TEST(MaterialDocument, EveryMaterialWritesAndReadsBackEqualAndStable)
{
    const SceneDocument first = MustRead(kMaterialDocument);
    const std::string written = WriteSceneDocument(first);
    const SceneDocument second = MustRead(written);
    // This uses operator== on the whole document, so every field read from kMaterialDocument must
    // survive being written.
    EXPECT_TRUE(second == first) << written;
    EXPECT_EQ(WriteSceneDocument(second), written);
}

// Pins down both explicit values and the defaults the reader fills in for fields kMaterialDocument
// leaves out.
TEST(MaterialDocument, ReadGivesTheDocumentedValuesAndDefaults)
{
    const SceneDocument d = MustRead(kMaterialDocument);
    ASSERT_EQ(d.shapes.size(), 9u);
    EXPECT_EQ(d.shapes[0].strCaption, "Rim \"quoted\" ✓");
    // Shape 0 names no "clip", so this is the default for a shape that has walls.
    EXPECT_TRUE(d.shapes[0].bClips);
    EXPECT_EQ(d.shapes[0].walls->dwStaticFriction, 2000u);
    EXPECT_EQ(d.shapes[0].walls->dwDynamicFriction, 0u);
    // Walls given only a static coefficient slide as hard as they stick.
    EXPECT_EQ(d.shapes[4].walls->dwDynamicFriction, 3u);
    EXPECT_FALSE(d.shapes[1].bClips);
    // Shape 1 gives only "static": 10000, so the dynamic force defaults to the static one, the
    // same rule as for walls.
    EXPECT_EQ(d.shapes[1].friction->dwDynamic, 10000u);
    EXPECT_EQ(d.shapes[2].vibration->waveform, SceneWaveform::Sawtooth);
    // Shape 3 names no waveform and gets Sine; shape 2 asks for "sawtooth" explicitly.
    EXPECT_EQ(d.shapes[3].vibration->waveform, SceneWaveform::Sine);
    // The word "across" is stored as the sentinel kSceneAcrossMotion, not as an angle from 0 to
    // 359.
    EXPECT_EQ(d.shapes[3].vibration->lDirection, kSceneAcrossMotion);
    // The gain "pressed" sets bPressed. Shape 5 names no gain, so it reads as not pressed.
    EXPECT_TRUE(d.shapes[4].texture->bPressed);
    EXPECT_FALSE(d.shapes[5].texture->bPressed);
    // Shape 5 gives no pixels_per_texel, so it defaults to 1; shape 4 shows the upper end, 64.
    EXPECT_EQ(d.shapes[5].texture->nPixelsPerTexel, 1);
    // Built-in images are decoded as the document is read.
    ASSERT_NE(d.shapes[5].texture->pMap, nullptr);
    // Compares pointers, so the document shares the built-in decoded map rather than holding a
    // copy of its own.
    EXPECT_EQ(d.shapes[5].texture->pMap, FindBuiltInTexture("fine.png"));
    // The magnet target "outline" sets bOutline. Shape 7 names no target and gets false.
    EXPECT_TRUE(d.shapes[6].magnet->bOutline);
    EXPECT_FALSE(d.shapes[7].magnet->bOutline);
    // The spring gives only a stiffness, so its saturation defaults to 10000.
    EXPECT_EQ(d.shapes[8].spring->dwSaturation, 10000u);
}

// Proves that both operator== and the writer cover each listed field. Each change alters one field
// of one shape, and both the comparison and the written text must notice it.
TEST(MaterialDocument, EveryMaterialFieldCounts)
{
    const SceneDocument base = MustRead(kMaterialDocument);
    // These documents are never read back, so a change may break a read rule. For example,
    // "friction static" leaves static at 9999 below dynamic at 10000, and that only has to be
    // written differently, not written validly.
    std::vector<std::pair<const char*, void (*)(SceneDocument&)>> changes = {
        {"caption", [](SceneDocument& d) { d.shapes[0].strCaption += "x"; }},
        {"clip", [](SceneDocument& d) { d.shapes[0].bClips = FALSE; }},
        {"wall static", [](SceneDocument& d) { d.shapes[0].walls->dwStaticFriction -= 1; }},
        {"wall dynamic", [](SceneDocument& d) { d.shapes[4].walls->dwDynamicFriction -= 1; }},
        {"friction static", [](SceneDocument& d) { d.shapes[1].friction->dwStatic -= 1; }},
        {"friction dynamic", [](SceneDocument& d) { d.shapes[1].friction->dwDynamic -= 1; }},
        {"no friction", [](SceneDocument& d) { d.shapes[1].friction.reset(); }},
        {"waveform",
         [](SceneDocument& d) { d.shapes[2].vibration->waveform = SceneWaveform::Square; }},
        {"frequency", [](SceneDocument& d) { d.shapes[2].vibration->dwFrequencyHz -= 1; }},
        {"vibration magnitude", [](SceneDocument& d) { d.shapes[2].vibration->dwMagnitude += 1; }},
        {"direction", [](SceneDocument& d) { d.shapes[3].vibration->lDirection = 0; }},
        {"image", [](SceneDocument& d) { d.shapes[4].texture->strImage = "fine.png"; }},
        {"texel", [](SceneDocument& d) { d.shapes[4].texture->nPixelsPerTexel -= 1; }},
        {"texture magnitude", [](SceneDocument& d) { d.shapes[4].texture->dwMagnitude += 1; }},
        {"texture saturation", [](SceneDocument& d) { d.shapes[4].texture->dwSaturation -= 1; }},
        {"gain", [](SceneDocument& d) { d.shapes[4].texture->bPressed = false; }},
        {"magnet target", [](SceneDocument& d) { d.shapes[6].magnet->bOutline = false; }},
        {"magnet stiffness", [](SceneDocument& d) { d.shapes[6].magnet->lStiffness -= 1; }},
        {"pull-off", [](SceneDocument& d) { d.shapes[6].magnet->dwPullOff += 1; }},
        {"magnet damping", [](SceneDocument& d) { d.shapes[7].magnet->dwDamping -= 1; }},
        {"spring stiffness", [](SceneDocument& d) { d.shapes[8].spring->lStiffness -= 1; }},
        {"spring saturation", [](SceneDocument& d) { d.shapes[8].spring->dwSaturation -= 1; }},
        {"no spring", [](SceneDocument& d) { d.shapes[8].spring.reset(); }},
    };
    for (const auto& [why, change] : changes) {
        // Each change starts from a fresh copy of base, so exactly one field differs and an
        // earlier change cannot hide a later one.
        SceneDocument changed = base;
        change(changed);
        EXPECT_FALSE(changed == base) << why;
        EXPECT_NE(WriteSceneDocument(changed), WriteSceneDocument(base)) << why;
    }
}

// One refused document: its description, which also becomes the test name, the full input text,
// and the exact error message expected.
struct BadCase {
    const char* why;
    std::string text;
    std::string error;
};

// Makes gtest print only the description when a case fails, instead of dumping the struct's bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.why; }

class BadMaterial : public ::testing::TestWithParam<BadCase> {};

// Checks that a refused read reports exactly the expected message and writes nothing into the
// output.
TEST_P(BadMaterial, IsRefusedWithItsMessage)
{
    const BadCase& c = GetParam();
    // The output starts out holding a full valid document, so any partial write from the failed
    // read would show in the comparison below.
    SceneDocument document = MustRead(kMaterialDocument);
    const SceneDocument before = document;
    std::string error;
    EXPECT_FALSE(ReadSceneDocument(c.text, &document, &error));
    // The message must match in full: the JSON path to the offending field (for example
    // shapes[0].walls.static_friction), a colon, then the rule that was broken.
    EXPECT_EQ(error, c.error);
    // A failed read must leave the earlier contents of document untouched, not cleared and not
    // half filled.
    EXPECT_TRUE(document == before);
}

// Each prefix ends with ", " and leaves its object open, so a case appends its material fields and
// the closing brace.
const std::string kDisc = R"({"type": "disc", "center": [0, 0], "radius": 9, )";
const std::string kBox = R"({"type": "box", "bounds": [0, 0, 9, 9], )";
const std::string kRing = R"({"type": "ring", "bounds": [0, 0, 9, 9], "walls": {"width": 1}, )";
// The shared wording of every image-name refusal. When the field is absent it follows "missing; ".
const std::string kImageWhat =
    "must be the name of a PNG file, without a folder (letters, digits, '-', '_' and '.', "
    "ending in \".png\", at most 64 bytes)";

// The cases cover one rule each. Two inside materials on one shape, a material a shape kind does
// not take (which reads as "unknown field"), out-of-range numbers, words that are not on the
// allowed list, and image names with a folder, an absolute path, only an extension or the wrong
// extension.
INSTANTIATE_TEST_SUITE_P(
    Refusals, BadMaterial,
    ::testing::Values(
        BadCase{
            "two materials inside",
            WithShape(
                kBox +
                R"("friction": {"static": 1}, "texture": {"image": "fine.png", "magnitude": 1}})"),
            "shapes[0].texture: cannot play inside the shape with \"friction\": a shape "
            "carries one of damper, grid, friction, vibration and texture"},
        BadCase{
            "grid and vibration",
            WithShape(kBox + R"("grid": {"x": 3}, "vibration": {"frequency": 1, "magnitude": 1}})"),
            "shapes[0].vibration: cannot play inside the shape with \"grid\": a shape carries "
            "one of damper, grid, friction, vibration and texture"},
        BadCase{"ring friction", WithShape(kRing + R"("friction": {"static": 1}})"),
                "shapes[0].friction: unknown field"},
        BadCase{"box spring", WithShape(kBox + R"("spring": {"stiffness": 1}})"),
                "shapes[0].spring: unknown field"},
        BadCase{"caption on two lines", WithShape(kBox + R"("caption": "a\nb"})"),
                "shapes[0].caption: must be one line of text of at most 100 bytes"},
        BadCase{"clip as a number", WithShape(kBox + R"("clip": 0})"),
                "shapes[0].clip: must be true or false"},
        BadCase{"wall friction too high",
                WithShape(kDisc + R"("walls": {"static_friction": 2001}})"),
                "shapes[0].walls.static_friction: must be a whole number from 0 to 2000"},
        BadCase{"wall sliding harder than sticking",
                WithShape(kBox + R"("walls": {"static_friction": 100, "dynamic_friction": 101}})"),
                "shapes[0].walls.dynamic_friction: must be at most static_friction (100)"},
        BadCase{"friction without its static force", WithShape(kBox + R"("friction": {}})"),
                "shapes[0].friction.static: missing; must be a whole number from 0 to 10000"},
        BadCase{"friction sliding harder than sticking",
                WithShape(kBox + R"("friction": {"static": 5, "dynamic": 6}})"),
                "shapes[0].friction.dynamic: must be at most static (5)"},
        BadCase{"unknown waveform",
                WithShape(kBox +
                          R"("vibration": {"waveform": "noise", "frequency": 1, "magnitude": 1}})"),
                "shapes[0].vibration.waveform: must be \"sine\", \"square\" or \"sawtooth\""},
        BadCase{"frequency 0",
                WithShape(kBox + R"("vibration": {"frequency": 0, "magnitude": 1}})"),
                "shapes[0].vibration.frequency: must be a whole number from 1 to 1000"},
        BadCase{
            "direction 360",
            WithShape(kBox + R"("vibration": {"frequency": 1, "magnitude": 1, "direction": 360}})"),
            "shapes[0].vibration.direction: must be a whole number from 0 to 359"},
        BadCase{
            "direction as a word",
            WithShape(kBox +
                      R"("vibration": {"frequency": 1, "magnitude": 1, "direction": "up"}})"),
            "shapes[0].vibration.direction: must be \"across\" or a whole number from 0 to 359"},
        BadCase{"image with a folder",
                WithShape(kBox + R"("texture": {"image": "../secret.png", "magnitude": 1}})"),
                "shapes[0].texture.image: " + kImageWhat},
        BadCase{"image by absolute path",
                WithShape(kBox + R"("texture": {"image": "/tmp/a.png", "magnitude": 1}})"),
                "shapes[0].texture.image: " + kImageWhat},
        BadCase{"image hidden",
                WithShape(kBox + R"("texture": {"image": ".png", "magnitude": 1}})"),
                "shapes[0].texture.image: " + kImageWhat},
        BadCase{"image not a PNG name",
                WithShape(kBox + R"("texture": {"image": "fine.jpg", "magnitude": 1}})"),
                "shapes[0].texture.image: " + kImageWhat},
        BadCase{"texture without an image", WithShape(kBox + R"("texture": {"magnitude": 1}})"),
                "shapes[0].texture.image: missing; " + kImageWhat},
        BadCase{"unknown gain",
                WithShape(kBox +
                          R"("texture": {"image": "fine.png", "magnitude": 1, "gain": "soft"}})"),
                "shapes[0].texture.gain: must be \"fixed\" or \"pressed\""},
        BadCase{"texel 0",
                WithShape(
                    kBox +
                    R"("texture": {"image": "fine.png", "magnitude": 1, "pixels_per_texel": 0}})"),
                "shapes[0].texture.pixels_per_texel: must be a whole number from 1 to 64"},
        BadCase{"unknown magnet target",
                WithShape(kRing + R"("magnet": {"target": "rim", "stiffness": 1, "pull_off": 1}})"),
                "shapes[0].magnet.target: must be \"center\" or \"outline\""},
        BadCase{"magnet without pull-off", WithShape(kDisc + R"("magnet": {"stiffness": 1}})"),
                "shapes[0].magnet.pull_off: missing; must be a whole number from 0 to 10000"},
        BadCase{"negative spring", WithShape(kDisc + R"("spring": {"stiffness": -1}})"),
                "shapes[0].spring.stiffness: must be a whole number from 0 to 10000"}),
    [](const ::testing::TestParamInfo<BadCase>& paramInfo) { return Name(paramInfo.param.why); });

// A folder of its own for the files one test makes, removed after it.
class TextureFolder : public ::testing::Test {
protected:
    // Gives each test a new, empty folder, so files written here never meet those of another test
    // or run.
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/shapery-textures-XXXXXX";
        // A failed ASSERT in SetUp ends this test before its body runs.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    // remove_all also deletes the FIFO and the subfolder that one test creates, not only the
    // regular files.
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Writes the bytes unchanged in binary mode. The temporary stream is closed at the end of the
    // statement, so the file is complete before the next line reads it.
    void Write(const std::string& name, std::string_view bytes) const
    {
        std::ofstream(m_dir + "/" + name, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // The folder path, with no trailing slash; callers join names to it with "/".
    std::string m_dir;
};

// A document with one box whose texture names the given image at magnitude 100. It is read without
// a folder, so only a built-in name gets a map at this point.
SceneDocument WithTexture(const std::string& image)
{
    return MustRead(
        WithShape(kBox + R"("texture": {"image": ")" + image + R"(", "magnitude": 100}})"));
}

// Checks the search order: a built-in name wins over a file of the same name in the folder, and
// any other name is looked up in the folder.
TEST_F(TextureFolder, AnImageBesideTheDocumentIsDecodedAndABuiltInNameWins)
{
    // The built-in coarse image under another name, and a file that is
    // named like a built-in one but is not an image at all.
    Write("bumps.png", BuiltInTextures()[0].bytes);
    // The folder's fine.png is not an image at all, so the successful load of "fine.png" further
    // down shows the built-in image was used instead of this file.
    Write("fine.png", "not an image");
    SceneDocument document = WithTexture("bumps.png");
    // bumps.png is not a built-in name, so reading the document alone leaves it without a map
    // until LoadSceneTextures runs.
    EXPECT_EQ(document.shapes[0].texture->pMap, nullptr);
    std::string error;
    ASSERT_TRUE(LoadSceneTextures(&document, m_dir, &error)) << error;
    const KesHeightMapPtr& pMap = document.shapes[0].texture->pMap;
    ASSERT_NE(pMap, nullptr);
    const KesHeightMapPtr pBuiltIn = FindBuiltInTexture(BuiltInTextures()[0].pszName);
    // The file holds the same bytes as the first built-in image, so it must decode to equal
    // heights. Only the contents are compared, because the two maps are separate objects.
    EXPECT_EQ(pMap->heights, pBuiltIn->heights);

    SceneDocument builtIn = WithTexture("fine.png");
    ASSERT_TRUE(LoadSceneTextures(&builtIn, m_dir, &error)) << error;
    // The pointer equality shows that the built-in map itself was taken, even though a folder was
    // given.
    EXPECT_EQ(builtIn.shapes[0].texture->pMap, FindBuiltInTexture("fine.png"));
}

// Each way an image can fail to load must be refused with its own message, and must leave the
// shape's map null.
TEST_F(TextureFolder, AnImageThatCannotBeHadIsRefusedAndTheDocumentIsUntouched)
{
    Write("text.png", "not an image");
    // A FIFO and a folder that carry .png names; their expected messages below call them "not a
    // regular file".
    ASSERT_EQ(::mkfifo((m_dir + "/pipe.png").c_str(), 0600), 0);
    std::filesystem::create_directory(m_dir + "/dir.png");
    // An empty folder means there is no folder to search, so the message lists the built-in names
    // instead. Only text.png's message lacks the built-in note, because that file exists and is
    // simply not a PNG.
    const struct {
        const char* image;
        std::string folder;
        std::string error;
    } cases[] = {
        {"missing.png", "",
         "shapes[0].texture.image: no built-in texture is named \"missing.png\" (there are "
         "\"coarse.png\", \"fine.png\")"},
        {"missing.png", m_dir,
         "shapes[0].texture.image: cannot open " + m_dir +
             "/missing.png (No such file or directory), and no built-in texture is named "
             "\"missing.png\""},
        {"text.png", m_dir, "shapes[0].texture.image: " + m_dir + "/text.png: not a PNG image"},
        {"pipe.png", m_dir,
         "shapes[0].texture.image: " + m_dir +
             "/pipe.png is not a regular file, and no built-in texture is named \"pipe.png\""},
        {"dir.png", m_dir,
         "shapes[0].texture.image: " + m_dir +
             "/dir.png is not a regular file, and no built-in texture is named \"dir.png\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        SceneDocument document = WithTexture(c.image);
        std::string error;
        EXPECT_FALSE(LoadSceneTextures(&document, c.folder, &error));
        // Only the start of the message is compared, so anything the loader appends after the
        // expected text does not fail the test.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
        // The document is refused as a whole; no map is set, even for a shape that came before the
        // failure.
        EXPECT_EQ(document.shapes[0].texture->pMap, nullptr);
    }
}

// Checks that every built-in image decodes, and that the decoder refuses empty, cut-short or
// oversized input.
TEST(TextureImages, DecodeToHeightsAndRefuseWhatIsNoImage)
{
    for (const BuiltInTexture& texture : BuiltInTextures()) {
        SCOPED_TRACE(texture.pszName);
        const KesHeightMapPtr pMap = FindBuiltInTexture(texture.pszName);
        ASSERT_NE(pMap, nullptr);
        // The decoder yields one height per pixel, so a 64 by 64 image gives 4096 heights.
        ASSERT_EQ(pMap->heights.size(), static_cast<std::size_t>(pMap->nWidth * pMap->nHeight));
        // lo and hi start at the opposite ends of the 0 to 1 range that the thresholds below
        // assume, so the first heights read replace them.
        float lo = 1.0f;
        float hi = 0.0f;
        for (const float h : pMap->heights) {
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
        // Each spans most of the range, so each is felt.
        EXPECT_LT(lo, 0.2f);
        EXPECT_GT(hi, 0.8f);
    }
    std::string png(BuiltInTextures()[0].bytes);
    std::string error;
    EXPECT_EQ(DecodeHeightMap("", &error), nullptr);
    // rfind with start position 0 matches only at the very start, so this checks that the error
    // begins with "not a PNG image".
    EXPECT_EQ(error.rfind("not a PNG image", 0), 0u) << error;
    // Cut short anywhere before its pixels are all there: refused, never
    // read past the end. (Only the 12-byte end marker may go missing.)
    for (std::size_t n = 0; n + 12 < png.size(); n += 3) {
        // n steps 0, 3, 6 and so on while n + 12 stays below the size; for a 1000-byte file the
        // last prefix tried has 987 bytes. Every one of these prefixes must give null.
        EXPECT_EQ(DecodeHeightMap(std::string_view(png).substr(0, n), &error), nullptr) << n;
    }
    // A header that claims an image far too large is refused before any
    // memory is set aside for it.
    std::string huge = png;
    // In the PNG format, bytes 16 to 19 hold the image width, big-endian, right after the 8-byte
    // signature and the IHDR chunk's length and type.
    huge[16] = 0x00;
    huge[17] = 0x01;  // width 65536 + 32
    EXPECT_EQ(DecodeHeightMap(huge, &error), nullptr);
}

// Builds the materials scene at three strengths and checks that each material's effect is made
// with values scaled by that strength.
TEST(MaterialScene, BuildsEveryMaterialsEffectAtTheCurrentStrength)
{
    const SceneRow* pRow = FindSceneByKey("materials");
    ASSERT_NE(pRow, nullptr);
    EXPECT_STREQ(pRow->pszTitle, "Materials Demo");
    EXPECT_TRUE(pRow->bClipCursor);
    // Each pass makes a fresh mouse and scene while the guard holds that percent, so no effect
    // made at one strength is seen in the next pass.
    for (const DWORD percent : {100u, 58u, 0u}) {
        SCOPED_TRACE(percent);
        const PercentGuard guard(static_cast<int>(percent));
        CKesMouse mouse;
        ASSERT_NE(mouse.Initialize(nullptr, nullptr, 4, TRUE), 0);
        CShapeScene scene;
        BuildAndStartScene(&scene, pRow->nCommand, &mouse);
        int nFriction = 0;
        int nVibration = 0;
        int nTexture = 0;
        int nMagnet = 0;
        int nSpring = 0;
        for (int i = 0; i < scene.m_nShapes; ++i) {
            CShape* p = scene.m_apShapes[i];
            // Scene shape i is checked against document shape i, which relies on Build keeping the
            // document's order.
            const SceneShapeData& shape = pRow->pDocument->shapes[static_cast<std::size_t>(i)];
            EXPECT_FALSE(p->m_strCaption.empty()) << i;
            if (auto* f = dynamic_cast<CKesFriction*>(p->m_pInnerEffect)) {
                ++nFriction;
                const SceneFriction& doc = *shape.friction;
                // Integer scaling, with the multiplication done first. For example, a force of
                // 3000 at 58 percent gives 3000 * 58 / 100 = 1740, and any force at 0 percent
                // gives 0.
                EXPECT_EQ(f->GetParams().dwStaticForce, doc.dwStatic * percent / 100);
                EXPECT_EQ(f->GetParams().dwDynamicForce, doc.dwDynamic * percent / 100);
            }
            if (auto* v = dynamic_cast<CKesVibration*>(p->m_pInnerEffect)) {
                ++nVibration;
                // The frequency is only changed from hertz to millihertz and does not follow the
                // strength; the magnitude does.
                EXPECT_EQ(v->GetParams().dwFrequencyMilliHz, shape.vibration->dwFrequencyHz * 1000);
                EXPECT_EQ(v->GetParams().dwMagnitude, shape.vibration->dwMagnitude * percent / 100);
            }
            if (auto* t = dynamic_cast<CKesTexture*>(p->m_pInnerEffect)) {
                ++nTexture;
                EXPECT_NE(t->GetParams().pMap, nullptr);
            }
            if (auto* m = dynamic_cast<CKesMagnet*>(p->m_pMaterialEffect)) {
                ++nMagnet;
                // The magnet covers exactly the shape's bounds and is already running once
                // BuildAndStartScene returns.
                EXPECT_EQ(m->GetParams().rc, p->m_rcBounds);
                EXPECT_TRUE(m->IsRunning());
            }
            if (auto* s = dynamic_cast<CKesSpring*>(p->m_pMaterialEffect)) {
                ++nSpring;
                EXPECT_EQ(s->GetParams().ptAnchor, p->m_ptCenter);
                EXPECT_TRUE(s->IsRunning());
            }
            // Only shapes whose main effect is an ellipse and whose walls have a nonzero static
            // friction are checked here.
            if (auto* e = dynamic_cast<CKesEllipse*>(p->m_pEffect);
                e != nullptr && p->m_materials.dwStaticFriction != 0) {
                // Coefficients do not scale: the push they multiply does.
                EXPECT_EQ(e->GetParams().dwStaticFriction, p->m_materials.dwStaticFriction);
            }
        }
        // These counts must hold at 0 percent too, so every effect is still made when the strength
        // is zero; only its forces shrink.
        EXPECT_EQ(nFriction, 2);
        EXPECT_EQ(nVibration, 1);
        EXPECT_EQ(nTexture, 2);
        EXPECT_EQ(nMagnet, 1);
        EXPECT_EQ(nSpring, 1);
    }
}

// Checks that a shape clips only when its document gives it walls, and that every caption is drawn
// centred below its own shape.
TEST(MaterialScene, OnlyItsSolidShapesClipAndEveryShapeHasItsCaptionBelowIt)
{
    const SceneRow* pRow = FindSceneByKey("materials");
    ASSERT_NE(pRow, nullptr);
    CShapeScene scene;
    // Built without a mouse: clipping and drawing here depend only on the shapes' geometry.
    scene.Build(pRow->nCommand, nullptr);
    for (int i = 0; i < scene.m_nShapes; ++i) {
        CShape* p = scene.m_apShapes[i];
        SCOPED_TRACE(p->m_strCaption);
        const bool bSolid = pRow->pDocument->shapes[static_cast<std::size_t>(i)].walls.has_value();
        EXPECT_EQ(p->m_bClips != FALSE, bSolid);
        // The middle of the shape: clipped out of a solid shape, left alone
        // over a patch.
        POINT pt{(p->m_rcBounds.left + p->m_rcBounds.right) / 2 + 1,
                 (p->m_rcBounds.top + p->m_rcBounds.bottom) / 2 + 1};
        // The point is set one pixel right of and below the centre, then compared after clipping.
        // Clipping must move it only when the shape is solid.
        const POINT before = pt;
        scene.ClipPoint(&pt);
        EXPECT_EQ(pt != before, bSolid);
    }
    CRecordingDC dc;
    // The recording DC keeps every draw call, so the texts and images can be counted and checked
    // in order.
    scene.Draw(&dc);
    const auto texts = dc.CallsOf(CRecordingDC::Op::Text);
    // Exactly one text call per shape, in list order, so texts[i] belongs to shape i.
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(scene.m_nShapes));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const CShape* p = scene.m_apShapes[i];
        EXPECT_EQ(texts[i].text, p->m_strCaption);
        // Strictly below the bottom edge, and centred on the same integer midpoint the shape uses.
        EXPECT_GT(texts[i].pt.y, p->m_rcBounds.bottom);
        EXPECT_EQ(texts[i].pt.x, (p->m_rcBounds.left + p->m_rcBounds.right) / 2);
    }
    // Both textures are drawn where they are felt: over their shapes, laid
    // from the shape's corner.
    const auto images = dc.CallsOf(CRecordingDC::Op::Image);
    // One image call per textured shape; the materials scene has two.
    ASSERT_EQ(images.size(), 2u);
    for (const auto& image : images) {
        // Each image's origin lies strictly above and to the left of the rectangle it is drawn
        // into.
        EXPECT_TRUE(image.pt.x < image.rc.left && image.pt.y < image.rc.top);
    }
}

}  // namespace
