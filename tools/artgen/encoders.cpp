/*
 * Turns finished pixels into the bytes of a 4-bit BMP, an 8-bit .ico and an RGBA PNG. Small byte
 * writers append little- or big-endian values to a growing vector. The BMP and ICO encoders share
 * the 40-byte info header, the RGBQUAD palette writer and the 32-bit row padding. The PNG encoder
 * wraps filtered rows in a zlib stream of stored blocks and frames each chunk with Crc32; Adler32
 * closes the zlib stream.
 */
#include "encoders.h"

#include <algorithm>
#include <cstddef>

namespace artgen {
namespace {

void Put8(Bytes& out, unsigned v) { out.push_back(static_cast<std::uint8_t>(v & 0xFFu)); }

void Put16le(Bytes& out, unsigned v)
{
    Put8(out, v);
    Put8(out, v >> 8);
}

// Low half first, so 0x12345678 is written as 78 56 34 12.
void Put32le(Bytes& out, std::uint32_t v)
{
    Put16le(out, v & 0xFFFFu);
    Put16le(out, v >> 16);
}

void Put32be(Bytes& out, std::uint32_t v)
{
    Put8(out, v >> 24);
    Put8(out, v >> 16);
    Put8(out, v >> 8);
    Put8(out, v);
}

// Windows DIB rows are padded to whole 32-bit words.
std::uint32_t StrideBytes(int width, int bitsPerPixel)
{
    // Rounds the row's bits up to whole 32-bit words: width 33 at 4 bits is 132 bits, (132 + 31) /
    // 32 = 5 words, so 20 bytes.
    return static_cast<std::uint32_t>((width * bitsPerPixel + 31) / 32 * 4);
}

void PutInfoHeader(Bytes& out, int width, int height, unsigned bitCount, std::uint32_t imageSize,
                   std::uint32_t coloursUsed)
{
    Put32le(out, 40);  // biSize
    Put32le(out, static_cast<std::uint32_t>(width));
    Put32le(out, static_cast<std::uint32_t>(height));
    Put16le(out, 1);  // biPlanes
    Put16le(out, bitCount);
    Put32le(out, 0);  // biCompression = BI_RGB
    Put32le(out, imageSize);
    Put32le(out, 0);  // biXPelsPerMeter
    Put32le(out, 0);  // biYPelsPerMeter
    Put32le(out, coloursUsed);
    Put32le(out, 0);  // biClrImportant
}

template <std::size_t N>
void PutPalette(Bytes& out, const std::array<Rgb, N>& palette)
{
    for (const Rgb& c : palette) {  // RGBQUAD order
        Put8(out, c.b);
        Put8(out, c.g);
        Put8(out, c.r);
        Put8(out, 0);
    }
}

void PutChunk(Bytes& out, const char (&type)[5], const Bytes& data)
{
    Put32be(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, hence the span starts at typeAt; it
    // is taken after the inserts, so reallocation of out does not matter.
    Put32be(out, Crc32(std::span(out).subspan(typeAt)));
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t crc)
{
    // Inverting on entry and on return is CRC-32's conditioning; passing an earlier result as crc
    // continues that checksum over more data.
    crc = ~crc;
    for (std::uint8_t byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // Reflected, bitwise CRC-32: 0u - (crc & 1u) is all ones when the low bit is set and
            // zero otherwise, so the polynomial is XORed in only on a set bit.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

std::uint32_t Adler32(std::span<const std::uint8_t> data)
{
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        // 65521 is the largest prime below 65536; reducing at every byte keeps a and b below it,
        // so neither overflows.
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

Bytes EncodeBmp4(const IndexedImage& image, const std::array<Rgb, 16>& palette)
{
    const std::uint32_t stride = StrideBytes(image.width, 4);
    const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(image.height);
    // 14-byte file header, 40-byte info header and 16 four-byte palette entries: 118.
    const std::uint32_t pixelOffset = 14 + 40 + 16 * 4;

    Bytes out;
    Put8(out, 'B');
    Put8(out, 'M');
    Put32le(out, pixelOffset + imageSize);
    Put32le(out, 0);  // two reserved words
    Put32le(out, pixelOffset);
    PutInfoHeader(out, image.width, image.height, 4, imageSize, 16);
    PutPalette(out, palette);
    // BMP rows are bottom-up, so the image's last row is written first.
    for (int y = image.height - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < image.width; ++x) {
            // Two pixels per byte, the even x in the high nibble: x = 3 goes to the low nibble of
            // byte 1.
            const unsigned shift = (x % 2 == 0) ? 4u : 0u;
            row[static_cast<std::size_t>(x / 2)] |=
                static_cast<std::uint8_t>((image.At(x, y) & 0x0Fu) << shift);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

Bytes EncodeIco8(const std::vector<IconImage>& images, const std::array<Rgb, 256>& palette)
{
    std::vector<Bytes> blobs;
    for (const IconImage& icon : images) {
        const int w = icon.indices.width, h = icon.indices.height;
        const std::uint32_t xorStride = StrideBytes(w, 8), andStride = StrideBytes(w, 1);
        const std::uint32_t h32 = static_cast<std::uint32_t>(h);
        Bytes blob;
        // The height counts XOR and AND bitmaps together, hence doubled.
        PutInfoHeader(blob, w, 2 * h, 8, (xorStride + andStride) * h32, 0);
        PutPalette(blob, palette);
        for (int y = h - 1; y >= 0; --y) {
            Bytes row(xorStride, 0);
            for (int x = 0; x < w; ++x) {
                row[static_cast<std::size_t>(x)] = icon.indices.At(x, y);
            }
            blob.insert(blob.end(), row.begin(), row.end());
        }
        for (int y = h - 1; y >= 0; --y) {
            Bytes row(andStride, 0);
            for (int x = 0; x < w; ++x) {
                // A set bit marks a transparent pixel; x = 9 sets mask 0x40 in byte 1.
                if (!icon.opaque[static_cast<std::size_t>(y * w + x)]) {
                    row[static_cast<std::size_t>(x / 8)] |=
                        static_cast<std::uint8_t>(0x80u >> (x % 8));
                }
            }
            blob.insert(blob.end(), row.begin(), row.end());
        }
        blobs.push_back(std::move(blob));
    }

    Bytes out;
    Put16le(out, 0);  // reserved
    Put16le(out, 1);  // type: icon
    Put16le(out, static_cast<unsigned>(images.size()));
    // The directory is a 6-byte header and one 16-byte entry per image; the first image's data
    // follows it, at 70 for four images.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const IndexedImage& px = images[i].indices;
        Put8(out, static_cast<unsigned>(px.width) & 0xFFu);  // 256 would be written as 0
        Put8(out, static_cast<unsigned>(px.height) & 0xFFu);
        Put8(out, 0);     // colour count: 0 means 256 or more
        Put8(out, 0);     // reserved
        Put16le(out, 1);  // planes
        Put16le(out, 8);  // bits per pixel
        Put32le(out, static_cast<std::uint32_t>(blobs[i].size()));
        Put32le(out, offset);
        offset += static_cast<std::uint32_t>(blobs[i].size());
    }
    for (const Bytes& blob : blobs) {
        out.insert(out.end(), blob.begin(), blob.end());
    }
    return out;
}

Bytes EncodePng(const RgbaImage& image)
{
    // Filter type 0 (none) in front of every row.
    Bytes raw;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
        // Each row starts with its filter byte, 0 for none.
        raw.push_back(0);
        const auto row = image.rgba.begin() +
                         static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * rowBytes);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }

    // zlib header: deflate, 32K window, no dictionary, "fastest" level; the
    // two bytes read as a big-endian number are a multiple of 31.
    Bytes zlib{0x78, 0x01};
    constexpr std::size_t kMaxStored = 65535;
    std::size_t pos = 0;
    // The do-while emits one final, empty stored block even when raw is empty.
    do {
        // 65535 is the most a stored block's 16-bit LEN can hold: 100000 bytes become blocks of
        // 65535 and 34465, the second marked final.
        const std::size_t len = std::min(kMaxStored, raw.size() - pos);
        const bool last = pos + len == raw.size();
        Put8(zlib, last ? 1u : 0u);  // BFINAL, BTYPE 00 = stored
        Put16le(zlib, static_cast<unsigned>(len));
        // NLEN is the one's complement of LEN, as the stored-block format requires.
        Put16le(zlib, static_cast<unsigned>(~len & 0xFFFFu));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                    raw.begin() + static_cast<std::ptrdiff_t>(pos + len));
        pos += len;
    } while (pos < raw.size());
    // The Adler-32 is of the uncompressed data and is written big-endian.
    Put32be(zlib, Adler32(raw));

    Bytes header;
    Put32be(header, static_cast<std::uint32_t>(image.width));
    Put32be(header, static_cast<std::uint32_t>(image.height));
    Put8(header, 8);  // bit depth
    Put8(header, 6);  // colour type: RGBA
    Put8(header, 0);  // compression
    Put8(header, 0);  // filter method
    Put8(header, 0);  // no interlace

    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", zlib);
    // IEND has no data, but its CRC over the type is still written.
    PutChunk(out, "IEND", {});
    return out;
}

}  // namespace artgen
