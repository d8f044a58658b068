// Reading a scene document: the JSON text is parsed into a tree by a SAX
// handler of our own, which refuses what the tree could not tell us later
// (duplicate keys, deep nesting, numbers that are not finite), and the tree
// is then checked field by field into a SceneDocument. Nothing is written to
// the caller's document until every field has passed.

#include "scene/scene_document.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "forcelib/effects/kes_wall_faces.h"
#include "scene/scene_textures.h"
#include "scene/scene_values.h"

namespace {

using Json = nlohmann::json;

// The exact value the root's "format" field must equal; ReadDocument compares it before reading
// any other field, so a JSON object of some other kind is refused with a single message.
constexpr const char* kFormat = "shapery-scene";
// The highest version this reader accepts: a whole-number version from 1 up to this value is read,
// and anything above it gets the newer-version refusal instead of field errors.
constexpr int kVersion = 1;
// Our documents nest five deep at most (shapes, a shape, its walls, their
// faces); a little room, and no more, for what we refuse by name.
constexpr std::size_t kMaxDepth = 8;
// The text limits count bytes of the string, not characters; the integer limits that follow are
// inclusive upper bounds handed to Checker::Int as its hi.
constexpr std::size_t kMaxTitleBytes = 200;
constexpr std::size_t kMaxPromptBytes = 500;
constexpr int kMaxRadius = 4000;
constexpr int kMaxPen = 50;
constexpr int kMaxWallWidth = 4000;
constexpr int kMaxSpacing = 4000;
constexpr int kMaxForce = 10000;
constexpr int kMaxCaptionBytes = 100;
constexpr int kMaxFriction = 2000;  // thousandths: a coefficient of 2
constexpr int kMaxFrequencyHz = 1000;
constexpr int kMaxPixelsPerTexel = 64;
constexpr std::size_t kMaxImageName = 64;

// Builds the tree, and stops at the first thing it refuses. nlohmann's own
// tree builder would keep the last of two equal keys and take any depth.
class TreeBuilder : public nlohmann::json_sax<Json> {
public:
    // Only a view of the text is kept, for PositionText, so the text must outlive the builder;
    // ReadSceneDocument uses the builder only within the scope where the caller's text is alive.
    explicit TreeBuilder(std::string_view text) : m_text(text) {}

    // Holds the finished document only after sax_parse has returned true; after a refusal it holds
    // whatever had been built before the stop.
    Json& Root() { return m_root; }
    const std::string& Error() const { return m_error; }

    // Scalars always succeed through Put; what can be refused is their container's depth and key,
    // and those checks are made in Open and key before the value arrives.
    bool null() override { return Put(Json(nullptr)); }
    bool boolean(bool value) override { return Put(Json(value)); }
    bool number_integer(number_integer_t value) override { return Put(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return Put(Json(value)); }
    // The finiteness check keeps any non-finite double out of the tree, and Fail reports it at the
    // path the value would have taken, for example "shapes[0].radius: must be a finite number".
    bool number_float(number_float_t value, const string_t&) override
    {
        if (!std::isfinite(value)) {
            return Fail("must be a finite number");
        }
        return Put(Json(value));
    }
    bool string(string_t& value) override { return Put(Json(std::move(value))); }
    bool binary(binary_t&) override { return Fail("binary values are not JSON text"); }

    bool start_object(std::size_t) override { return Open(Json::object()); }
    bool key(string_t& value) override
    {
        // The key is stored in the innermost frame before the duplicate check, so the refusal's
        // path ends in the repeated key, as in "shapes[1].radius: appears twice". The check works
        // because Insert has already put each earlier key of this object into its container, with
        // its scalar or its still-open child.
        m_frames.back().key = std::move(value);
        if (m_frames.back().pContainer->contains(m_frames.back().key)) {
            return Fail("appears twice");
        }
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(Json::array()); }
    bool end_array() override { return Close(); }

    // Returning false ends sax_parse with false; ReadSceneDocument then reports m_error, which
    // here is set from the parser's position rather than from a path.
    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& ex) override
    {
        // 406: a number too large for a double; the parser has read all of
        // it, and the column is its first digit's.
        if (ex.id == 406) {
            // Example: for the token "1e999" (5 bytes) with position 20, the start is 20 - 5 + 1 =
            // 16, the byte of its first digit. The guard gives 1 when position would not exceed
            // the token's length.
            const std::size_t start =
                position > lastToken.size() ? position - lastToken.size() + 1 : 1;
            m_error = PositionText(start) + ": numbers must be finite";
        } else {
            // Every other parser error is reported at the byte where the parser stopped, with the
            // reason trimmed by Reason.
            m_error = PositionText(position) + ": " + Reason(ex.what());
        }
        return false;
    }

private:
    // One open container. pContainer points into m_root's tree and stays valid while the frame is
    // open; key is used only when the container is an object.
    struct Frame {
        Json* pContainer = nullptr;
        std::string key;  // an object's key of the value about to come
    };

    // "line L, column C" of the byte the parser stopped at, both from 1;
    // columns count bytes.
    std::string PositionText(std::size_t position) const
    {
        const std::size_t at = std::min(position > 0 ? position - 1 : 0, m_text.size());
        std::size_t line = 1;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < at; ++i) {
            if (m_text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
    }

    // The parser's reason without its own prefix and position, and without
    // the bytes it last read, which may be anything.
    static std::string Reason(std::string_view what)
    {
        // The reason is taken as the text after the first " - ", cut at "; last read" if that
        // follows; with no " - " at all, only the generic message is given.
        const std::size_t dash = what.find(" - ");
        if (dash == std::string_view::npos) {
            return "not valid JSON";
        }
        std::string_view reason = what.substr(dash + 3);
        if (const std::size_t last = reason.find("; last read"); last != std::string_view::npos) {
            reason = reason.substr(0, last);
        }
        return "not valid JSON: " + std::string(reason);
    }

    // The path of the value about to be put, "shapes[2].radius".
    std::string Path() const
    {
        // Each frame adds one step: an object adds its pending key, and an array adds an index.
        // Example: root object with key "shapes", an array with three elements whose last is open,
        // and that open object with key "radius" give "shapes[2].radius".
        std::string path;
        for (std::size_t i = 0; i < m_frames.size(); ++i) {
            const Json& container = *m_frames[i].pContainer;
            const bool bInnermost = i + 1 == m_frames.size();
            if (container.is_object()) {
                path += (path.empty() ? "" : ".") + m_frames[i].key;
            } else {
                // An open child is the array's last element.
                const std::size_t index = bInnermost ? container.size() : container.size() - 1;
                path += "[" + std::to_string(index) + "]";
            }
        }
        return path;
    }

    // At the root, before any container is open, the path is empty and the message stands alone
    // without a prefix.
    bool Fail(const std::string& what)
    {
        const std::string path = Path();
        m_error = path.empty() ? what : path + ": " + what;
        return false;
    }

    // Three cases: the first value becomes the root; inside an array it is appended; inside an
    // object it goes under the frame's pending key. The returned pointer is what Open keeps as the
    // new frame's container.
    Json* Insert(Json value)
    {
        if (m_frames.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Frame& top = m_frames.back();
        if (top.pContainer->is_array()) {
            top.pContainer->push_back(std::move(value));
            return &top.pContainer->back();
        }
        // The key was found absent by key(), so operator[] creates a fresh member here rather than
        // overwriting one.
        Json& slot = (*top.pContainer)[top.key];
        slot = std::move(value);
        return &slot;
    }

    bool Put(Json value)
    {
        // The address is needed only for containers, so scalars drop it.
        Insert(std::move(value));
        return true;
    }

    bool Open(Json container)
    {
        // m_frames.size() is the number of containers already open, so with kMaxDepth 8 the eighth
        // nested container opens and the ninth is refused.
        if (m_frames.size() >= kMaxDepth) {
            return Fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        // A container's address holds while it is open: only the innermost
        // open container ever grows.
        Json* pContainer = Insert(std::move(container));
        m_frames.push_back(Frame{pContainer, {}});
        return true;
    }

    bool Close()
    {
        // The parser pairs each end event with its start, so a frame is always open here and
        // pop_back never runs on an empty vector.
        m_frames.pop_back();
        return true;
    }

    std::string_view m_text;
    Json m_root;
    std::vector<Frame> m_frames;  // the open containers, outermost first
    std::string m_error;
};

// A failed check: the path and what is wanted, as the caller will see it.
struct Refusal {
    std::string text;
};

using Path = std::string;

// An empty path yields the bare key, so root fields read "title" rather than ".title", while
// nested ones read like "shapes[0].walls".
Path Member(const Path& path, const char* key) { return path.empty() ? key : path + "." + key; }
Path Element(const Path& path, std::size_t index)
{
    return path + "[" + std::to_string(index) + "]";
}

// Accepts signed and unsigned integers and floats with no fraction. Examples: 12 and 12.0 give 12;
// 12.5, 1e20, and an unsigned value above the largest int64 give nullopt; so does any non-number,
// strings included.
std::optional<std::int64_t> Whole(const Json& value)
{
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The 1e15 bound keeps the value well inside int64's range, so the cast below is defined;
        // integral floats beyond it are refused rather than converted.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 1e15) {
            return static_cast<std::int64_t>(d);
        }
    }
    return std::nullopt;
}

std::string RangeText(std::int64_t lo, std::int64_t hi)
{
    // Example: RangeText(0, 10000) gives "must be a whole number from 0 to 10000".
    return "must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
}

// Each reader returns false after filling *pRefusal.
class Checker {
public:
    // The Refusal is borrowed, not owned, and every check writes to the same one.
    explicit Checker(Refusal* pRefusal) : m_pRefusal(pRefusal) {}

    // Always returns false so it can end an || chain: value.is_object() || Refuse(...) is true
    // only when the check passes.
    bool Refuse(const Path& path, const std::string& what)
    {
        m_pRefusal->text = path + ": " + what;
        return false;
    }

    // Refuses any key of object not in known.
    bool OnlyKnown(const Json& object, const Path& path, std::initializer_list<const char*> known)
    {
        // nlohmann::json keeps object members ordered by key, so among several unknown fields the
        // first in key order is the one reported.
        for (const auto& item : object.items()) {
            bool bKnown = false;
            for (const char* k : known) {
                bKnown = bKnown || item.key() == k;
            }
            if (!bKnown) {
                return Refuse(Member(path, item.key().c_str()), "unknown field");
            }
        }
        return true;
    }

    bool Object(const Json& value, const Path& path, const char* what)
    {
        return value.is_object() || Refuse(path, std::string("must be ") + what);
    }

    bool Int(const Json& value, const Path& path, std::int64_t lo, std::int64_t hi, int* pOut)
    {
        // *pOut is written only when the value passes; on a refusal the caller's variable keeps
        // its old value.
        const std::optional<std::int64_t> n = Whole(value);
        if (!n.has_value() || *n < lo || *n > hi) {
            return Refuse(path, RangeText(lo, hi));
        }
        *pOut = static_cast<int>(*n);
        return true;
    }

    // A field that may be missing; *pOut keeps its default then.
    bool OptionalInt(const Json& object, const Path& path, const char* key, std::int64_t lo,
                     std::int64_t hi, int* pOut)
    {
        const auto it = object.find(key);
        // A present member is always checked, so an explicit null is refused with the range
        // message rather than taken as missing.
        return it == object.end() || Int(*it, Member(path, key), lo, hi, pOut);
    }

    bool RequiredInt(const Json& object, const Path& path, const char* key, std::int64_t lo,
                     std::int64_t hi, int* pOut)
    {
        const auto it = object.find(key);
        if (it == object.end()) {
            // Example: a box with no "width" in its walls gives "shapes[0].walls.width: missing;
            // must be a whole number from 0 to 4000".
            return Refuse(Member(path, key), "missing; " + RangeText(lo, hi));
        }
        return Int(*it, Member(path, key), lo, hi, pOut);
    }

    bool Point(const Json& value, const Path& path, POINT* pOut)
    {
        constexpr int k = kSceneMaxCoordinate;
        // Shape and wholeness are checked first so that a wrong form gets the full [x, y] message;
        // a whole number out of range then gets Int's message at its element, such as "center[1]".
        if (!value.is_array() || value.size() != 2 || !Whole(value[0]).has_value() ||
            !Whole(value[1]).has_value()) {
            return Refuse(path, "must be [x, y], two whole numbers from -" + std::to_string(k) +
                                    " to " + std::to_string(k));
        }
        int x = 0;
        int y = 0;
        if (!Int(value[0], Element(path, 0), -k, k, &x) ||
            !Int(value[1], Element(path, 1), -k, k, &y)) {
            return false;
        }
        *pOut = POINT{x, y};
        return true;
    }

    bool Bounds(const Json& value, const Path& path, RECT* pOut)
    {
        constexpr int k = kSceneMaxCoordinate;
        if (!value.is_array() || value.size() != 4) {
            return Refuse(path, "must be [left, top, right, bottom], four whole numbers from -" +
                                    std::to_string(k) + " to " + std::to_string(k));
        }
        std::array<int, 4> v{};
        for (std::size_t i = 0; i < 4; ++i) {
            if (!Int(value[i], Element(path, i), -k, k, &v[i])) {
                return false;
            }
        }
        // Zero width or height is refused as well: [10, 10, 10, 20] fails because left is not less
        // than right.
        if (v[0] >= v[2] || v[1] >= v[3]) {
            return Refuse(path, "left must be less than right, and top less than bottom");
        }
        *pOut = RECT{v[0], v[1], v[2], v[3]};
        return true;
    }

    bool Colour(const Json& object, const Path& path, const char* key, COLORREF* pOut)
    {
        const auto it = object.find(key);
        // A missing colour keeps the default already in *pOut; which spellings pass is decided by
        // SceneColourFromText.
        if (it == object.end()) {
            return true;
        }
        const std::optional<COLORREF> colour =
            it->is_string() ? SceneColourFromText(it->get_ref<const std::string&>()) : std::nullopt;
        if (!colour.has_value()) {
            return Refuse(Member(path, key), "must be a colour \"#rrggbb\" (six hex digits)");
        }
        *pOut = *colour;
        return true;
    }

    bool Text(const Json& object, const Path& path, const char* key, std::size_t nMin,
              std::size_t nMax, std::string* pOut)
    {
        const auto it = object.find(key);
        // The message is built before the lookup so every refusal describes the same rule. Example
        // for the title: "must be one line of text, not empty, of at most 200 bytes".
        const std::string what = "must be one line of text" +
                                 std::string(nMin > 0 ? ", not empty," : "") + " of at most " +
                                 std::to_string(nMax) + " bytes";
        if (it == object.end()) {
            // A missing optional text leaves *pOut unchanged and passes; a missing required one is
            // refused.
            return nMin == 0 || Refuse(Member(path, key), "missing; " + what);
        }
        if (!it->is_string()) {
            return Refuse(Member(path, key), what);
        }
        const auto& text = it->get_ref<const std::string&>();
        bool bOneLine = true;
        for (const char c : text) {
            // Control bytes below 0x20, tabs and newlines among them, and 0x7F are refused; bytes
            // of 0x80 and above pass through the unsigned cast, so multibyte UTF-8 text is
            // allowed.
            bOneLine = bOneLine && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
        }
        if (!bOneLine || text.size() < nMin || text.size() > nMax) {
            return Refuse(Member(path, key), what);
        }
        *pOut = text;
        return true;
    }

    bool Faces(const Json& value, const Path& path, DWORD* pOut)
    {
        const std::string what =
            "must be \"solid\", \"all\" or a list of faces (" + SceneFaceNamesText() + ")";
        if (value.is_string()) {
            const auto& name = value.get_ref<const std::string&>();
            if (name == "solid") {
                *pOut = kKesWallFacesSolid;
                return true;
            }
            if (name == "all") {
                *pOut = kKesWallFacesAll;
                return true;
            }
            return Refuse(path, what);
        }
        if (!value.is_array()) {
            return Refuse(path, what);
        }
        // Each listed name adds its bit; an empty list passes and yields 0, no faces at all.
        DWORD dwFaces = 0;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const std::optional<DWORD> bit =
                value[i].is_string() ? SceneFaceFromName(value[i].get_ref<const std::string&>())
                                     : std::nullopt;
            if (!bit.has_value()) {
                return Refuse(Element(path, i), "must be one of " + SceneFaceNamesText());
            }
            // Overlap with the bits gathered so far means the name was already listed, so ["top",
            // "top"] is refused at element [1].
            if ((dwFaces & *bit) != 0) {
                return Refuse(Element(path, i), "names a face already listed");
            }
            dwFaces |= *bit;
        }
        *pOut = dwFaces;
        return true;
    }

private:
    // Not owned; the Refusal must outlive the Checker.
    Refusal* m_pRefusal;
};

// The friction of a wall's faces: a dynamic coefficient above the static
// one would have a sliding hand held harder than a resting one.
bool ReadWallFriction(Checker& check, const Json& value, const Path& path, SceneWalls* pWalls)
{
    int nStatic = 0;
    int nDynamic = 0;
    if (!check.OptionalInt(value, path, "static_friction", 0, kMaxFriction, &nStatic)) {
        return false;
    }
    // The dynamic coefficient defaults to the static one. Example: static_friction 800 with no
    // dynamic_friction gives 800 for both; dynamic_friction 900 is then refused as above 800.
    nDynamic = nStatic;
    if (!check.OptionalInt(value, path, "dynamic_friction", 0, kMaxFriction, &nDynamic)) {
        return false;
    }
    if (nDynamic > nStatic) {
        return check.Refuse(Member(path, "dynamic_friction"),
                            "must be at most static_friction (" + std::to_string(nStatic) + ")");
    }
    // Written only after both values have passed, so a refused friction leaves the walls' friction
    // fields as they were.
    pWalls->dwStaticFriction = static_cast<DWORD>(nStatic);
    pWalls->dwDynamicFriction = static_cast<DWORD>(nDynamic);
    return true;
}

// One of a few names; *pIndex is its place in the list.
bool ReadName(Checker& check, const Json& object, const Path& path, const char* key,
              std::initializer_list<const char*> names, int* pIndex)
{
    const auto it = object.find(key);
    if (it == object.end()) {
        // A missing field leaves *pIndex unchanged; every caller starts it at 0, so a missing name
        // means the first in the list.
        return true;
    }
    std::string what = "must be";
    int i = 0;
    for (const char* name : names) {
        if (it->is_string() && it->get_ref<const std::string&>() == name) {
            *pIndex = i;
            return true;
        }
        // The message grows with each name passed over and is used only when none matched.
        // Example: {"sine", "square", "sawtooth"} gives "must be \"sine\", \"square\" or
        // \"sawtooth\"".
        what +=
            std::string(i == 0 ? " \""
                               : (i + 1 == static_cast<int>(names.size()) ? " or \"" : ", \"")) +
            name + "\"";
        ++i;
    }
    return check.Refuse(Member(path, key), what);
}

bool ReadFriction(Checker& check, const Json& value, const Path& path, SceneFriction* pOut)
{
    int nStatic = 0;
    int nDynamic = 0;
    // Static is required and checked before dynamic, so a missing static is reported even when
    // dynamic is present.
    if (!check.Object(value, path, "an object") ||
        !check.OnlyKnown(value, path, {"static", "dynamic"}) ||
        !check.RequiredInt(value, path, "static", 0, kMaxForce, &nStatic)) {
        return false;
    }
    nDynamic = nStatic;
    if (!check.OptionalInt(value, path, "dynamic", 0, kMaxForce, &nDynamic)) {
        return false;
    }
    if (nDynamic > nStatic) {
        return check.Refuse(Member(path, "dynamic"),
                            "must be at most static (" + std::to_string(nStatic) + ")");
    }
    *pOut = SceneFriction{static_cast<DWORD>(nStatic), static_cast<DWORD>(nDynamic)};
    return true;
}

bool ReadVibration(Checker& check, const Json& value, const Path& path, SceneVibration* pOut)
{
    SceneVibration vibration;
    int nWave = 0;
    int nFrequency = 0;
    int nMagnitude = 0;
    if (!check.Object(value, path, "an object") ||
        !check.OnlyKnown(value, path, {"waveform", "frequency", "magnitude", "direction"}) ||
        !ReadName(check, value, path, "waveform", {"sine", "square", "sawtooth"}, &nWave) ||
        !check.RequiredInt(value, path, "frequency", 1, kMaxFrequencyHz, &nFrequency) ||
        !check.RequiredInt(value, path, "magnitude", 0, kMaxForce, &nMagnitude)) {
        return false;
    }
    // The cast uses the waveform's position in the names list as its SceneWaveform value; a
    // missing waveform gives position 0.
    vibration.waveform = static_cast<SceneWaveform>(nWave);
    vibration.dwFrequencyHz = static_cast<DWORD>(nFrequency);
    vibration.dwMagnitude = static_cast<DWORD>(nMagnitude);
    // A missing direction keeps SceneVibration's own default.
    if (const auto it = value.find("direction"); it != value.end()) {
        const Path at = Member(path, "direction");
        if (it->is_string()) {
            if (it->get_ref<const std::string&>() != "across") {
                return check.Refuse(at, "must be \"across\" or a whole number from 0 to 359");
            }
            vibration.lDirection = kSceneAcrossMotion;
        } else {
            int nDegrees = 0;
            // Whole is tested first so that a non-number gets the message naming both forms, while
            // a whole number out of range, such as 400, gets Int's range message.
            if (!Whole(*it).has_value()) {
                return check.Refuse(at, "must be \"across\" or a whole number from 0 to 359");
            }
            if (!check.Int(*it, at, 0, 359, &nDegrees)) {
                return false;
            }
            vibration.lDirection = nDegrees;
        }
    }
    *pOut = vibration;
    return true;
}

// A texture's image is a plain file name: no folder, so that a document
// can name nothing but a built-in texture or a file beside itself.
bool PlainImageName(const std::string& name)
{
    // Example: "wood.png" passes; ".png" is too short, "a.PNG" fails the case-sensitive suffix,
    // "..x.png" fails the leading dot, and "dir/x.png" fails because '/' is not among the allowed
    // bytes.
    if (name.size() < 5 || name.size() > kMaxImageName || name[0] == '.' ||
        name.compare(name.size() - 4, 4, ".png") != 0) {
        return false;
    }
    for (const char c : name) {
        const bool bOk = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!bOk) {
            return false;
        }
    }
    return true;
}

bool ReadTexture(Checker& check, const Json& value, const Path& path, SceneTexture* pOut)
{
    SceneTexture texture;
    int nMagnitude = 0;
    // Saturation defaults to full force when the document does not give one.
    int nSaturation = kMaxForce;
    int nGain = 0;
    if (!check.Object(value, path, "an object") ||
        !check.OnlyKnown(value, path,
                         {"image", "pixels_per_texel", "magnitude", "saturation", "gain"})) {
        return false;
    }
    // The image is required and checked before the numeric fields, so a bad name is reported even
    // when other fields are also wrong.
    const auto image = value.find("image");
    const std::string what = "must be the name of a PNG file, without a folder (letters, digits, "
                             "'-', '_' and '.', ending in \".png\", at most " +
                             std::to_string(kMaxImageName) + " bytes)";
    if (image == value.end()) {
        return check.Refuse(Member(path, "image"), "missing; " + what);
    }
    if (!image->is_string() || !PlainImageName(image->get_ref<const std::string&>())) {
        return check.Refuse(Member(path, "image"), what);
    }
    texture.strImage = image->get_ref<const std::string&>();
    if (!check.OptionalInt(value, path, "pixels_per_texel", 1, kMaxPixelsPerTexel,
                           &texture.nPixelsPerTexel) ||
        !check.RequiredInt(value, path, "magnitude", 0, kMaxForce, &nMagnitude) ||
        !check.OptionalInt(value, path, "saturation", 0, kMaxForce, &nSaturation) ||
        !ReadName(check, value, path, "gain", {"fixed", "pressed"}, &nGain)) {
        return false;
    }
    texture.dwMagnitude = static_cast<DWORD>(nMagnitude);
    texture.dwSaturation = static_cast<DWORD>(nSaturation);
    // "pressed" is position 1 in the gain list; a missing gain keeps position 0, "fixed".
    texture.bPressed = nGain == 1;
    *pOut = texture;
    return true;
}

bool ReadMagnet(Checker& check, const Json& value, const Path& path, SceneMagnet* pOut)
{
    SceneMagnet magnet;
    int nTarget = 0;
    int nStiffness = 0;
    int nPullOff = 0;
    int nDamping = 0;
    if (!check.Object(value, path, "an object") ||
        !check.OnlyKnown(value, path, {"target", "stiffness", "pull_off", "damping"}) ||
        !ReadName(check, value, path, "target", {"center", "outline"}, &nTarget) ||
        !check.RequiredInt(value, path, "stiffness", 0, kMaxForce, &nStiffness) ||
        !check.RequiredInt(value, path, "pull_off", 0, kMaxForce, &nPullOff) ||
        !check.OptionalInt(value, path, "damping", 0, kMaxForce, &nDamping)) {
        return false;
    }
    // "outline" is position 1 in the target list; a missing target means "center".
    magnet.bOutline = nTarget == 1;
    magnet.lStiffness = nStiffness;
    magnet.dwPullOff = static_cast<DWORD>(nPullOff);
    magnet.dwDamping = static_cast<DWORD>(nDamping);
    *pOut = magnet;
    return true;
}

bool ReadSpring(Checker& check, const Json& value, const Path& path, SceneSpring* pOut)
{
    int nStiffness = 0;
    // Saturation defaults to full force; stiffness is required.
    int nSaturation = kMaxForce;
    if (!check.Object(value, path, "an object") ||
        !check.OnlyKnown(value, path, {"stiffness", "saturation"}) ||
        !check.RequiredInt(value, path, "stiffness", 0, kMaxForce, &nStiffness) ||
        !check.OptionalInt(value, path, "saturation", 0, kMaxForce, &nSaturation)) {
        return false;
    }
    *pOut = SceneSpring{nStiffness, static_cast<DWORD>(nSaturation)};
    return true;
}

// The materials a shape may carry besides its walls, and the rule that at
// most one of them plays inside it at a time.
bool ReadMaterials(Checker& check, const Json& value, const Path& path, SceneShapeData* pShape)
{
    // Each material is fully read before the exclusivity rule below, so a malformed material is
    // reported before any conflict between materials.
    if (const auto it = value.find("friction"); it != value.end()) {
        SceneFriction friction;
        if (!ReadFriction(check, *it, Member(path, "friction"), &friction)) {
            return false;
        }
        pShape->friction = friction;
    }
    if (const auto it = value.find("vibration"); it != value.end()) {
        SceneVibration vibration;
        if (!ReadVibration(check, *it, Member(path, "vibration"), &vibration)) {
            return false;
        }
        pShape->vibration = vibration;
    }
    if (const auto it = value.find("texture"); it != value.end()) {
        SceneTexture texture;
        if (!ReadTexture(check, *it, Member(path, "texture"), &texture)) {
            return false;
        }
        pShape->texture = std::move(texture);
    }
    if (const auto it = value.find("magnet"); it != value.end()) {
        SceneMagnet magnet;
        if (!ReadMagnet(check, *it, Member(path, "magnet"), &magnet)) {
            return false;
        }
        pShape->magnet = magnet;
    }
    if (const auto it = value.find("spring"); it != value.end()) {
        SceneSpring spring;
        if (!ReadSpring(check, *it, Member(path, "spring"), &spring)) {
            return false;
        }
        pShape->spring = spring;
    }
    // The list order decides which key is named. Example: a box with "grid" and "texture" is
    // refused at "shapes[0].texture" naming "grid". Damper and grid were read by ReadShape before
    // this call, so only their presence matters here.
    const char* aInner[] = {"damper", "grid", "friction", "vibration", "texture"};
    const char* pFirst = nullptr;
    for (const char* key : aInner) {
        if (value.contains(key)) {
            if (pFirst != nullptr) {
                return check.Refuse(Member(path, key),
                                    std::string("cannot play inside the shape ") + "with \"" +
                                        pFirst +
                                        "\": a shape carries one of damper, grid, "
                                        "friction, vibration and texture");
            }
            pFirst = key;
        }
    }
    if (const auto it = value.find("caption"); it != value.end()) {
        std::string caption;
        // A minimum of 0 bytes lets a caption be empty; the lookup above only decides whether a
        // caption is set at all.
        if (!check.Text(value, path, "caption", 0, kMaxCaptionBytes, &caption)) {
            return false;
        }
        pShape->strCaption = caption;
    }
    if (const auto it = value.find("clip"); it != value.end()) {
        // Only a JSON boolean is accepted; 0, 1 and "true" are refused.
        if (!it->is_boolean()) {
            return check.Refuse(Member(path, "clip"), "must be true or false");
        }
        pShape->bClips = it->get<bool>();
    }
    return true;
}

bool ReadWalls(Checker& check, const Json& value, const Path& path, const SceneShapeData& shape,
               SceneWalls* pWalls)
{
    if (!check.Object(value, path, "an object")) {
        return false;
    }
    // A box's walls start from SceneBoxWalls and only stiffness and friction may be changed;
    // width, saturation and faces are refused as unknown fields.
    if (shape.kind == SceneShapeKind::Box) {
        // A box's walls are 50 pixels deep on every side, solid inside and as
        // strong at most as full force; only their stiffness is the scene's.
        if (!check.OnlyKnown(value, path, {"stiffness", "static_friction", "dynamic_friction"})) {
            return false;
        }
        *pWalls = SceneBoxWalls(-kMaxForce);
        // Stiffness is assigned after ReadWallFriction, which writes its fields straight into
        // *pWalls. On a refusal the caller discards its local walls, so the partial write never
        // reaches the shape.
        int stiffness = -kMaxForce;
        if (!check.OptionalInt(value, path, "stiffness", -kMaxForce, kMaxForce, &stiffness) ||
            !ReadWallFriction(check, value, path, pWalls)) {
            return false;
        }
        pWalls->lStiffness = stiffness;
        return true;
    }
    if (!check.OnlyKnown(
            value, path,
            {"stiffness", "saturation", "width", "faces", "static_friction", "dynamic_friction"})) {
        return false;
    }
    // Defaults differ by kind: a disc gets solid faces and negative full stiffness, with width
    // optional; a ring gets all faces and positive stiffness and must give a width.
    const bool bDisc = shape.kind == SceneShapeKind::Disc;
    int stiffness = bDisc ? -kMaxForce : kMaxForce;
    int saturation = kMaxForce;
    // A disc's default width is its radius less 2, floored at 0: radius 30 gives 28, radius 1
    // gives 0. This needs nRadius, which ReadShape reads before the walls.
    int width = bDisc ? std::max(shape.nRadius - 2, 0) : 0;
    DWORD dwFaces = bDisc ? kKesWallFacesSolid : kKesWallFacesAll;
    if (!check.OptionalInt(value, path, "stiffness", -kMaxForce, kMaxForce, &stiffness) ||
        !check.OptionalInt(value, path, "saturation", 0, kMaxForce, &saturation) ||
        (bDisc ? !check.OptionalInt(value, path, "width", 0, kMaxWallWidth, &width)
               : !check.RequiredInt(value, path, "width", 0, kMaxWallWidth, &width))) {
        return false;
    }
    // Faces are read only when present, so the kind's default above stands otherwise.
    if (const auto it = value.find("faces");
        it != value.end() && !check.Faces(*it, Member(path, "faces"), &dwFaces)) {
        return false;
    }
    SceneWalls walls{stiffness, static_cast<DWORD>(saturation), width, dwFaces};
    // Friction goes into the local walls, and *pWalls is written only once everything has passed.
    if (!ReadWallFriction(check, value, path, &walls)) {
        return false;
    }
    *pWalls = walls;
    return true;
}

bool ReadShape(Checker& check, const Json& value, const Path& path, SceneShapeData* pShape)
{
    if (!check.Object(value, path, "an object with a \"type\"")) {
        return false;
    }
    // The type is found before the field list is checked, because which fields are allowed depends
    // on it.
    const auto type = value.find("type");
    const std::string what = "must be \"disc\", \"ring\" or \"box\"";
    if (type == value.end()) {
        return check.Refuse(Member(path, "type"), "missing; " + what);
    }
    SceneShapeData shape;
    // Comparing a non-string type with a string is false, so a numeric or null type falls through
    // to the refusal below.
    if (*type == "disc") {
        shape.kind = SceneShapeKind::Disc;
        // Each kind lists its own fields. A ring allows only outline, walls, caption, clip and
        // magnet, and a box allows grid but not damper or spring, so those combinations are
        // refused here as unknown fields.
        if (!check.OnlyKnown(value, path,
                             {"type", "center", "radius", "line", "fill", "pen", "walls", "damper",
                              "caption", "clip", "friction", "vibration", "texture", "magnet",
                              "spring"})) {
            return false;
        }
    } else if (*type == "ring") {
        shape.kind = SceneShapeKind::Ring;
        if (!check.OnlyKnown(value, path,
                             {"type", "bounds", "line", "walls", "caption", "clip", "magnet"})) {
            return false;
        }
    } else if (*type == "box") {
        shape.kind = SceneShapeKind::Box;
        if (!check.OnlyKnown(value, path,
                             {"type", "bounds", "line", "fill", "pen", "walls", "grid", "caption",
                              "clip", "friction", "vibration", "texture", "magnet"})) {
            return false;
        }
    } else {
        return check.Refuse(Member(path, "type"), what);
    }
    // The defaults replace the whole struct; the kind set above serves only to choose them.
    shape = SceneShapeDefaults(shape.kind);

    if (shape.kind == SceneShapeKind::Disc) {
        const auto center = value.find("center");
        if (center == value.end()) {
            return check.Refuse(Member(path, "center"), "missing; must be [x, y]");
        }
        if (!check.Point(*center, Member(path, "center"), &shape.ptCenter) ||
            !check.RequiredInt(value, path, "radius", 1, kMaxRadius, &shape.nRadius)) {
            return false;
        }
    } else {
        const auto bounds = value.find("bounds");
        if (bounds == value.end()) {
            return check.Refuse(Member(path, "bounds"),
                                "missing; must be [left, top, right, bottom]");
        }
        if (!check.Bounds(*bounds, Member(path, "bounds"), &shape.rcBounds)) {
            return false;
        }
    }
    // Called once the position and size have passed, and before the walls that depend on the
    // settled shape.
    SceneSettleGeometry(&shape);

    if (!check.Colour(value, path, "line", &shape.crLine) ||
        !check.Colour(value, path, "fill", &shape.crFill) ||
        !check.OptionalInt(value, path, "pen", 1, kMaxPen, &shape.nLineWidth)) {
        return false;
    }
    if (const auto it = value.find("walls"); it != value.end()) {
        SceneWalls walls;
        if (!ReadWalls(check, *it, Member(path, "walls"), shape, &walls)) {
            return false;
        }
        shape.walls = walls;
    }
    if (const auto it = value.find("damper"); it != value.end()) {
        const Path at = Member(path, "damper");
        int damping = 0;
        // Saturation defaults to full force; damping is required.
        int saturation = kMaxForce;
        if (!check.Object(*it, at, "an object") ||
            !check.OnlyKnown(*it, at, {"damping", "saturation"}) ||
            !check.RequiredInt(*it, at, "damping", 0, kMaxForce, &damping) ||
            !check.OptionalInt(*it, at, "saturation", 0, kMaxForce, &saturation)) {
            return false;
        }
        shape.damper = SceneDamper{static_cast<DWORD>(damping), static_cast<DWORD>(saturation)};
    }
    if (const auto it = value.find("grid"); it != value.end()) {
        const Path at = Member(path, "grid");
        SceneGrid grid;
        // Both spacings are optional, so an empty grid object keeps SceneGrid's defaults.
        if (!check.Object(*it, at, "an object") || !check.OnlyKnown(*it, at, {"x", "y"}) ||
            !check.OptionalInt(*it, at, "x", 0, kMaxSpacing, &grid.nSpacingX) ||
            !check.OptionalInt(*it, at, "y", 0, kMaxSpacing, &grid.nSpacingY)) {
            return false;
        }
        shape.grid = grid;
    }
    // Read last, because its exclusivity rule also counts the damper and grid read above.
    if (!ReadMaterials(check, value, path, &shape)) {
        return false;
    }
    *pShape = shape;
    return true;
}

bool ReadCrease(Checker& check, const Json& value, std::size_t nShapes, SceneCreaseRule* pRule)
{
    const Path path = "crease";
    // The path is fixed because a crease is only read from the root's "crease" field.
    if (!check.Object(value, path, "an object with \"shapes\" and \"points\"") ||
        !check.OnlyKnown(value, path, {"shapes", "points"})) {
        return false;
    }
    const auto shapes = value.find("shapes");
    const auto points = value.find("points");
    const std::string shapesWhat = "must be two different list positions of shapes";
    if (shapes == value.end()) {
        return check.Refuse(Member(path, "shapes"), "missing; " + shapesWhat);
    }
    if (!shapes->is_array() || shapes->size() != 2) {
        return check.Refuse(Member(path, "shapes"), shapesWhat);
    }
    SceneCreaseRule rule;
    // With 3 shapes the valid positions are 0 to 2; fewer than two shapes are refused just below,
    // before nLast is used as a bound.
    const auto nLast = static_cast<std::int64_t>(nShapes) - 1;
    if (nShapes < 2) {
        return check.Refuse(Member(path, "shapes"), shapesWhat + ", and there are fewer than two");
    }
    if (!check.Int((*shapes)[0], Element(Member(path, "shapes"), 0), 0, nLast, &rule.nFirst) ||
        !check.Int((*shapes)[1], Element(Member(path, "shapes"), 1), 0, nLast, &rule.nSecond)) {
        return false;
    }
    // Two in-range but equal positions, such as [1, 1], are refused with the same message as a
    // wrong form.
    if (rule.nFirst == rule.nSecond) {
        return check.Refuse(Member(path, "shapes"), shapesWhat);
    }
    const std::string pointsWhat = "must be two points [[x, y], [x, y]]";
    if (points == value.end()) {
        return check.Refuse(Member(path, "points"), "missing; " + pointsWhat);
    }
    if (!points->is_array() || points->size() != 2) {
        return check.Refuse(Member(path, "points"), pointsWhat);
    }
    // The points use the same coordinate rule as a disc's center, checked element by element.
    if (!check.Point((*points)[0], Element(Member(path, "points"), 0), &rule.ptA) ||
        !check.Point((*points)[1], Element(Member(path, "points"), 1), &rule.ptB)) {
        return false;
    }
    *pRule = rule;
    return true;
}

bool ReadDocument(const Json& root, SceneDocument* pDocument, Refusal* pRefusal)
{
    Checker check(pRefusal);
    if (!root.is_object()) {
        // A root that is not an object has no field to name, so the message is written without a
        // path.
        pRefusal->text =
            "a scene document is a JSON object with \"format\": \"" + std::string(kFormat) + "\"";
        return false;
    }
    // The format and version first: a newer document's other fields mean
    // nothing to this reader.
    const auto format = root.find("format");
    // The comparison is made on the JSON value, so a format that is not a string never matches and
    // gets the same refusal.
    if (format == root.end() || *format != kFormat) {
        return check.Refuse("format", "must be \"" + std::string(kFormat) +
                                          "\": this is not a scene document");
    }
    const auto version = root.find("version");
    const std::optional<std::int64_t> nVersion =
        version != root.end() ? Whole(*version) : std::nullopt;
    // A missing version, a non-number, "1", 1.5 or 0 are all refused; 1.0 passes, because Whole
    // accepts integral floats.
    if (!nVersion.has_value() || *nVersion < 1) {
        return check.Refuse("version", "must be " + std::to_string(kVersion));
    }
    if (*nVersion > kVersion) {
        return check.Refuse("version", "this document was made by a newer Shapery (version " +
                                           std::to_string(*nVersion) + "; this one reads " +
                                           std::to_string(kVersion) + ")");
    }
    // Unknown fields are checked only after the version, so a newer document's added fields are
    // reported as a newer version rather than as unknown fields.
    if (!check.OnlyKnown(
            root, "",
            {"format", "version", "title", "prompt", "clip_cursor", "shapes", "crease"})) {
        return false;
    }

    SceneDocument document;
    // The title is required and must not be empty; the prompt may be missing or empty.
    if (!check.Text(root, "", "title", 1, kMaxTitleBytes, &document.strTitle) ||
        !check.Text(root, "", "prompt", 0, kMaxPromptBytes, &document.strPrompt)) {
        return false;
    }
    if (const auto it = root.find("clip_cursor"); it != root.end()) {
        if (!it->is_boolean()) {
            return check.Refuse("clip_cursor", "must be true or false");
        }
        document.bClipCursor = it->get<bool>();
    }
    const auto shapes = root.find("shapes");
    const std::string shapesWhat =
        "must be a list of at most " + std::to_string(kSceneMaxShapes) + " shapes";
    if (shapes == root.end()) {
        return check.Refuse("shapes", "missing; " + shapesWhat);
    }
    // The count is checked before any shape is read, so an oversized list is refused without
    // reading its elements.
    if (!shapes->is_array() || shapes->size() > kSceneMaxShapes) {
        return check.Refuse("shapes", shapesWhat);
    }
    document.shapes.reserve(shapes->size());
    // Shapes are read in list order and the first refusal stops the reading, so only one error is
    // ever reported.
    for (std::size_t i = 0; i < shapes->size(); ++i) {
        SceneShapeData shape;
        if (!ReadShape(check, (*shapes)[i], Element("shapes", i), &shape)) {
            return false;
        }
        document.shapes.push_back(shape);
    }
    // The crease is read after the shapes because its positions are checked against the number
    // read.
    if (const auto it = root.find("crease"); it != root.end()) {
        SceneCreaseRule rule;
        if (!ReadCrease(check, *it, document.shapes.size(), &rule)) {
            return false;
        }
        document.crease = rule;
    }
    *pDocument = std::move(document);
    return true;
}

}  // namespace

bool ReadSceneDocument(std::string_view text, SceneDocument* pDocument, std::string* pError)
{
    std::string error;
    // The size is checked before parsing, so an oversized text is never parsed at all.
    if (text.size() > kSceneMaxBytes) {
        error = "the document is larger than 1 MiB (" + std::to_string(kSceneMaxBytes) + " bytes)";
    } else {
        TreeBuilder builder(text);
        // The final true asks for a strict parse, so any text after the top-level value is refused
        // as invalid JSON.
        if (!Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json,
                             true)) {
            // The generic message covers a failed parse for which the builder recorded no error.
            error = builder.Error().empty() ? "not valid JSON" : builder.Error();
        } else {
            Refusal refusal;
            SceneDocument document;
            if (ReadDocument(builder.Root(), &document, &refusal)) {
                // The built-in textures are found at once; a file beside
                // the document is for whoever knows where it lies.
                for (SceneShapeData& shape : document.shapes) {
                    // Only shapes that carry a texture are looked up; pMap holds whatever
                    // FindBuiltInTexture returns for the image name.
                    if (shape.texture.has_value()) {
                        shape.texture->pMap = FindBuiltInTexture(shape.texture->strImage);
                    }
                }
                *pDocument = std::move(document);
                return true;
            }
            error = refusal.text;
        }
    }
    // pError may be null; on every failure *pDocument is left untouched.
    if (pError != nullptr) {
        *pError = error;
    }
    return false;
}
