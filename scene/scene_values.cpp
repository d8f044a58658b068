/*
 * Converts between scene-document text and values. Colours are parsed from "#rrggbb" digit pair by
 * digit pair and printed back in lower case. Face names map to single wall-mask bits through one
 * ordered table. It also supplies per-kind defaults, fills in geometry that one field derives from
 * another, and picks the walls a shape is built with; a box's walls are fixed except for their
 * stiffness.
 */
#include "scene/scene_values.h"

#include <array>
#include <cstdio>

#include "forcelib/effects/kes_wall_faces.h"

namespace {

// In wall-mask bit order.
constexpr std::array<const char*, 8> kFaceNames{
    "inner-top", "inner-left", "inner-right", "inner-bottom",
    "outer-top", "outer-left", "outer-right", "outer-bottom",
};

// Value of one hex digit in either case, or -1, which the caller treats as a parse failure.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<COLORREF> SceneColourFromText(std::string_view text)
{
    // Only '#' followed by exactly six characters gets past this, so "#fff" or a trailing space
    // fails here.
    if (text.size() != 7 || text[0] != '#') {
        return std::nullopt;
    }
    std::array<BYTE, 3> rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        // Pair i sits at positions 1+2i and 2+2i: for "#1a2B3c", i = 1 reads '2' and 'B', giving
        // 2*16+11 = 43.
        const int hi = HexDigit(text[1 + 2 * i]);
        const int lo = HexDigit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        rgb[i] = static_cast<BYTE>(hi * 16 + lo);
    }
    return RGB(rgb[0], rgb[1], rgb[2]);
}

std::string SceneColourText(COLORREF cr)
{
    std::array<char, 8> text{};
    // Eight chars hold '#', six digits and the terminator; each channel is at most 255, so %02x
    // always prints exactly two digits.
    std::snprintf(text.data(), text.size(), "#%02x%02x%02x", GetRValue(cr), GetGValue(cr),
                  GetBValue(cr));
    return text.data();
}

std::optional<DWORD> SceneFaceFromName(std::string_view name)
{
    for (std::size_t i = 0; i < kFaceNames.size(); ++i) {
        if (name == kFaceNames[i]) {
            // The table index is the bit number: "outer-left" at index 5 gives 1 << 5 = 32.
            return DWORD{1} << i;
        }
    }
    return std::nullopt;
}

// at() throws std::out_of_range for a bit outside 0 to 7 instead of reading past the table.
const char* SceneFaceName(int nBit) { return kFaceNames.at(static_cast<std::size_t>(nBit)); }

std::string SceneFaceNamesText()
{
    std::string text;
    for (const char* name : kFaceNames) {
        // The first name gets no leading comma, so the text reads "inner-top", "inner-left", and
        // so on.
        text += (text.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    }
    return text;
}

SceneShapeData SceneShapeDefaults(SceneShapeKind kind)
{
    SceneShapeData shape;
    shape.kind = kind;
    shape.crLine = RGB(0, 0, 0);
    // A ring's fill defaults to black, every other kind's to white.
    shape.crFill = kind == SceneShapeKind::Ring ? RGB(0, 0, 0) : RGB(255, 255, 255);
    shape.nLineWidth = 1;
    return shape;
}

void SceneSettleGeometry(SceneShapeData* pShape)
{
    if (pShape->kind == SceneShapeKind::Disc) {
        const POINT c = pShape->ptCenter;
        const int r = pShape->nRadius;
        pShape->rcBounds = RECT{c.x - r, c.y - r, c.x + r, c.y + r};
    } else if (pShape->kind == SceneShapeKind::Ring) {
        const RECT& rc = pShape->rcBounds;
        // Integer division truncates toward zero: bounds {0, 0, 5, 5} give centre (2, 2).
        pShape->ptCenter = POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
}

SceneWalls SceneBoxWalls(LONG lStiffness)
{
    return SceneWalls{lStiffness, 10000, 50, kKesWallFacesSolid};
}

SceneWalls SceneWallsOf(const SceneShapeData& shape)
{
    if (shape.kind == SceneShapeKind::Box) {
        // A box keeps only the stiffness of its own walls, or 0 when it has none; every other
        // value comes from SceneBoxWalls.
        return SceneBoxWalls(shape.walls.has_value() ? shape.walls->lStiffness : 0);
    }
    if (shape.walls.has_value()) {
        return *shape.walls;
    }
    return SceneWalls{0, 0, 0,
                      shape.kind == SceneShapeKind::Disc ? kKesWallFacesSolid : kKesWallFacesAll};
}
