#pragma once
// A scene as data: what a scene document holds, read from and written to its
// JSON text, and the shapes built from it. The built-in scenes are documents
// too (scene/scene_table.h). No toolkit here.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forcelib/effects/kes_materials.h"
#include "platform/win_types.h"

class CShapeScene;
class CKesDevice;

enum class SceneShapeKind { Disc, Ring, Box };

// The walls a shape pushes with. Values are at full strength; the force
// level scales them when effects are made.
struct SceneWalls {
    LONG lStiffness = 0;     // force units; the sign says which way it pushes
    DWORD dwSaturation = 0;  // force units, the most the wall gives
    int nWidth = 0;          // pixels of the band that pushes (disc, ring)
    DWORD dwFaces = 0;       // which faces push, as the engine's wall mask
    // Friction on the faces that push, as coefficients in thousandths.
    DWORD dwStaticFriction = 0;
    DWORD dwDynamicFriction = 0;
};

// A damper that runs while the probe is inside a disc.
struct SceneDamper {
    DWORD dwDamping = 0;
    DWORD dwSaturation = 0;
};

// Grid lines ruled over a box and felt as detents; 0 = no lines that way.
struct SceneGrid {
    int nSpacingX = 0;  // pixels between vertical lines
    int nSpacingY = 0;  // pixels between horizontal lines
};

// A patch of the desk with friction over the shape: the force the hand
// must pull with to break free, and the force holding back a sliding hand.
struct SceneFriction {
    DWORD dwStatic = 0;
    DWORD dwDynamic = 0;
};

enum class SceneWaveform { Sine, Square, Sawtooth };

// A vibration that plays while the probe is over the shape.
struct SceneVibration {
    SceneWaveform waveform = SceneWaveform::Sine;
    DWORD dwFrequencyHz = 0;
    DWORD dwMagnitude = 0;
    LONG lDirection = 0;  // degrees from +x toward +y, or kSceneAcrossMotion
};
constexpr LONG kSceneAcrossMotion = -1;

// A height map laid over the shape from its top-left corner, repeated.
struct SceneTexture {
    std::string strImage;  // a file name: a built-in texture, or one beside the document
    int nPixelsPerTexel = 1;
    DWORD dwMagnitude = 0;
    DWORD dwSaturation = 0;
    bool bPressed = false;  // scaled by how hard the hand presses into the walls
    KesHeightMapPtr pMap;   // the decoded image; null until found
};

// A magnet that pulls the hand to the shape's centre or onto its outline.
struct SceneMagnet {
    bool bOutline = false;
    LONG lStiffness = 0;
    DWORD dwPullOff = 0;
    DWORD dwDamping = 0;
};

// A rubber band from the disc's centre that reaches as far as its rim.
struct SceneSpring {
    LONG lStiffness = 0;
    DWORD dwSaturation = 0;
};

struct SceneShapeData {
    SceneShapeKind kind = SceneShapeKind::Disc;
    COLORREF crLine = 0;
    COLORREF crFill = 0;        // disc and box
    int nLineWidth = 1;         // the pen
    POINT ptCenter{0, 0};       // disc and ring
    int nRadius = 0;            // disc
    RECT rcBounds{0, 0, 0, 0};  // ring (its ellipse's box) and box
    std::optional<SceneWalls> walls;
    std::optional<SceneDamper> damper;  // disc only
    std::optional<SceneGrid> grid;      // box only
    std::string strCaption;             // drawn below the shape; may be empty
    bool bClips = true;                 // solid to the cursor while clipping is on
    // Materials: at most one of damper, grid, friction, vibration and
    // texture, which play while the probe is over the shape.
    std::optional<SceneFriction> friction;    // disc and box
    std::optional<SceneVibration> vibration;  // disc and box
    std::optional<SceneTexture> texture;      // disc and box
    std::optional<SceneMagnet> magnet;        // every kind
    std::optional<SceneSpring> spring;        // disc only
};

// After the cursor-constraint pass: when the clip made by list position
// nFirst or nSecond lands inside the other, the point goes to whichever of
// ptA and ptB is nearer to where the pointer was.
struct SceneCreaseRule {
    int nFirst = 0;
    int nSecond = 0;
    POINT ptA{0, 0};
    POINT ptB{0, 0};
};

struct SceneDocument {
    std::string strTitle;   // the window's title while the scene shows
    std::string strPrompt;  // the status-bar prompt of its View item; may be empty
    bool bClipCursor = true;
    std::vector<SceneShapeData> shapes;
    std::optional<SceneCreaseRule> crease;
};

// The limits a document is held to.
constexpr std::size_t kSceneMaxBytes = 1024 * 1024;
constexpr std::size_t kSceneMaxShapes = 256;
constexpr int kSceneMaxCoordinate = 32767;

// Reads a document's text. On failure returns false, leaves *pDocument as it
// was and sets *pError to one line without the file's name: either
// "line L, column C: what is wrong" for a syntax error, or
// "shapes[2].radius: must be a whole number from 1 to 4000" for a value.
bool ReadSceneDocument(std::string_view text, SceneDocument* pDocument, std::string* pError);

// The document's text, which reads back to an equal document.
std::string WriteSceneDocument(const SceneDocument& document);

bool operator==(const SceneDocument& a, const SceneDocument& b);

// Decodes the images of the document's textures that are not decoded yet:
// a built-in texture by its name, else the file of that name in strFolder
// (empty: built-in textures only). Returns false with "shapes[2].texture.image:
// what is wrong" in *pError at the first that cannot be had.
bool LoadSceneTextures(SceneDocument* pDocument, const std::string& strFolder, std::string* pError);

// Fills an empty scene with the document's shapes, in list order, with their
// effects' parameters at the current force strength. pDevice may be null.
void BuildSceneShapes(CShapeScene* pScene, const SceneDocument& document, CKesDevice* pDevice);
