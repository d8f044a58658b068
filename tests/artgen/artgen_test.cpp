// Runs shapery-artgen into a scratch folder and reads what it wrote with
// parsers of its own, so a fault in the generator's encoders cannot hide
// behind the same fault here.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Text mode, for the message the generator writes to stderr.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian, as BMP and ICO store numbers: bytes 0x34, 0x12 give 0x1234. at() throws past the
// end, and gtest reports the throw as a failure.
unsigned Le16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8u); }
std::uint32_t Le32(const Bytes& b, std::size_t at)
{
    // The high half is widened before the shift so it lands in bits 16 to 31.
    return Le16(b, at) | (std::uint32_t{Le16(b, at + 2)} << 16u);
}
// Big-endian, as PNG and the zlib trailer store numbers.
std::uint32_t Be32(const Bytes& b, std::size_t at)
{
    return (std::uint32_t{b.at(at)} << 24u) | (std::uint32_t{b.at(at + 1)} << 16u) |
           (std::uint32_t{b.at(at + 2)} << 8u) | b.at(at + 3);
}

// The CRC-32 that PNG uses: reflected polynomial, all ones at the start and a final complement.
// The table is built once, on the first call.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                // A set low bit means the polynomial is XORed in after the shift; eight rounds
                // give the table entry for byte n.
                c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c = table[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

// zlib's Adler-32 with modulus 65521. Empty data gives 1; the single byte 1 gives a = 2, b = 2, so
// 0x00020002.
std::uint32_t Adler32(const Bytes& data)
{
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

int RunArtgen(const std::string& arguments, const fs::path& errFile = "/dev/null")
{
    // The arguments go to the shell unchanged, so callers quote their own paths in single quotes.
    // Stdout is dropped and stderr goes to errFile.
    const std::string command = std::string("'") + SHAPERY_ARTGEN_EXE + "' " + arguments +
                                " >/dev/null 2>'" + errFile.string() + "'";
    const int status = std::system(command.c_str());
    // The process's exit code, or -1 when it did not end by exiting, as when a signal killed it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One generator run per test process (gtest_discover_tests starts one per test).
class Artgen : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders; remove_all clears anything left from an earlier process with the same id.
        s_dir = fs::path(testing::TempDir()) / ("shapery-artgen-test-" + std::to_string(getpid()));
        fs::remove_all(s_dir);
        // The status is only stored, so a failing generator shows as a failure in each test's
        // SetUp.
        s_status = RunArtgen("--out '" + (s_dir / "res").string() + "' --hicolor '" +
                             (s_dir / "hicolor").string() + "'");
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    void SetUp() override { ASSERT_EQ(s_status, 0) << "shapery-artgen failed"; }

    // The BMP and ICO files go under res, the PNGs under hicolor/NxN/apps.
    static fs::path Out(const std::string& name) { return s_dir / "res" / name; }
    static fs::path Png(int size)
    {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        return s_dir / "hicolor" / folder / "apps" / "org.shapery.Demo.png";
    }

    // Shared by every test in the process and set once in SetUpTestSuite.
    static inline fs::path s_dir;
    static inline int s_status = -1;
};

// --- toolbar bitmap ----------------------------------------------------------

enum Vga : int {
    // Values 0 to 15 are palette indices in the order BitmapPaletteIsTheVgaDefaultOrder checks;
    // ToolbarPixel returns the same indices.
    kBlack,
    kDarkRed,
    kDarkGreen,
    kOlive,
    kDarkBlue,
    kDarkMagenta,
    kDarkCyan,
    kLightGrey,
    kDarkGrey,
    kRed,
    kGreen,
    kYellow,
    kBlue,
    kMagenta,
    kCyan,
    kWhite
};

// A 14-byte file header, a 40-byte info header and 16 palette entries of four bytes each: 118.
constexpr std::uint32_t kBmpPixelOffset = 14 + 40 + 16 * 4;
// 256 pixels at two per byte is 128 bytes per row, already a multiple of four, so rows need no
// padding.
constexpr std::uint32_t kBmpStride = 256 / 2;

// Palette index of pixel (x, y) of toolbar image `image`, y counted downwards.
int ToolbarPixel(const Bytes& bmp, int image, int x, int y)
{
    // The eight 32-pixel images sit side by side in one 256-wide strip. For image 2, x = 5, y = 0:
    // column 69, row 31, byte 118 + 31 * 128 + 34; the column is odd, so the low nibble.
    const int column = image * 32 + x;
    const std::size_t row = static_cast<std::size_t>(31 - y);  // bottom-up
    const std::uint8_t byte =
        bmp.at(kBmpPixelOffset + row * kBmpStride + static_cast<std::size_t>(column / 2));
    // Two pixels per byte, the left one in the high nibble.
    return column % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

// Counts from x0, y0 up to 31 on both axes; with the defaults this covers the whole 32 by 32
// image.
int CountColour(const Bytes& bmp, int image, int colour, int x0 = 0, int y0 = 0)
{
    int count = 0;
    for (int y = y0; y < 32; ++y) {
        for (int x = x0; x < 32; ++x) {
            count += ToolbarPixel(bmp, image, x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

TEST_F(Artgen, BitmapHeaderDescribes256By32At4BitsUncompressed)
{
    const Bytes bmp = ReadFile(Out("toolbar128.bmp"));
    // 118 + 128 * 32 = 4214 bytes, with nothing after the pixels.
    ASSERT_EQ(bmp.size(), kBmpPixelOffset + kBmpStride * 32);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), bmp.size());  // file size
    EXPECT_EQ(Le32(bmp, 6), 0u);          // reserved
    EXPECT_EQ(Le32(bmp, 10), kBmpPixelOffset);
    EXPECT_EQ(Le32(bmp, 14), 40u);   // BITMAPINFOHEADER
    EXPECT_EQ(Le32(bmp, 18), 256u);  // width
    EXPECT_EQ(Le32(bmp, 22), 32u);   // height, positive: bottom-up
    EXPECT_EQ(Le16(bmp, 26), 1u);    // planes
    EXPECT_EQ(Le16(bmp, 28), 4u);    // bits per pixel
    EXPECT_EQ(Le32(bmp, 30), 0u);    // BI_RGB
    EXPECT_EQ(Le32(bmp, 34), kBmpStride * 32);
    const std::uint32_t coloursUsed = Le32(bmp, 46);
    // For 4-bit images a count of 0 means the full 16-entry palette.
    EXPECT_TRUE(coloursUsed == 0 || coloursUsed == 16) << coloursUsed;
}

TEST_F(Artgen, BitmapPaletteIsTheVgaDefaultOrder)
{
    const Bytes bmp = ReadFile(Out("toolbar128.bmp"));
    const std::uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (std::size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // The palette starts at 54, after both headers.
        const std::size_t at = 54 + 4 * i;  // RGBQUAD: blue, green, red, 0
        // The channels are put together as 0xRRGGBB so they compare with the table.
        EXPECT_EQ((std::uint32_t{bmp.at(at + 2)} << 16) | (std::uint32_t{bmp.at(at + 1)} << 8) |
                      bmp.at(at),
                  vga[i]);
        EXPECT_EQ(bmp.at(at + 3), 0);
    }
}

struct ToolbarCase {
    int image;
    int ground;
    std::vector<int> colours;  // each must appear at least once
};

// One row for each of the eight toolbar images.
const std::vector<ToolbarCase> kToolbarCases = {
    {0, kWhite, {kRed, kGreen, kBlue, kMagenta}},
    {1, kWhite, {kBlue, kGreen, kRed, kOlive}},
    {2, kLightGrey, {kBlack}},
    {3, kLightGrey, {kBlack, kDarkGrey, kGreen}},
    {4, kLightGrey, {kBlack, kDarkGrey, kGreen}},
    {5, kLightGrey, {kBlack, kDarkGrey, kGreen}},
    {6, kLightGrey, {kBlack, kDarkGrey, kGreen}},
    {7, kLightGrey, {kOlive, kBlack, kYellow}},
};

TEST_F(Artgen, EachToolbarImageHasItsGroundAtTheCornersAndTheColoursItShows)
{
    const Bytes bmp = ReadFile(Out("toolbar128.bmp"));
    for (const ToolbarCase& c : kToolbarCases) {
        SCOPED_TRACE("image " + std::to_string(c.image));
        for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) {
            EXPECT_EQ(ToolbarPixel(bmp, c.image, x, y), c.ground) << "corner " << x << ", " << y;
        }
        // Far more ground than anything else: the picture sits on it.
        EXPECT_GT(CountColour(bmp, c.image, c.ground), 32 * 32 / 3);
        for (int colour : c.colours) {
            EXPECT_GT(CountColour(bmp, c.image, colour), 0) << "colour " << colour;
        }
    }
}

// Images 2 to 6 are the force levels 0 to 4: the rings round the dot and the
// steps of the gauge both count the level.
TEST_F(Artgen, ForceImagesShowOneMoreRingAndGaugeStepPerLevel)
{
    const Bytes bmp = ReadFile(Out("toolbar128.bmp"));
    // -1 lets level 0 pass with any amount of dark grey, including none.
    int previousGrey = -1;
    for (int level = 0; level <= 4; ++level) {
        const int image = 2 + level;
        SCOPED_TRACE("image " + std::to_string(image));

        // The dot: the centre of the black pixels, then the rings crossed on
        // the way from it to the left edge.
        int sumX = 0, sumY = 0, black = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (ToolbarPixel(bmp, image, x, y) != kBlack) {
                    continue;
                }
                sumX += x;
                sumY += y;
                ++black;
            }
        }
        ASSERT_GT(black, 4);
        // Integer division gives the centroid of the black pixels, which must lie within three
        // pixels of the middle.
        const int cx = sumX / black, cy = sumY / black;
        EXPECT_NEAR(cx, 15, 3);
        EXPECT_NEAR(cy, 15, 3);
        int rings = 0;
        // previous starts as black, so a dark grey pixel at the centre counts as entering a ring;
        // each new run of dark grey pixels counts as one ring.
        for (int x = cx, previous = kBlack; x >= 0; --x) {
            const int colour = ToolbarPixel(bmp, image, x, cy);
            if (colour == kDarkGrey && previous != kDarkGrey) {
                ++rings;
            }
            previous = colour;
        }
        EXPECT_EQ(rings, level);

        const int grey = CountColour(bmp, image, kDarkGrey);
        // Each level must use strictly more dark grey than the one before.
        EXPECT_GT(grey, previousGrey);
        previousGrey = grey;

        // The gauge: separate bands of green rows in the bottom-right quarter.
        int steps = 0;
        bool inStep = false;
        // Rows 16 to 31, columns 16 to 31. A row with any green or dark green pixel is in a step,
        // and only a change from no green to green counts: green rows 18 and 19, a gap at 20 to
        // 21, then green 22 and 23 give two steps.
        for (int y = 16; y < 32; ++y) {
            bool green = false;
            for (int x = 16; x < 32; ++x) {
                const int colour = ToolbarPixel(bmp, image, x, y);
                green = green || colour == kGreen || colour == kDarkGreen;
            }
            if (green && !inStep) {
                ++steps;
            }
            inStep = green;
        }
        EXPECT_EQ(steps, level);
    }
    // Level 0 has no rings at all.
    EXPECT_EQ(CountColour(bmp, 2, kDarkGrey), 0);
}

// The yellow spot marks where the cursor meets the box: black above it.
TEST_F(Artgen, ClippingImageHasTheYellowSpotUnderTheCursor)
{
    const Bytes bmp = ReadFile(Out("toolbar128.bmp"));
    bool blackAboveYellow = false;
    // Starting at row 1 keeps y - 1 inside the image.
    for (int y = 1; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            blackAboveYellow = blackAboveYellow || (ToolbarPixel(bmp, 7, x, y) == kYellow &&
                                                    ToolbarPixel(bmp, 7, x, y - 1) == kBlack);
        }
    }
    EXPECT_TRUE(blackAboveYellow);
    EXPECT_GT(CountColour(bmp, 7, kOlive), 100);
}

// --- icons -------------------------------------------------------------------

TEST_F(Artgen, IconHasFourImagesAt8BitsWithMasks)
{
    const Bytes ico = ReadFile(Out("icon128.ico"));
    // A 6-byte directory header and four 16-byte entries.
    ASSERT_GE(ico.size(), 6u + 4 * 16);
    EXPECT_EQ(Le16(ico, 0), 0u);
    EXPECT_EQ(Le16(ico, 2), 1u);  // icon, not cursor
    ASSERT_EQ(Le16(ico, 4), 4u);

    const unsigned sizes[] = {16, 20, 32, 48};
    // The first image follows the directory at byte 70, and each later one follows the one before.
    std::size_t expectedOffset = 6 + 4 * 16;
    for (std::size_t i = 0; i < 4; ++i) {
        const unsigned n = sizes[i];
        SCOPED_TRACE("size " + std::to_string(n));
        const std::size_t entry = 6 + 16 * i;
        EXPECT_EQ(ico.at(entry), n);
        EXPECT_EQ(ico.at(entry + 1), n);
        EXPECT_EQ(ico.at(entry + 2), 0);  // 256 colours
        EXPECT_EQ(ico.at(entry + 3), 0);
        EXPECT_EQ(Le16(ico, entry + 4), 1u);
        EXPECT_EQ(Le16(ico, entry + 6), 8u);
        const std::size_t bytes = Le32(ico, entry + 8), offset = Le32(ico, entry + 12);
        EXPECT_EQ(offset, expectedOffset);
        // Rows are padded to four bytes: one byte per pixel in the colour bitmap, one bit in the
        // mask. For n = 20 that is 20 and 4, so 40 + 1024 + 24 * 20 = 1544 bytes.
        const std::size_t xorStride = (n + 3) / 4 * 4, andStride = (n + 31) / 32 * 4;
        ASSERT_EQ(bytes, 40 + 256 * 4 + (xorStride + andStride) * n);
        ASSERT_LE(offset + bytes, ico.size());
        expectedOffset = offset + bytes;

        EXPECT_EQ(Le32(ico, offset), 40u);
        EXPECT_EQ(Le32(ico, offset + 4), n);
        EXPECT_EQ(Le32(ico, offset + 8), 2 * n);  // XOR and AND bitmaps
        EXPECT_EQ(Le16(ico, offset + 12), 1u);
        EXPECT_EQ(Le16(ico, offset + 14), 8u);
        EXPECT_EQ(Le32(ico, offset + 16), 0u);

        // The mask (bottom-up, set bit = transparent): clear at the corners,
        // solid in the middle, and most of the square is drawn on.
        const std::size_t maskAt = offset + 40 + 256 * 4 + xorStride * n;
        auto transparent = [&](unsigned x, unsigned y) {
            // Rows are stored bottom-up and the leftmost pixel is the high bit of its byte.
            const std::uint8_t byte = ico.at(maskAt + (n - 1 - y) * andStride + x / 8);
            return (byte & (0x80u >> (x % 8))) != 0;
        };
        EXPECT_TRUE(transparent(0, 0));
        EXPECT_TRUE(transparent(n - 1, n - 1));
        EXPECT_FALSE(transparent(n / 2, n / 2));
        unsigned opaque = 0;
        std::set<std::uint8_t> indices;
        for (unsigned y = 0; y < n; ++y) {
            for (unsigned x = 0; x < n; ++x) {
                if (transparent(x, y)) {
                    continue;
                }
                ++opaque;
                // Collects the palette index of each drawn pixel from the colour bitmap, flipped
                // the same way.
                indices.insert(ico.at(offset + 40 + 256 * 4 + (n - 1 - y) * xorStride + x));
            }
        }
        EXPECT_GT(opaque, n * n / 2);
        EXPECT_GE(indices.size(), 4u);  // two discs with rims and the cursor at least
    }
    // The last image must end the file exactly.
    EXPECT_EQ(expectedOffset, ico.size());
}

TEST_F(Artgen, Icon129IsIcon128ByteForByte)
{
    const Bytes a = ReadFile(Out("icon128.ico")), b = ReadFile(Out("icon129.ico"));
    ASSERT_FALSE(a.empty());
    // The two files are expected to be byte-for-byte identical.
    EXPECT_TRUE(a == b);
}

// --- hicolor PNGs ------------------------------------------------------------

// Walks the chunks, checks every CRC, and inflates the stored-block zlib
// stream the generator writes; returns the filtered scanlines.
Bytes CheckPng(const Bytes& png, unsigned& width, unsigned& height)
{
    // The eight-byte PNG signature.
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
    Bytes zlib;
    std::vector<std::string> types;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC: 12 bytes plus the
    // data.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = Be32(png, at);
        EXPECT_LE(at + 12 + length, png.size());
        // The failure is already recorded; stopping here keeps the reads below inside the buffer.
        if (at + 12 + length > png.size()) {
            break;
        }
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        // The CRC covers the type and the data, not the length.
        EXPECT_EQ(Crc32(&png[at + 4], length + 4), Be32(png, at + 8 + length)) << type;
        types.push_back(type);
        if (type == "IHDR") {
            width = Be32(png, at + 8);
            height = Be32(png, at + 12);
            EXPECT_EQ(png.at(at + 16), 8);  // bit depth
            EXPECT_EQ(png.at(at + 17), 6);  // RGBA
            EXPECT_EQ(png.at(at + 20), 0);  // not interlaced
        }
        if (type == "IDAT") {
            // The zlib stream may span several IDAT chunks, so their data is joined in order.
            zlib.insert(zlib.end(), &png[at + 8], &png[at + 8] + length);
        }
        at += 12 + length;
    }
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");

    Bytes raw;
    EXPECT_GE(zlib.size(), 6u);
    if (zlib.size() < 6) {
        return raw;
    }
    // The low nibble of the first byte is the compression method, and the two header bytes read as
    // a big-endian number must be a multiple of 31.
    EXPECT_EQ(zlib[0] & 0x0F, 8);  // deflate
    EXPECT_EQ(((zlib[0] << 8) | zlib[1]) % 31, 0);
    std::size_t at = 2;
    for (bool last = false; !last && at + 5 <= zlib.size();) {
        // Bit 0 is the last-block flag; the remaining bits, the block type and the padding up to
        // the byte boundary, must be zero for a stored block.
        last = (zlib[at] & 1) != 0;
        EXPECT_EQ(zlib[at] >> 1, 0) << "only stored blocks are expected";
        const unsigned length = Le16(zlib, at + 1);
        // The length is followed by its ones' complement.
        EXPECT_EQ(length ^ 0xFFFFu, Le16(zlib, at + 3));
        at += 5;
        if (at + length > zlib.size()) {
            break;
        }
        raw.insert(raw.end(), &zlib[at], &zlib[at] + length);
        at += length;
    }
    // Exactly four bytes, the Adler-32 of the inflated data, must follow the last block.
    EXPECT_EQ(at + 4, zlib.size());
    if (at + 4 == zlib.size()) {
        EXPECT_EQ(Be32(zlib, at), Adler32(raw));
    }
    return raw;
}

TEST_F(Artgen, HicolorPngsHaveTheSizeOfTheirFolderAndValidChunks)
{
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE("size " + std::to_string(size));
        const Bytes png = ReadFile(this->Png(size));
        ASSERT_GT(png.size(), 8u);
        unsigned width = 0, height = 0;
        const Bytes raw = CheckPng(png, width, height);
        EXPECT_EQ(width, static_cast<unsigned>(size));
        EXPECT_EQ(height, static_cast<unsigned>(size));
        // One filter byte and four bytes per pixel: size 16 gives 65 bytes per row and 1040 in
        // all.
        const std::size_t stride = 1 + 4 * static_cast<std::size_t>(size);
        ASSERT_EQ(raw.size(), stride * static_cast<std::size_t>(size));
        // The alpha byte of pixel x, y, past the row's filter byte.
        auto alpha = [&](int x, int y) {
            return raw[static_cast<std::size_t>(y) * stride + 1 + 4 * static_cast<std::size_t>(x) +
                       3];
        };
        for (int y = 0; y < size; ++y) {
            EXPECT_EQ(raw[static_cast<std::size_t>(y) * stride], 0);  // no filter
        }
        EXPECT_EQ(alpha(size - 1, size - 1), 0);  // transparent background
        EXPECT_EQ(alpha(0, 0), 0);
        EXPECT_EQ(alpha(size / 2, size / 2), 255);
    }
}

// --- reproducibility and the command line ------------------------------------

TEST_F(Artgen, CommittedResourcesMatchTheGenerator)
{
    for (const char* name : {"toolbar128.bmp", "icon128.ico", "icon129.ico"}) {
        SCOPED_TRACE(name);
        // The files kept under res in the source tree must equal what the generator writes now.
        const Bytes committed = ReadFile(fs::path(SHAPERY_SOURCE_DIR) / "res" / name);
        ASSERT_FALSE(committed.empty()) << "res/" << name << " is missing";
        EXPECT_TRUE(committed == ReadFile(Out(name)))
            << "res/" << name << " is out of date; rebuild it with the regen_art target";
    }
}

TEST_F(Artgen, SecondRunWritesTheSameBytes)
{
    const fs::path again = s_dir / "again";
    // Both outputs go into one folder here: the res files sit directly in it, the PNGs under their
    // size folders.
    ASSERT_EQ(RunArtgen("--hicolor '" + again.string() + "' --out '" + again.string() + "'"), 0);
    for (const char* name : {"toolbar128.bmp", "icon128.ico"}) {
        EXPECT_TRUE(ReadFile(Out(name)) == ReadFile(again / name)) << name;
    }
    for (int size : {16, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_TRUE(ReadFile(Png(size)) ==
                    ReadFile(again / folder / "apps" / "org.shapery.Demo.png"));
    }
}

TEST_F(Artgen, HelpSucceedsAndMissingWorkFails)
{
    // --help succeeds; no arguments, an unknown option, and --out without its value all fail.
    EXPECT_EQ(RunArtgen("--help"), 0);
    EXPECT_NE(RunArtgen(""), 0);
    EXPECT_NE(RunArtgen("--bogus"), 0);
    EXPECT_NE(RunArtgen("--out"), 0);
}

// A regular file where a folder must go fails even for root.
TEST_F(Artgen, UnwritableDirectoryFailsWithAMessage)
{
    const fs::path blocker = s_dir / "blocker";
    // A regular file where the output folder's parent must be.
    std::ofstream(blocker) << "not a folder";
    const fs::path err = s_dir / "stderr.txt";
    // stderr is kept in a file so the message can be read.
    EXPECT_NE(RunArtgen("--out '" + (blocker / "res").string() + "'", err), 0);
    const std::string message = ReadText(err);
    EXPECT_NE(message.find("shapery-artgen"), std::string::npos) << message;
    // The message names the program and the path that could not be made.
    EXPECT_NE(message.find("blocker"), std::string::npos) << message;
}

}  // namespace
