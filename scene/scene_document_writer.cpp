// Writing a scene document, and telling two documents apart. The writer
// puts every field the shape's kind uses, one per line, so that a saved
// scene reads and compares well in a text editor and a diff; and nothing
// else, so that what it writes reads back to an equal document.

#include <nlohmann/json.hpp>

#include "forcelib/effects/kes_wall_faces.h"
#include "scene/scene_document.h"
#include "scene/scene_values.h"

namespace {

std::string Quoted(const std::string& text)
{
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Num(long long value) { return std::to_string(value); }

std::string PointText(POINT pt) { return "[" + Num(pt.x) + ", " + Num(pt.y) + "]"; }

std::string FacesText(DWORD dwFaces)
{
    if (dwFaces == kKesWallFacesSolid) {
        return "\"solid\"";
    }
    if (dwFaces == kKesWallFacesAll) {
        return "\"all\"";
    }
    std::string text;
    for (int bit = 0; bit < 8; ++bit) {
        if ((dwFaces & (DWORD{1} << bit)) != 0) {
            text += (text.empty() ? "\"" : ", \"") + std::string(SceneFaceName(bit)) + "\"";
        }
    }
    return "[" + text + "]";
}

void Field(std::string* pOut, const char* key, const std::string& value, bool bLast = false)
{
    *pOut += "      \"" + std::string(key) + "\": " + value + (bLast ? "\n" : ",\n");
}

const char* WaveformName(SceneWaveform waveform)
{
    switch (waveform) {
    case SceneWaveform::Sine:
        break;
    case SceneWaveform::Square:
        return "square";
    case SceneWaveform::Sawtooth:
        return "sawtooth";
    }
    return "sine";
}

void AddMaterials(const SceneShapeData& shape,
                  std::vector<std::pair<const char*, std::string>>* pFields)
{
    auto& fields = *pFields;
    if (shape.friction.has_value()) {
        fields.emplace_back("friction", "{\"static\": " + Num(shape.friction->dwStatic) +
                                            ", \"dynamic\": " + Num(shape.friction->dwDynamic) +
                                            "}");
    }
    if (shape.vibration.has_value()) {
        const SceneVibration& v = *shape.vibration;
        fields.emplace_back("vibration",
                            "{\"waveform\": \"" + std::string(WaveformName(v.waveform)) +
                                "\", \"frequency\": " + Num(v.dwFrequencyHz) +
                                ", \"magnitude\": " + Num(v.dwMagnitude) + ", \"direction\": " +
                                (v.lDirection == kSceneAcrossMotion ? std::string("\"across\"")
                                                                    : Num(v.lDirection)) +
                                "}");
    }
    if (shape.texture.has_value()) {
        const SceneTexture& t = *shape.texture;
        fields.emplace_back("texture",
                            "{\"image\": " + Quoted(t.strImage) + ", \"pixels_per_texel\": " +
                                Num(t.nPixelsPerTexel) + ", \"magnitude\": " + Num(t.dwMagnitude) +
                                ", \"saturation\": " + Num(t.dwSaturation) +
                                ", \"gain\": " + (t.bPressed ? "\"pressed\"" : "\"fixed\"") + "}");
    }
    if (shape.magnet.has_value()) {
        const SceneMagnet& m = *shape.magnet;
        fields.emplace_back(
            "magnet", "{\"target\": " + std::string(m.bOutline ? "\"outline\"" : "\"center\"") +
                          ", \"stiffness\": " + Num(m.lStiffness) + ", \"pull_off\": " +
                          Num(m.dwPullOff) + ", \"damping\": " + Num(m.dwDamping) + "}");
    }
    if (shape.spring.has_value()) {
        fields.emplace_back("spring", "{\"stiffness\": " + Num(shape.spring->lStiffness) +
                                          ", \"saturation\": " + Num(shape.spring->dwSaturation) +
                                          "}");
    }
    if (!shape.strCaption.empty()) {
        fields.emplace_back("caption", Quoted(shape.strCaption));
    }
    if (!shape.bClips) {
        fields.emplace_back("clip", "false");
    }
}

// The materials and the caption, equal field by field.
bool SameMaterials(const SceneShapeData& a, const SceneShapeData& b)
{
    const auto same = [](const auto& x, const auto& y, auto eq) {
        return x.has_value() == y.has_value() && (!x.has_value() || eq(*x, *y));
    };
    return a.strCaption == b.strCaption && a.bClips == b.bClips &&
           same(a.friction, b.friction,
                [](const SceneFriction& x, const SceneFriction& y) {
                    return x.dwStatic == y.dwStatic && x.dwDynamic == y.dwDynamic;
                }) &&
           same(a.vibration, b.vibration,
                [](const SceneVibration& x, const SceneVibration& y) {
                    return x.waveform == y.waveform && x.dwFrequencyHz == y.dwFrequencyHz &&
                           x.dwMagnitude == y.dwMagnitude && x.lDirection == y.lDirection;
                }) &&
           same(a.texture, b.texture,
                [](const SceneTexture& x, const SceneTexture& y) {
                    return x.strImage == y.strImage && x.nPixelsPerTexel == y.nPixelsPerTexel &&
                           x.dwMagnitude == y.dwMagnitude && x.dwSaturation == y.dwSaturation &&
                           x.bPressed == y.bPressed;
                }) &&
           same(a.magnet, b.magnet,
                [](const SceneMagnet& x, const SceneMagnet& y) {
                    return x.bOutline == y.bOutline && x.lStiffness == y.lStiffness &&
                           x.dwPullOff == y.dwPullOff && x.dwDamping == y.dwDamping;
                }) &&
           same(a.spring, b.spring, [](const SceneSpring& x, const SceneSpring& y) {
               return x.lStiffness == y.lStiffness && x.dwSaturation == y.dwSaturation;
           });
}

std::string ShapeText(const SceneShapeData& shape)
{
    std::string out = "    {\n";
    std::vector<std::pair<const char*, std::string>> fields;
    switch (shape.kind) {
    case SceneShapeKind::Disc:
        fields.emplace_back("type", "\"disc\"");
        fields.emplace_back("center", PointText(shape.ptCenter));
        fields.emplace_back("radius", Num(shape.nRadius));
        break;
    case SceneShapeKind::Ring:
        fields.emplace_back("type", "\"ring\"");
        break;
    case SceneShapeKind::Box:
        fields.emplace_back("type", "\"box\"");
        break;
    }
    if (shape.kind != SceneShapeKind::Disc) {
        const RECT& rc = shape.rcBounds;
        fields.emplace_back("bounds", "[" + Num(rc.left) + ", " + Num(rc.top) + ", " +
                                          Num(rc.right) + ", " + Num(rc.bottom) + "]");
    }
    fields.emplace_back("line", "\"" + SceneColourText(shape.crLine) + "\"");
    if (shape.kind != SceneShapeKind::Ring) {
        fields.emplace_back("fill", "\"" + SceneColourText(shape.crFill) + "\"");
        fields.emplace_back("pen", Num(shape.nLineWidth));
    }
    if (shape.walls.has_value()) {
        const SceneWalls& w = *shape.walls;
        std::string friction;
        if (w.dwStaticFriction != 0 || w.dwDynamicFriction != 0) {
            friction = ", \"static_friction\": " + Num(w.dwStaticFriction) +
                       ", \"dynamic_friction\": " + Num(w.dwDynamicFriction);
        }
        if (shape.kind == SceneShapeKind::Box) {
            fields.emplace_back("walls", "{\"stiffness\": " + Num(w.lStiffness) + friction + "}");
        } else {
            fields.emplace_back("walls", "{\"stiffness\": " + Num(w.lStiffness) +
                                             ", \"saturation\": " + Num(w.dwSaturation) +
                                             ", \"width\": " + Num(w.nWidth) + ", \"faces\": " +
                                             FacesText(w.dwFaces) + friction + "}");
        }
    }
    if (shape.kind == SceneShapeKind::Disc && shape.damper.has_value()) {
        fields.emplace_back("damper", "{\"damping\": " + Num(shape.damper->dwDamping) +
                                          ", \"saturation\": " + Num(shape.damper->dwSaturation) +
                                          "}");
    }
    if (shape.kind == SceneShapeKind::Box && shape.grid.has_value()) {
        fields.emplace_back("grid", "{\"x\": " + Num(shape.grid->nSpacingX) +
                                        ", \"y\": " + Num(shape.grid->nSpacingY) + "}");
    }
    AddMaterials(shape, &fields);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        Field(&out, fields[i].first, fields[i].second, i + 1 == fields.size());
    }
    return out + "    }";
}

bool SameWalls(SceneShapeKind kind, const std::optional<SceneWalls>& a,
               const std::optional<SceneWalls>& b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    if (!a.has_value()) {
        return true;
    }
    if (a->dwStaticFriction != b->dwStaticFriction ||
        a->dwDynamicFriction != b->dwDynamicFriction) {
        return false;
    }
    if (kind == SceneShapeKind::Box) {
        return a->lStiffness == b->lStiffness;
    }
    return a->lStiffness == b->lStiffness && a->dwSaturation == b->dwSaturation &&
           a->nWidth == b->nWidth && a->dwFaces == b->dwFaces;
}

// Equal in every field the kind uses; the rest is never written or built.
bool SameShape(const SceneShapeData& a, const SceneShapeData& b)
{
    if (a.kind != b.kind || a.crLine != b.crLine || !SameWalls(a.kind, a.walls, b.walls) ||
        !SameMaterials(a, b)) {
        return false;
    }
    const bool bFilled = a.crFill == b.crFill && a.nLineWidth == b.nLineWidth;
    switch (a.kind) {
    case SceneShapeKind::Disc:
        return bFilled && a.ptCenter == b.ptCenter && a.nRadius == b.nRadius &&
               a.damper.has_value() == b.damper.has_value() &&
               (!a.damper.has_value() || (a.damper->dwDamping == b.damper->dwDamping &&
                                          a.damper->dwSaturation == b.damper->dwSaturation));
    case SceneShapeKind::Ring:
        return a.rcBounds == b.rcBounds;
    case SceneShapeKind::Box:
        return bFilled && a.rcBounds == b.rcBounds && a.grid.has_value() == b.grid.has_value() &&
               (!a.grid.has_value() ||
                (a.grid->nSpacingX == b.grid->nSpacingX && a.grid->nSpacingY == b.grid->nSpacingY));
    }
    return false;
}

}  // namespace

std::string WriteSceneDocument(const SceneDocument& document)
{
    std::string out = "{\n";
    out += "  \"format\": \"shapery-scene\",\n";
    out += "  \"version\": 1,\n";
    out += "  \"title\": " + Quoted(document.strTitle) + ",\n";
    if (!document.strPrompt.empty()) {
        out += "  \"prompt\": " + Quoted(document.strPrompt) + ",\n";
    }
    out += "  \"clip_cursor\": " + std::string(document.bClipCursor ? "true" : "false") + ",\n";
    out += "  \"shapes\": [";
    for (std::size_t i = 0; i < document.shapes.size(); ++i) {
        out += (i == 0 ? "\n" : ",\n") + ShapeText(document.shapes[i]);
    }
    out += document.shapes.empty() ? "]" : "\n  ]";
    if (document.crease.has_value()) {
        const SceneCreaseRule& rule = *document.crease;
        out += ",\n  \"crease\": {\"shapes\": [" + Num(rule.nFirst) + ", " + Num(rule.nSecond) +
               "], \"points\": [" + PointText(rule.ptA) + ", " + PointText(rule.ptB) + "]}";
    }
    out += "\n}\n";
    return out;
}

bool operator==(const SceneDocument& a, const SceneDocument& b)
{
    if (a.strTitle != b.strTitle || a.strPrompt != b.strPrompt || a.bClipCursor != b.bClipCursor ||
        a.shapes.size() != b.shapes.size() || a.crease.has_value() != b.crease.has_value()) {
        return false;
    }
    for (std::size_t i = 0; i < a.shapes.size(); ++i) {
        if (!SameShape(a.shapes[i], b.shapes[i])) {
            return false;
        }
    }
    if (a.crease.has_value()) {
        const SceneCreaseRule& x = *a.crease;
        const SceneCreaseRule& y = *b.crease;
        return x.nFirst == y.nFirst && x.nSecond == y.nSecond && x.ptA == y.ptA && x.ptB == y.ptB;
    }
    return true;
}
