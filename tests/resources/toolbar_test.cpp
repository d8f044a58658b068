// Toolbar 128: the record's exact bytes, the image strip and its colours.

#include <gtest/gtest.h>

#include <QPalette>

#include "platform/qt/string_resources.h"
#include "platform/qt/toolbar_resources.h"
#include "platform/resource_ids.h"
#include "scene/scene_table.h"
#include "test_support.h"

namespace {

// Compares the whole embedded file, so any change to the header or to the order or count of items
// fails here. The length is 8 header bytes plus two per item: 8 + 10 × 2 = 28.
TEST(ToolBarRecord, BytesAreExactlyTheRecord)
{
    const unsigned char expected[] = {
        0x01, 0x00, 0x10, 0x00, 0x0f, 0x00, 0x0a, 0x00,              // version 1, 16 x 15, 10 items
        0x03, 0x80, 0x04, 0x80, 0x00, 0x00,                          // edges, textures, gap
        0x08, 0x80, 0x09, 0x80, 0x0a, 0x80, 0x0b, 0x80, 0x0c, 0x80,  // five forces
        0x00, 0x00, 0x05, 0x80,                                      // gap, clipping
    };
    const std::optional<QByteArray> bytes = EmbeddedBytes("toolbar128.bin");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, QByteArray(reinterpret_cast<const char*>(expected), sizeof expected));
}

// The items include the two ID_SEPARATOR gaps, but ButtonCount does not: 10 items − 2 = 8 buttons.
TEST(ToolBarRecord, LoadsItsFieldsAndItems)
{
    ToolBarRecord record;
    ASSERT_TRUE(LoadToolBarRecord(IDR_MAINFRAME, &record));
    EXPECT_EQ(record.version, 1);
    EXPECT_EQ(record.imageWidth, 16);
    EXPECT_EQ(record.imageHeight, 15);
    const std::vector<UINT> items = {
        ID_VIEW_EDGES,  ID_VIEW_TEXTURES, ID_SEPARATOR,  ID_FORCES_OFF, ID_FORCES_MIN,
        ID_FORCES_WEAK, ID_FORCES_MEDIUM, ID_FORCES_MAX, ID_SEPARATOR,  ID_VIEW_CLIPPING};
    EXPECT_EQ(record.items, items);
    EXPECT_EQ(record.ButtonCount(), 8);
}

// Separators are skipped. A button whose number FindScene knows must get its texts from the
// scene's document and title and have no string entry. Every other button's string must split into
// a non-empty status prompt and a non-empty tooltip.
TEST(ToolBarRecord, EveryButtonHasAPromptAndATooltip)
{
    ToolBarRecord record;
    ASSERT_TRUE(LoadToolBarRecord(IDR_MAINFRAME, &record));
    for (UINT id : record.items) {
        if (id == ID_SEPARATOR) {
            continue;
        }
        SCOPED_TRACE(id);
        // A scene's button takes its prompt from the scene's document and
        // its tooltip from the scene's title, as its View item does.
        if (const SceneRow* pScene = FindScene(id); pScene != nullptr) {
            ASSERT_NE(pScene->pDocument, nullptr);
            EXPECT_FALSE(pScene->pDocument->strPrompt.empty());
            EXPECT_NE(pScene->pszTitle[0], '\0');
            // A string-table entry here would give the scene's button a second prompt source; the
            // streamed message says so on failure.
            EXPECT_FALSE(HasResString(id)) << "a second prompt beside the document's";
            continue;
        }
        const PromptParts parts = SplitPrompt(LoadResString(id));
        EXPECT_FALSE(parts.statusPrompt.isEmpty());
        EXPECT_FALSE(parts.toolTip.isEmpty());
    }
}

// A label for the trace plus the damaged bytes fed to the parser.
struct BadRecord {
    const char* what;
    QByteArray bytes;
};

// Each damaged input must return false and leave record.items as the preset {42}, so the parser
// writes nothing on failure. A good record with a null output pointer must also be refused.
TEST(ToolBarRecord, DamagedRecordsFailAndLeaveTheOutputAlone)
{
    const QByteArray good = *EmbeddedBytes("toolbar128.bin");
    QByteArray wrongVersion = good;
    wrongVersion[0] = 2;
    // Keeps only the 8 header bytes and sets bytes 6 and 7 to 0xff, so the record announces 65535
    // items and carries none, as the row label says.
    QByteArray hugeCount = good.left(8);
    hugeCount[6] = '\xff';
    hugeCount[7] = '\xff';
    // The good record is 28 bytes. left(27) cuts the last item in half, left(26) drops it whole,
    // and appending 1 or 2 bytes adds data beyond the announced count; all must fail.
    const BadRecord kBad[] = {
        {"empty", QByteArray()},
        {"half a header", good.left(4)},
        {"odd header", good.left(7)},
        {"header only, items announced", good.left(8)},
        {"last item cut short", good.left(good.size() - 1)},
        {"one item missing", good.left(good.size() - 2)},
        {"trailing byte", good + QByteArray(1, '\0')},
        {"trailing item", good + QByteArray(2, '\0')},
        {"version 2", wrongVersion},
        {"count 65535 without items", hugeCount},
    };
    for (const BadRecord& bad : kBad) {
        SCOPED_TRACE(bad.what);
        ToolBarRecord record;
        record.items = {42};
        EXPECT_FALSE(ParseToolBarRecord(bad.bytes, &record));
        EXPECT_EQ(record.items, std::vector<UINT>{42});
    }
    EXPECT_FALSE(ParseToolBarRecord(good, nullptr));
}

// A header announcing zero items is a valid record with an empty item list; its width field still
// loads, here as 32.
TEST(ToolBarRecord, EmptyRecordIsValid)
{
    const QByteArray bytes("\x01\x00\x20\x00\x20\x00\x00\x00", 8);
    ToolBarRecord record;
    ASSERT_TRUE(ParseToolBarRecord(bytes, &record));
    EXPECT_TRUE(record.items.empty());
    EXPECT_EQ(record.imageWidth, 32);
}

// The sixteen colours of the VGA default order that the strip is drawn in.
const QList<QRgb> kVgaPalette = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

// Reads the bitmap file directly with Qt and expects a 256 × 32 indexed image whose colour table
// is exactly kVgaPalette, in that order.
TEST(ToolBarBitmap, IsA256By32StripInTheSixteenVgaColours)
{
    QImage raw;
    ASSERT_TRUE(raw.load(QStringLiteral(":/res/toolbar128.bmp"), "BMP"));
    EXPECT_EQ(raw.size(), QSize(256, 32));
    ASSERT_EQ(raw.format(), QImage::Format_Indexed8);  // how Qt reads a 4 bpp bitmap
    EXPECT_EQ(raw.colorTable(), kVgaPalette);
}

// LoadToolBarBitmap returns an RGB32 strip. Cutting it into ButtonCount() = 8 pieces gives 32 × 32
// images at 32-pixel steps: 8 × 32 = 256.
TEST(ToolBarBitmap, CutsIntoEightImagesAt32PixelSteps)
{
    ToolBarRecord record;
    ASSERT_TRUE(LoadToolBarRecord(IDR_MAINFRAME, &record));
    const QImage strip = LoadToolBarBitmap(IDR_MAINFRAME, QPalette());
    ASSERT_FALSE(strip.isNull());
    EXPECT_EQ(strip.format(), QImage::Format_RGB32);
    EXPECT_EQ(strip.size(), QSize(256, 32));

    const std::vector<QPixmap> images = CutImageStrip(strip, record.ButtonCount());
    ASSERT_EQ(images.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const QImage image =
            images[static_cast<std::size_t>(k)].toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(image.size(), QSize(32, 32));
        // Each piece must equal its strip region; for example, k = 3 covers x = 96 to 127.
        EXPECT_EQ(image, strip.copy(32 * k, 0, 32, 32));
    }
}

TEST(ToolBarBitmap, UnknownBitmapIsNull)
{
    // A number with no bitmap gives a null image rather than failing.
    EXPECT_TRUE(LoadToolBarBitmap(IDR_MAINFRAME + 1, QPalette()).isNull());
}

// A strip size and a requested count, with how many images must come back.
struct CutRow {
    const char* what;
    QSize size;
    int count;
    std::size_t expected;
};

// Cutting succeeds only when the count is positive and count × 32 fits in the width, with at least
// 32 rows; otherwise the result is empty, never partial. For example, 9 × 32 = 288 > 256 gives 0,
// and a 64 × 40 strip with 2 gives 2 from its top rows. A null image gives none.
TEST(CutImageStrip, NeedsRoomForEveryImage)
{
    const CutRow kRows[] = {
        {"exact fit", {256, 32}, 8, 8},
        {"fewer than fit", {256, 32}, 3, 3},
        {"one too many", {256, 32}, 9, 0},
        {"strip one pixel short", {255, 32}, 8, 0},
        {"strip too low", {256, 31}, 1, 0},
        {"taller strip keeps the top rows", {64, 40}, 2, 2},
        {"no images asked", {256, 32}, 0, 0},
        {"negative count", {256, 32}, -1, 0},
        {"huge count", {256, 32}, std::numeric_limits<int>::max(), 0},
    };
    for (const CutRow& row : kRows) {
        SCOPED_TRACE(row.what);
        QImage strip(row.size, QImage::Format_RGB32);
        strip.fill(Qt::white);
        const std::vector<QPixmap> images = CutImageStrip(strip, row.count);
        ASSERT_EQ(images.size(), row.expected);
        for (const QPixmap& p : images) {
            EXPECT_EQ(p.size(), QSize(32, 32));
        }
    }
    EXPECT_TRUE(CutImageStrip(QImage(), 1).empty());
}

// The button colours are mapped onto each other here, so replacing a colour
// that an earlier replacement produced would show up as a wrong pixel.
class ButtonColours : public ::testing::Test {
protected:
    // Each target colour is also the source of another mapping. A chained replacement would show:
    // black becomes white, and white mapped again would wrongly become light grey.
    ButtonColours()
    {
        palette.setColor(QPalette::ButtonText, QColor(255, 255, 255));
        palette.setColor(QPalette::Dark, QColor(0, 0, 0));
        palette.setColor(QPalette::Button, QColor(128, 128, 128));
        palette.setColor(QPalette::Light, QColor(192, 192, 192));
    }
    QPalette palette;
};

struct ColourRow {
    QRgb in;
    QRgb out;
};

TEST_F(ButtonColours, ReplacesExactlyTheFourButtonColours)
{
    // The first four colours are replaced. The rest must pass unchanged, including near misses
    // such as (129, 128, 128), one step off dark grey.
    const ColourRow kRows[] = {
        {qRgb(0, 0, 0), qRgb(255, 255, 255)},        // black -> button text
        {qRgb(128, 128, 128), qRgb(0, 0, 0)},        // dark grey -> shadow
        {qRgb(192, 192, 192), qRgb(128, 128, 128)},  // light grey -> face
        {qRgb(255, 255, 255), qRgb(192, 192, 192)},  // white -> highlight
        {qRgb(255, 0, 0), qRgb(255, 0, 0)},         {qRgb(128, 128, 0), qRgb(128, 128, 0)},
        {qRgb(129, 128, 128), qRgb(129, 128, 128)}, {qRgb(1, 0, 0), qRgb(1, 0, 0)},
    };
    const int n = static_cast<int>(std::size(kRows));
    // One colour-table entry per row, with pixel i pointing at entry i, so both images hold the
    // same colours.
    QImage indexed(n, 1, QImage::Format_Indexed8);
    QImage rgb(n, 1, QImage::Format_RGB32);
    QList<QRgb> table;
    for (int i = 0; i < n; ++i) {
        table.append(kRows[i].in);
    }
    indexed.setColorTable(table);
    for (int i = 0; i < n; ++i) {
        indexed.setPixel(i, 0, static_cast<uint>(i));
        rgb.setPixel(i, 0, kRows[i].in);
    }

    // The same rows are run through an indexed and an RGB32 input. Either way the output must be
    // RGB32 at the input's size.
    for (const QImage& input : {indexed, rgb}) {
        const QImage mapped = MapButtonColours(input, palette);
        ASSERT_EQ(mapped.format(), QImage::Format_RGB32);
        ASSERT_EQ(mapped.size(), input.size());
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(mapped.pixel(i, 0), kRows[i].out);
        }
    }
}

TEST_F(ButtonColours, StripGroundsTakeTheButtonColours)
{
    // Image 2 lies on light grey and image 0 on white: their corners become
    // the face and the highlight colour.
    const QImage strip = LoadToolBarBitmap(IDR_MAINFRAME, palette);
    ASSERT_EQ(strip.size(), QSize(256, 32));
    EXPECT_EQ(strip.pixel(2 * 32, 0), palette.color(QPalette::Button).rgb());
    EXPECT_EQ(strip.pixel(0, 0), palette.color(QPalette::Light).rgb());
}

TEST_F(ButtonColours, NullImageStaysNull)
{
    // A null input gives a null output rather than an empty RGB32 image.
    EXPECT_TRUE(MapButtonColours(QImage(), palette).isNull());
}

}  // namespace
