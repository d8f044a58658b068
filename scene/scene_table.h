#pragma once
// The scenes the program can show: the built-in scene documents, in menu
// order, and the one document the user has opened, if any. Everything that
// lists, names, builds or selects a scene reads these rows: the application's
// commands and titles, the frame's View menu and radio group, the force-map
// tool, the tests and the benchmarks.

#include <memory>
#include <span>

#include "platform/win_types.h"
#include "scene/scene_document.h"

struct SceneRow {
    UINT nCommand;         // the View command that shows the scene; also its id
    const char* pszKey;    // its name on command lines, lower case ("" for an opened document)
    const char* pszTitle;  // the main window's title while it shows (the document's)
    BOOL bClipCursor;      // Cursor Clipping on entering the scene
    std::shared_ptr<const SceneDocument> pDocument;
};

// The built-in scenes in menu order; the first is the scene at program start.
std::span<const SceneRow> Scenes();

// The command of the opened document's View item.
constexpr UINT ID_VIEW_OPENED_SCENE = 32790;

// The row of a View command (a built-in scene or the opened document), or
// null for any other id.
const SceneRow* FindScene(UINT nCommand);
// The built-in row whose pszKey is pszKey, or null.
const SceneRow* FindSceneByKey(const char* pszKey);

// Makes pDocument the opened document (ID_VIEW_OPENED_SCENE), replacing any
// other; null closes it. A scene built from the old one keeps its own copy.
void SetOpenedScene(std::shared_ptr<const SceneDocument> pDocument);
// The opened document's row, or null.
const SceneRow* OpenedScene();
