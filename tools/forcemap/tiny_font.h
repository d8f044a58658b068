#pragma once
// A 5 x 7 pixel font for the legend: capitals, digits and a little
// punctuation. Other characters are drawn as blanks.

#include <string_view>

#include "soft_dc.h"

// Draws text with its top-left corner at (x, y), each pixel of the font
// 'scale' pixels wide; returns the x after the text.
int DrawText(CSoftDC& dc, int x, int y, std::string_view text, Rgb8 colour, int scale = 1);
