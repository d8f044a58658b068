// Icon groups 128 and 129: four sizes at 8 bits per pixel with a mask, and
// the same images in both.

#include <gtest/gtest.h>

#include <string>

#include <QIcon>

#include <algorithm>
#include <functional>
#include <set>

#include "platform/qt/icon_resources.h"
#include "test_support.h"

namespace {

// Sizes of one ICO image as its directory entry gives them, plus two fields read from the bitmap
// header at the image's offset, so the test checks the stored image data and not only the
// directory.
struct IcoImageInfo {
    int width = 0;
    int height = 0;
    int bitCount = 0;   // from the image's own bitmap header
    int dibHeight = 0;  // twice the height when an AND mask follows the colours
};

// Reads an unsigned little-endian value of 1 to 4 bytes starting at at, taking the highest byte
// first and shifting it up; the bytes 0x01 0x02 give 0x0201, that is 513. The caller must keep at
// + bytes within b.
quint32 Le(const QByteArray& b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    }
    return v;
}

// Reads the ICO directory and each image's bitmap header, bounds-checked.
std::optional<std::vector<IcoImageInfo>> ReadIcoDirectory(const QByteArray& b)
{
    // The ICO header is a zero word followed by type 1; any other type, such as 2, or a file
    // shorter than six bytes, gives nullopt.
    if (b.size() < 6 || Le(b, 0, 2) != 0 || Le(b, 2, 2) != 1) {
        return std::nullopt;
    }
    const qsizetype count = Le(b, 4, 2);
    // All count 16-byte directory entries must fit before any of them is read; with count 4 the
    // file needs at least 70 bytes.
    if (b.size() < 6 + 16 * count) {
        return std::nullopt;
    }
    std::vector<IcoImageInfo> images;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype entry = 6 + 16 * i;
        const qsizetype size = Le(b, entry + 8, 4);
        const qsizetype offset = Le(b, entry + 12, 4);
        // Requiring at least 40 bytes keeps the reads at offset + 8 and offset + 14 inside the
        // image. When size exceeds the whole file, b.size() - size is negative and any offset
        // fails the check.
        if (size < 40 || offset > b.size() - size) {
            return std::nullopt;
        }
        IcoImageInfo info;
        const quint32 w = Le(b, entry, 1);
        const quint32 h = Le(b, entry + 1, 1);
        // A width or height byte of 0 stands for 256, as the ICO format defines.
        info.width = w == 0 ? 256 : static_cast<int>(w);
        info.height = h == 0 ? 256 : static_cast<int>(h);
        info.dibHeight = static_cast<int>(Le(b, offset + 8, 4));
        info.bitCount = static_cast<int>(Le(b, offset + 14, 2));
        images.push_back(info);
    }
    return images;
}

// Compared as a set, so order does not matter and a repeated size would collapse into one; each
// test therefore also checks that there are exactly four images.
const std::set<int> kSizes = {16, 20, 32, 48};

class IconGroup : public ::testing::TestWithParam<UINT> {};

TEST_P(IconGroup, HoldsFourSizesAt8BitsWithAMask)
{
    // Parameter 128 reads the embedded file icon128.ico.
    const std::string name = "icon" + std::to_string(GetParam()) + ".ico";
    const std::optional<QByteArray> bytes = EmbeddedBytes(name.c_str());
    ASSERT_TRUE(bytes) << name << " is not embedded";
    const auto directory = ReadIcoDirectory(*bytes);
    ASSERT_TRUE(directory);
    std::set<int> sizes;
    for (const IcoImageInfo& info : *directory) {
        SCOPED_TRACE(info.width);
        EXPECT_EQ(info.width, info.height);
        EXPECT_EQ(info.bitCount, 8);
        EXPECT_EQ(info.dibHeight, 2 * info.height);
        sizes.insert(info.width);
    }
    EXPECT_EQ(directory->size(), 4u);
    EXPECT_EQ(sizes, kSizes);
}

TEST_P(IconGroup, LoadsEverySize)
{
    const std::vector<QImage> images = LoadResIconImages(GetParam());
    std::set<int> sizes;
    for (const QImage& image : images) {
        EXPECT_EQ(image.width(), image.height());
        // Each image must come back with an alpha channel even though the stored colours are
        // 8-bit.
        EXPECT_TRUE(image.hasAlphaChannel());
        sizes.insert(image.width());
    }
    EXPECT_EQ(images.size(), 4u);
    EXPECT_EQ(sizes, kSizes);

    // The QIcon built for the same group must offer the same four sizes through availableSizes.
    const QIcon icon = LoadResIcon(GetParam());
    ASSERT_FALSE(icon.isNull());
    std::set<int> iconSizes;
    for (const QSize& s : icon.availableSizes()) {
        iconSizes.insert(s.width());
    }
    EXPECT_EQ(iconSizes, kSizes);
}

INSTANTIATE_TEST_SUITE_P(Resources, IconGroup, ::testing::Values(128u, 129u),
                         [](const auto& paramInfo) {
                             // Names the instances icon128 and icon129, so a failure names the
                             // group.
                             return "icon" + std::to_string(paramInfo.param);
                         });

TEST(IconGroups, SecondGroupIsTheFirstByteForByte)
{
    const std::optional<QByteArray> first = EmbeddedBytes("icon128.ico");
    const std::optional<QByteArray> second = EmbeddedBytes("icon129.ico");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
}

// One way to break a good file: a label for the trace and a function that returns a damaged copy
// of the bytes.
struct DamagedIcon {
    const char* what;
    std::function<QByteArray(const QByteArray&)> damage;
};

// Returns a copy of b with v written little-endian into the four bytes at at; 0x7FFFFFFF becomes
// FF FF FF 7F.
QByteArray WithWord32(QByteArray b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return b;
}

TEST(IconGroups, DamagedIconFilesGiveNoImages)
{
    const std::optional<QByteArray> good = EmbeddedBytes("icon128.ico");
    ASSERT_TRUE(good) << "icon128.ico is not embedded";
    // The undamaged file must give four images first, so each empty result below comes from the
    // damage and not from the input.
    ASSERT_EQ(ParseIconImages(*good).size(), 4u);
    // Offsets used below: 6 + 8 and 6 + 12 are the size and offset fields of the first directory
    // entry, and 6 + 16 * 4 - 1 is 69 bytes, one short of a four-entry directory.
    const DamagedIcon kDamaged[] = {
        {"empty", [](const QByteArray&) { return QByteArray(); }},
        {"half a header", [](const QByteArray& b) { return b.left(3); }},
        {"header without directory", [](const QByteArray& b) { return b.left(6); }},
        {"directory cut short", [](const QByteArray& b) { return b.left(6 + 16 * 4 - 1); }},
        {"half the file", [](const QByteArray& b) { return b.left(b.size() / 2); }},
        {"last byte missing", [](const QByteArray& b) { return b.left(b.size() - 1); }},
        {"cursor, not icon",
         [](const QByteArray& b) { return QByteArray(b).replace(2, 1, "\x02", 1); }},
        {"no images", [](const QByteArray& b) { return QByteArray(b).replace(4, 2, "\0\0", 2); }},
        {"offset past the end",
         [](const QByteArray& b) { return WithWord32(b, 6 + 12, 0xFFFFFFF0u); }},
        {"size past the end",
         [](const QByteArray& b) { return WithWord32(b, 6 + 8, 0x7FFFFFFFu); }},
        {"not an icon", [](const QByteArray&) { return QByteArray("GIF89a not an icon"); }},
    };
    for (const DamagedIcon& d : kDamaged) {
        SCOPED_TRACE(d.what);
        // Every damaged copy must parse to no images at all, never to a partial list.
        EXPECT_TRUE(ParseIconImages(d.damage(*good)).empty());
    }
}

TEST(IconGroups, UnknownIconIsNull)
{
    // 130 is neither of the embedded groups, so both loaders must return empty results.
    EXPECT_TRUE(LoadResIconImages(130).empty());
    EXPECT_TRUE(LoadResIcon(130).isNull());
}

}  // namespace
