#pragma once
// A drawing context that paints into an RGB pixel buffer, so that the tool
// shows each shape exactly as its Draw paints it, without any toolkit.

#include <cstdint>
#include <vector>

#include "platform/cdc.h"

struct Rgb8 {
    std::uint8_t r = 255, g = 255, b = 255;
};

class CSoftDC : public CDC {
public:
    CSoftDC(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Rgb8& At(int x, int y) { return m_pixels[Index(x, y)]; }
    const Rgb8& At(int x, int y) const { return m_pixels[Index(x, y)]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    void Plot(int x, int y, Rgb8 c)
    {
        if (Contains(x, y)) {
            At(x, y) = c;
        }
    }
    // A one-pixel line including both ends, for overlays.
    void Line(int x0, int y0, int x1, int y1, Rgb8 c);

protected:
    BOOL DoEllipse(const RECT& rc) override;
    BOOL DoRectangle(const RECT& rc) override;
    BOOL DoLine(POINT from, POINT to) override;

private:
    std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(x);
    }

    int m_width;
    int m_height;
    std::vector<Rgb8> m_pixels;
};

Rgb8 ToRgb8(COLORREF c);
