#pragma once
// Texture images: greyscale height maps decoded from PNG files, black low
// and white high. The built-in ones are part of the program (res/textures);
// a scene document may also name a file beside itself.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "forcelib/effects/kes_materials.h"

struct BuiltInTexture {
    const char* pszName;     // the file name, "fine.png"
    std::string_view bytes;  // the PNG file
};

std::span<const BuiltInTexture> BuiltInTextures();

// The largest image a texture may be, each way, and the largest file.
constexpr int kTextureMaxSide = 1024;
constexpr std::size_t kTextureMaxFileBytes = 4 * 1024 * 1024;

// Decodes a PNG file of any colour type to heights from 0 to 1 (colours by
// their luminance; transparency is ignored). Returns null and sets *pError
// to what is wrong when it is no PNG, is damaged or is too large.
KesHeightMapPtr DecodeHeightMap(std::string_view png, std::string* pError);

// The built-in texture of that file name, decoded once; null if there is
// none.
KesHeightMapPtr FindBuiltInTexture(std::string_view name);
// The names of the built-in textures, quoted and separated by commas.
std::string BuiltInTextureNamesText();
