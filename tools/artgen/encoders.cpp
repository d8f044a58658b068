#include "encoders.h"

#include <algorithm>
#include <cstddef>

namespace artgen {
namespace {

void put8(Bytes& out, unsigned v) { out.push_back(static_cast<std::uint8_t>(v & 0xFFu)); }

void put16le(Bytes& out, unsigned v)
{
    put8(out, v);
    put8(out, v >> 8);
}

void put32le(Bytes& out, std::uint32_t v)
{
    put16le(out, v & 0xFFFFu);
    put16le(out, v >> 16);
}

void put32be(Bytes& out, std::uint32_t v)
{
    put8(out, v >> 24);
    put8(out, v >> 16);
    put8(out, v >> 8);
    put8(out, v);
}

// Windows DIB rows are padded to whole 32-bit words.
std::uint32_t strideBytes(int width, int bitsPerPixel)
{
    return static_cast<std::uint32_t>((width * bitsPerPixel + 31) / 32 * 4);
}

void putInfoHeader(Bytes& out, int width, int height, unsigned bitCount, std::uint32_t imageSize,
                   std::uint32_t coloursUsed)
{
    put32le(out, 40);  // biSize
    put32le(out, static_cast<std::uint32_t>(width));
    put32le(out, static_cast<std::uint32_t>(height));
    put16le(out, 1);  // biPlanes
    put16le(out, bitCount);
    put32le(out, 0);  // biCompression = BI_RGB
    put32le(out, imageSize);
    put32le(out, 0);  // biXPelsPerMeter
    put32le(out, 0);  // biYPelsPerMeter
    put32le(out, coloursUsed);
    put32le(out, 0);  // biClrImportant
}

template <std::size_t N>
void putPalette(Bytes& out, const std::array<Rgb, N>& palette)
{
    for (const Rgb& c : palette) {  // RGBQUAD order
        put8(out, c.b);
        put8(out, c.g);
        put8(out, c.r);
        put8(out, 0);
    }
}

void putChunk(Bytes& out, const char (&type)[5], const Bytes& data)
{
    put32be(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32be(out, crc32(std::span(out).subspan(typeAt)));
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc)
{
    crc = ~crc;
    for (std::uint8_t byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

std::uint32_t adler32(std::span<const std::uint8_t> data)
{
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

Bytes encodeBmp4(const IndexedImage& image, const std::array<Rgb, 16>& palette)
{
    const std::uint32_t stride = strideBytes(image.width, 4);
    const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(image.height);
    const std::uint32_t pixelOffset = 14 + 40 + 16 * 4;

    Bytes out;
    put8(out, 'B');
    put8(out, 'M');
    put32le(out, pixelOffset + imageSize);
    put32le(out, 0);  // two reserved words
    put32le(out, pixelOffset);
    putInfoHeader(out, image.width, image.height, 4, imageSize, 16);
    putPalette(out, palette);
    for (int y = image.height - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < image.width; ++x) {
            const unsigned shift = (x % 2 == 0) ? 4u : 0u;
            row[static_cast<std::size_t>(x / 2)] |=
                static_cast<std::uint8_t>((image.at(x, y) & 0x0Fu) << shift);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

Bytes encodeIco8(const std::vector<IconImage>& images, const std::array<Rgb, 256>& palette)
{
    std::vector<Bytes> blobs;
    for (const IconImage& icon : images) {
        const int w = icon.indices.width, h = icon.indices.height;
        const std::uint32_t xorStride = strideBytes(w, 8), andStride = strideBytes(w, 1);
        const std::uint32_t h32 = static_cast<std::uint32_t>(h);
        Bytes blob;
        // The height counts XOR and AND bitmaps together, hence doubled.
        putInfoHeader(blob, w, 2 * h, 8, (xorStride + andStride) * h32, 0);
        putPalette(blob, palette);
        for (int y = h - 1; y >= 0; --y) {
            Bytes row(xorStride, 0);
            for (int x = 0; x < w; ++x) {
                row[static_cast<std::size_t>(x)] = icon.indices.at(x, y);
            }
            blob.insert(blob.end(), row.begin(), row.end());
        }
        for (int y = h - 1; y >= 0; --y) {
            Bytes row(andStride, 0);
            for (int x = 0; x < w; ++x) {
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
    put16le(out, 0);  // reserved
    put16le(out, 1);  // type: icon
    put16le(out, static_cast<unsigned>(images.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const IndexedImage& px = images[i].indices;
        put8(out, static_cast<unsigned>(px.width) & 0xFFu);  // 256 would be written as 0
        put8(out, static_cast<unsigned>(px.height) & 0xFFu);
        put8(out, 0);     // colour count: 0 means 256 or more
        put8(out, 0);     // reserved
        put16le(out, 1);  // planes
        put16le(out, 8);  // bits per pixel
        put32le(out, static_cast<std::uint32_t>(blobs[i].size()));
        put32le(out, offset);
        offset += static_cast<std::uint32_t>(blobs[i].size());
    }
    for (const Bytes& blob : blobs) {
        out.insert(out.end(), blob.begin(), blob.end());
    }
    return out;
}

Bytes encodePng(const RgbaImage& image)
{
    // Filter type 0 (none) in front of every row.
    Bytes raw;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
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
    do {
        const std::size_t len = std::min(kMaxStored, raw.size() - pos);
        const bool last = pos + len == raw.size();
        put8(zlib, last ? 1u : 0u);  // BFINAL, BTYPE 00 = stored
        put16le(zlib, static_cast<unsigned>(len));
        put16le(zlib, static_cast<unsigned>(~len & 0xFFFFu));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                    raw.begin() + static_cast<std::ptrdiff_t>(pos + len));
        pos += len;
    } while (pos < raw.size());
    put32be(zlib, adler32(raw));

    Bytes header;
    put32be(header, static_cast<std::uint32_t>(image.width));
    put32be(header, static_cast<std::uint32_t>(image.height));
    put8(header, 8);  // bit depth
    put8(header, 6);  // colour type: RGBA
    put8(header, 0);  // compression
    put8(header, 0);  // filter method
    put8(header, 0);  // no interlace

    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", zlib);
    putChunk(out, "IEND", {});
    return out;
}

}  // namespace artgen
