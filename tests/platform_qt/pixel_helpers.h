#pragma once
// Small readers of QImage pixels shared by the drawing tests.

#include <QImage>
#include <QRect>
#include <QRgb>

#include "platform/win_types.h"

namespace pixels {

// The colour a COLORREF should leave in a Format_RGB32 image.
inline QRgb FromColorRef(COLORREF cr) { return qRgb(GetRValue(cr), GetGValue(cr), GetBValue(cr)); }

inline QImage Filled(int width, int height, QRgb background)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(background);
    return img;
}

// Bounding box of every pixel that differs from background; empty if none.
inline QRect BoundsOfChanged(const QImage& img, QRgb background)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixel(x, y) != background) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

inline int CountOf(const QImage& img, QRgb color)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            n += img.pixel(x, y) == color ? 1 : 0;
        }
    }
    return n;
}

// A busy pattern, so that an inversion that touches the wrong pixel or
// leaves one out shows up.
inline QImage Pattern(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto r = static_cast<unsigned>(x * 37 + y * 11) & 0xFFu;
            const auto g = static_cast<unsigned>(x * 5 + y * 71) & 0xFFu;
            const auto b = static_cast<unsigned>(x * y + 3) & 0xFFu;
            img.setPixel(x, y, qRgb(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)));
        }
    }
    return img;
}

}  // namespace pixels
