#pragma once
// The texts of the built-in scene documents, built into the program from
// res/scenes/ in the order of res/scenes/scenes.list. scene/scene_table.cpp
// reads them into the scene table; the tests read every one.

#include <span>
#include <string_view>

#include "platform/win_types.h"

struct BuiltInSceneText {
    const char* pszKey;     // the file name without ".json": the scene's name on command lines
    UINT nCommand;          // the View command that shows the scene
    std::string_view text;  // the document
};

std::span<const BuiltInSceneText> BuiltInSceneTexts();
