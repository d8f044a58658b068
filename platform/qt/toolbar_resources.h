#pragma once
// The toolbar record (its command list) and its image strip.

#include <QImage>
#include <QPixmap>

#include <vector>

#include "platform/win_types.h"

class QByteArray;
class QPalette;

struct ToolBarRecord {
    WORD version = 0;
    WORD imageWidth = 0;  // as declared; the real images are 32 x 32
    WORD imageHeight = 0;
    std::vector<UINT> items;  // command ids; 0 is a separator

    // Buttons take the strip's images in order; separators take none.
    int ButtonCount() const;
};

// Expects version 1 and exactly as many bytes as the item count announces.
bool ParseToolBarRecord(const QByteArray& bytes, ToolBarRecord* out);
bool LoadToolBarRecord(UINT id, ToolBarRecord* out);

inline constexpr int kToolBarImageSize = 32;

// The toolbar strip in Format_RGB32 with its four button colours replaced by
// the palette's (see MapButtonColours). A null image when it cannot be read.
QImage LoadToolBarBitmap(UINT id, const QPalette& palette);

// Replaces black by ButtonText, dark grey (128,128,128) by Dark, light grey
// (192,192,192) by Button and white by Light, in one pass so that a replaced
// pixel is never replaced again. Returns the result in Format_RGB32.
QImage MapButtonColours(const QImage& image, const QPalette& palette);

// Cuts `count` square images of kToolBarImageSize from the strip's top-left,
// one every kToolBarImageSize pixels. Empty when the strip is too small.
std::vector<QPixmap> CutImageStrip(const QImage& strip, int count);
