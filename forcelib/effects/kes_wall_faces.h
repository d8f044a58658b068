#pragma once
// Names for the bits of a wall mask, the faces of a wall that push. An
// ellipse has one band, an enclosure one band per side; each band has an
// inner face (toward the middle of the shape) and an outer one.
//
// The engine and the cursor clipping tell two cases apart today: the solid
// set, which makes the whole inside of the wall solid, and every other set,
// which makes only the band push.

#include "forcelib/kes_types.h"

constexpr DWORD kKesWallFaceInnerTop = 1u << 0;
constexpr DWORD kKesWallFaceInnerLeft = 1u << 1;
constexpr DWORD kKesWallFaceInnerRight = 1u << 2;
constexpr DWORD kKesWallFaceInnerBottom = 1u << 3;
constexpr DWORD kKesWallFaceOuterTop = 1u << 4;
constexpr DWORD kKesWallFaceOuterLeft = 1u << 5;
constexpr DWORD kKesWallFaceOuterRight = 1u << 6;
constexpr DWORD kKesWallFaceOuterBottom = 1u << 7;

// Every face: the band pushes on both sides.
constexpr DWORD kKesWallFacesAll = 0xFF;
// The set that makes the whole inside solid, as the solid discs and the
// boxes use it.
constexpr DWORD kKesWallFacesSolid =
    kKesWallFaceInnerLeft | kKesWallFaceInnerRight | kKesWallFaceOuterLeft | kKesWallFaceOuterRight;
static_assert(kKesWallFacesSolid == 102);
