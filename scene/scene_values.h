#pragma once
// What the reader, the writer and the builder of scene documents agree on:
// colour text, face names, each kind's defaults and derived geometry.

#include <optional>
#include <string>
#include <string_view>

#include "platform/win_types.h"
#include "scene/scene_document.h"

// "#rrggbb", either case, to a colour; anything else is nullopt.
std::optional<COLORREF> SceneColourFromText(std::string_view text);
// The colour as "#rrggbb" in lower case.
std::string SceneColourText(COLORREF cr);

// The wall-mask bit of a face name ("outer-left"), or nullopt.
std::optional<DWORD> SceneFaceFromName(std::string_view name);
// The face name of one wall-mask bit (0 to 7).
const char* SceneFaceName(int nBit);
// Every face name, quoted and separated by commas, for messages.
std::string SceneFaceNamesText();

// A shape of the kind with every optional field at its default.
SceneShapeData SceneShapeDefaults(SceneShapeKind kind);
// Sets what follows from the geometry: a disc's bounds from its centre and
// radius, a ring's centre from its bounds.
void SceneSettleGeometry(SceneShapeData* pShape);
// A box's walls: only the stiffness is the document's.
SceneWalls SceneBoxWalls(LONG lStiffness);
// The walls the shape is built with: its own, or those of a shape whose
// document gives none (no force; a disc solid, a ring open inside).
SceneWalls SceneWallsOf(const SceneShapeData& shape);
