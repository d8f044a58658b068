#pragma once
// The demo scenes, one row each. Everything that lists, names, builds or
// selects a scene reads this table: the application's commands and titles,
// the frame's radio group, the force-map tool, the tests and the benchmarks.

#include <span>

#include "platform/win_types.h"

class CShapeScene;
class CKesDevice;

// Fills an empty scene with the scene's shapes. pDevice may be null.
using SceneBuildFn = void (*)(CShapeScene* pScene, CKesDevice* pDevice);
// Runs after shape nTaken of the scene took a point during the cursor-
// constraint pass: ptIn is the point before the pass, *pPoint where the shape
// put it. May move the point again.
using SceneAfterClipFn = void (*)(CShapeScene* pScene, int nTaken, POINT ptIn, POINT* pPoint);

struct SceneRow {
    UINT nCommand;         // the View command that shows the scene; also its id
    const char* pszKey;    // its name on command lines, lower case
    const char* pszTitle;  // the main window's title while it shows
    BOOL bClipCursor;      // Cursor Clipping on entering the scene
    SceneBuildFn pfnBuild;
    SceneAfterClipFn pfnAfterClip;  // null: the first shape's answer stands
};

// In menu order; the first row is the scene at program start.
std::span<const SceneRow> Scenes();

// The row of a View command, or null for any other id.
const SceneRow* FindScene(UINT nCommand);
// The row whose pszKey is pszKey, or null.
const SceneRow* FindSceneByKey(const char* pszKey);
