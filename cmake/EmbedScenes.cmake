# Writes OUTPUT, a C++ source holding the built-in scene documents listed in
# LIST (res/scenes/scenes.list) as byte arrays, in list order, each with its
# key (the file name without ".json") and its View command number. Run at
# build time by the rule in CMakeLists.txt, which reruns it whenever the list
# or any listed document changes.
#
#   cmake -DLIST=res/scenes/scenes.list -DOUTPUT=out.cpp -P EmbedScenes.cmake

cmake_minimum_required(VERSION 3.25)

# The first command number of scenes listed without one; clear of every id
# in platform/resource_ids.h.
set(AUTO_FIRST 33000)

get_filename_component(dir "${LIST}" DIRECTORY)
file(STRINGS "${LIST}" lines)
set(arrays "")
set(rows "")
set(index 0)
set(seen_commands "")
set(seen_keys "")
foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
        continue()
    endif()
    if(NOT line MATCHES "^([a-z0-9_-]+)\\.json([ \t]+([0-9]+))?$")
        message(FATAL_ERROR "${LIST}: \"${line}\": want a file name like name.json, then optionally a command number")
    endif()
    set(key "${CMAKE_MATCH_1}")
    set(command "${CMAKE_MATCH_3}")
    if(command STREQUAL "")
        math(EXPR command "${AUTO_FIRST} + ${index}")
    endif()
    if(command EQUAL 32790)
        message(FATAL_ERROR "${LIST}: command 32790 is the opened document's (scene/scene_table.h)")
    endif()
    if(key IN_LIST seen_keys)
        message(FATAL_ERROR "${LIST}: ${key}.json is listed twice")
    endif()
    if(command IN_LIST seen_commands)
        message(FATAL_ERROR "${LIST}: command ${command} is given to two scenes")
    endif()
    list(APPEND seen_keys "${key}")
    list(APPEND seen_commands "${command}")

    file(READ "${dir}/${key}.json" hex HEX)
    # Every byte as a \x escape, in string literals of 32 bytes a line: the
    # table below is then constant, ready before any static constructor runs.
    string(LENGTH "${hex}" hex_length)
    math(EXPR byte_count "${hex_length} / 2")
    string(REGEX REPLACE "(................................................................)" "\\1|" bytes "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" bytes "${bytes}")
    string(REPLACE "|" "\"\n    \"" bytes "${bytes}")
    string(APPEND arrays "constexpr char kText${index}[] =\n    \"${bytes}\";\n")
    string(APPEND rows "    {\"${key}\", ${command}, std::string_view(kText${index}, ${byte_count})},\n")
    math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
    message(FATAL_ERROR "${LIST}: lists no scene; the program needs one to start with")
endif()

set(source "// Generated from res/scenes/scenes.list by cmake/EmbedScenes.cmake; do not edit.
#include \"scene/builtin_scene_texts.h\"

namespace {
${arrays}
constexpr BuiltInSceneText kScenes[] = {
${rows}};
}  // namespace

std::span<const BuiltInSceneText> BuiltInSceneTexts() { return kScenes; }
")
# Only a changed text is written, so that an unchanged one rebuilds nothing.
set(old "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL source)
    file(WRITE "${OUTPUT}" "${source}")
endif()
