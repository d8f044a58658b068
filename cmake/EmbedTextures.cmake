# Writes OUTPUT, a C++ source holding the built-in texture images (FILES, a
# list separated by '|') as byte arrays, each under its file name. Run at
# build time by the rule in CMakeLists.txt whenever an image changes.
#
#   cmake "-DFILES=a.png|b.png" -DOUTPUT=out.cpp -P EmbedTextures.cmake

cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" files "${FILES}")
set(arrays "")
set(rows "")
set(index 0)
foreach(file IN LISTS files)
    get_filename_component(name "${file}" NAME)
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR byte_count "${hex_length} / 2")
    string(REGEX REPLACE "(................................................................)" "\\1|" bytes "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" bytes "${bytes}")
    string(REPLACE "|" "\"\n    \"" bytes "${bytes}")
    string(APPEND arrays "constexpr char kImage${index}[] =\n    \"${bytes}\";\n")
    string(APPEND rows "    {\"${name}\", std::string_view(kImage${index}, ${byte_count})},\n")
    math(EXPR index "${index} + 1")
endforeach()

set(source "// Generated from res/textures by cmake/EmbedTextures.cmake; do not edit.
#include \"scene/scene_textures.h\"

namespace {
${arrays}
constexpr BuiltInTexture kTextures[] = {
${rows}};
}  // namespace

std::span<const BuiltInTexture> BuiltInTextures() { return kTextures; }
")
set(old "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL source)
    file(WRITE "${OUTPUT}" "${source}")
endif()
