/*
 * Runs a recording again through a fresh device and servo and compares the forces it computes with
 * the recorded ones. Replayer owns a CKesDevice and a CShapeScene and applies the events that
 * change the effects: force level, scene, origin and the start of the effects. ReplayPointer hands
 * each tick's recorded pointer to the servo. RecReplay compares the device's publish count with
 * each tick's recorded snapshot serial to decide when to apply the next step, so scene changes
 * take effect at the same tick as they did live. It sets the global g_nForcePercent and the opened
 * scene while it runs; the percent is put back on every return, and the opened scene is cleared
 * when the Replayer is destroyed.
 */
#include "record/rec_replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>

#include "forcelib/kes_device.h"
#include "forcelib/servo/kes_servo.h"
#include "platform/pointer_source.h"
#include "platform/printable_text.h"
#include "scene/scene_document.h"
#include "scene/scene_table.h"
#include "scene/shape_scene.h"
#include "shapes/force_strength.h"

namespace {

constexpr std::size_t kMaxShown = 200;

// The pointer as recorded, one tick at a time.
class ReplayPointer : public IPointerSource {
public:
    // The whole-pixel point truncates toward zero, while the fractional values are kept for
    // GetCursorSampleFine; a reportNs of -1 (no report) becomes a time of -1 ns.
    void Set(const RecTick& tick)
    {
        m_bGave = tick.bPointer;
        m_pt = POINT{static_cast<LONG>(tick.probeX), static_cast<LONG>(tick.probeY)};
        m_x = tick.probeX;
        m_y = tick.probeY;
        m_when = std::chrono::nanoseconds(tick.reportNs);
    }
    // Leaves *pPoint untouched when the tick had no pointer.
    bool GetCursorPos(POINT* pPoint) override
    {
        if (m_bGave) {
            *pPoint = m_pt;
        }
        return m_bGave;
    }
    // The time is written even when there is no position.
    bool GetCursorSample(POINT* pPoint, std::chrono::nanoseconds* pWhen) override
    {
        *pWhen = m_when;
        return GetCursorPos(pPoint);
    }
    // A device's position was recorded with its fractions.
    bool GetCursorSampleFine(double* pX, double* pY, std::chrono::nanoseconds* pWhen) override
    {
        *pWhen = m_when;
        if (m_bGave) {
            *pX = m_x;
            *pY = m_y;
        }
        return m_bGave;
    }

private:
    bool m_bGave = false;
    POINT m_pt{0, 0};
    double m_x = 0.0;
    double m_y = 0.0;
    std::chrono::nanoseconds m_when{-1};
};

// Returns an empty string on success, or else the reason. The size is checked both from fstat and
// while reading, because the file can grow after fstat. Textures are loaded relative to the
// document's folder: "scenes/a.scene" gives "scenes", and a bare file name gives ".".
std::string ReadDocument(const std::string& path, SceneDocument* pDocument)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > kSceneMaxBytes) {
        why = "larger than a scene document may be";
    }
    std::string text;
    char buffer[65536];
    // Does not run at all when the fstat checks already set a reason.
    while (why.empty()) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            why = std::strerror(errno);
        } else if (n == 0) {
            break;
        } else {
            text.append(buffer, static_cast<std::size_t>(n));
            if (text.size() > kSceneMaxBytes) {
                why = "larger than a scene document may be";
            }
        }
    }
    ::close(fd);
    const std::size_t nSlash = path.rfind('/');
    const std::string folder = nSlash == std::string::npos ? "." : path.substr(0, nSlash);
    // Parse and texture errors are put into printable form; read errors from strerror are returned
    // as they are.
    if (why.empty() && (!ReadSceneDocument(text, pDocument, &why) ||
                        !LoadSceneTextures(pDocument, folder, &why))) {
        return PrintableText(why, kMaxShown);
    }
    return why;
}

// An empty text fails, and so does any trailing character or a value that does not fit T.
template <typename T>
bool ParseWhole(std::string_view text, T* pOut)
{
    const auto r = std::from_chars(text.data(), text.data() + text.size(), *pOut);
    return !text.empty() && r.ec == std::errc{} && r.ptr == text.data() + text.size();
}

// The View command of a recorded scene; 0 with *pError set when there is
// none.
UINT SceneCommand(const std::string& scene, std::string* pError)
{
    // For "file:PATH" the document is read and registered as the opened scene, and the command
    // that shows the opened scene is returned.
    if (scene.starts_with("file:")) {
        const std::string path = scene.substr(5);
        SceneDocument document;
        if (const std::string why = ReadDocument(path, &document); !why.empty()) {
            *pError = "scene document " + PrintableText(path, kMaxShown) + ": " + why;
            return 0;
        }
        SetOpenedScene(std::make_shared<const SceneDocument>(std::move(document)));
        return ID_VIEW_OPENED_SCENE;
    }
    if (const SceneRow* pRow = FindSceneByKey(scene.c_str()); pRow != nullptr) {
        return pRow->nCommand;
    }
    // The message lists every built-in key, so a mistyped one is easy to spot.
    std::string known;
    for (const SceneRow& row : Scenes()) {
        known += (known.empty() ? "" : ", ") + std::string(row.pszKey);
    }
    *pError = "scene " + QuotedText(scene, kMaxShown) + ": unknown (known: " + known + ")";
    return 0;
}

// What the program did to the effects, one step of its own per event.
class Replayer {
public:
    // The core is opened at once, so the publish count that RecReplay compares against starts from
    // this open.
    Replayer() { m_device.Core()->Open(); }
    // Drops the scene's effects, then the document that SceneCommand may have registered.
    ~Replayer()
    {
        m_scene.Clear();
        SetOpenedScene(nullptr);
    }

    CKesDevice& Device() { return m_device; }
    std::size_t Published() const { return m_device.Core()->PublishCount(); }

    // False with *pError for a scene that cannot be built.
    bool Apply(const RecEvent& event, std::string* pError)
    {
        if (event.name == rec_event::kForceLevel) {
            int percent = 0;
            // Only 0 to 100 is accepted, matching the header's force_level check.
            if (!ParseWhole(event.value, &percent) || percent < 0 || percent > 100) {
                *pError = "force_level event: not a percentage: " + PrintableText(event.value);
                return false;
            }
            g_nForcePercent = percent;
        } else if (event.name == rec_event::kScene) {
            const UINT cmd = SceneCommand(event.value, pError);
            if (cmd == 0) {
                return false;
            }
            // The scene is built and then its effects are created on the replay device.
            m_scene.Build(cmd, &m_device);
            m_scene.CreateEffects(&m_device);
        } else if (event.name == rec_event::kOrigin) {
            POINT origin{0, 0};
            const std::size_t space = event.value.find(' ');
            if (space == std::string::npos ||
                !ParseWhole(std::string_view(event.value).substr(0, space), &origin.x) ||
                !ParseWhole(std::string_view(event.value).substr(space + 1), &origin.y)) {
                *pError = "origin event: not \"X Y\": " + PrintableText(event.value);
                return false;
            }
            m_scene.MoveEffects(&origin);
        } else if (event.name == rec_event::kStartEffects) {
            // Other event names do nothing; IsStep keeps them out of the steps anyway.
            m_scene.StartEffects();
        }
        return true;
    }

    // Whether the event changes the effects (and so is a step to replay).
    static bool IsStep(const RecEvent& event)
    {
        return event.name == rec_event::kForceLevel || event.name == rec_event::kScene ||
               event.name == rec_event::kOrigin || event.name == rec_event::kStartEffects;
    }

private:
    CKesDevice m_device;
    CShapeScene m_scene;
};

}  // namespace

bool RecReplay(const Recording& rec, RecReplayResult* pResult, std::string* pError, bool bKeepTicks)
{
    *pResult = RecReplayResult{};
    const RecHeader& h = rec.header;
    const int nPercentBefore = g_nForcePercent;
    // Its destructor puts the caller's force percent back on every return, failures included.
    struct Restore {
        int n;
        ~Restore() { g_nForcePercent = n; }
    } restore{nPercentBefore};

    Replayer replayer;
    // The serials the live device had published, less those of the replay.
    std::int64_t offset = 0;
    g_nForcePercent = h.nForcePercent;
    // When effects were running at the start, the scene, origin and start are rebuilt from the
    // header, as three events at time 0.
    if (h.bEffectsRunning) {
        // Started while the scene ran: build it as it was then.
        const std::string origin = std::to_string(h.lOriginX) + " " + std::to_string(h.lOriginY);
        for (const RecEvent& e :
             {RecEvent{0, rec_event::kScene, h.scene}, RecEvent{0, rec_event::kOrigin, origin},
              RecEvent{0, rec_event::kStartEffects, ""}}) {
            if (!replayer.Apply(e, pError)) {
                return false;
            }
        }
        // Example: a header snapshot of 12 with 3 publishes after the rebuild gives an offset of
        // 9, so a tick recorded with snapshot 15 asks for 6 publishes in the replay.
        offset =
            static_cast<std::int64_t>(h.snapshot) - static_cast<std::int64_t>(replayer.Published());
    } else {
        // The live core had published h.snapshot before the device opened;
        // the replay's device is open already.
        offset = static_cast<std::int64_t>(h.snapshot);
    }
    // Holds pointers into rec.events, so rec must outlive the loop; the deque lets the front step
    // be taken off cheaply.
    std::deque<const RecEvent*> steps;
    for (const RecEvent& e : rec.events) {
        if (Replayer::IsStep(e)) {
            steps.push_back(&e);
        }
    }

    KesServoSettings settings;
    settings.dOutputRateHz = h.dOutputRateHz;
    settings.dOutputDeadband = h.dOutputDeadband;
    settings.bMayRest = h.bMayRest;
    ReplayPointer pointer;
    // The servo reads the replay device's core and the recorded pointer, with the output settings
    // the header recorded.
    CKesServo servo(replayer.Device().Core(), &pointer, settings);

    if (bKeepTicks) {
        pResult->ticks.reserve(rec.ticks.size());
    }
    for (std::size_t i = 0; i < rec.ticks.size(); ++i) {
        const RecTick& tick = rec.ticks[i];
        // The steps the live servo had seen by this tick.
        const std::int64_t target = static_cast<std::int64_t>(tick.snapshot) - offset;
        // Applies steps until the replay has published as many snapshots as the live device had by
        // this tick, or until no steps are left.
        while (!steps.empty() && static_cast<std::int64_t>(replayer.Published()) < target) {
            if (!replayer.Apply(*steps.front(), pError)) {
                return false;
            }
            steps.pop_front();
        }
        pointer.Set(tick);
        replayer.Device().Core()->SetForcesShown(tick.bShown);
        // The servo's clock is the recorded origin plus the tick's offset, so times match the live
        // run.
        servo.Tick(std::chrono::nanoseconds(h.clockOriginNs + tick.tNs));
        const KesServoRecord r = servo.LastRecord();
        // The largest difference per axis is kept with the index of its tick; an equal later
        // difference does not replace it.
        const double diff[2] = {std::fabs(r.force.x - tick.forceX),
                                std::fabs(r.force.y - tick.forceY)};
        for (int a = 0; a < 2; ++a) {
            if (diff[a] > pResult->aMaxDiff[a]) {
                pResult->aMaxDiff[a] = diff[a];
                pResult->aMaxTick[a] = i;
            }
        }
        // The tick's recorded times, pointer flag, shown flag and snapshot are kept; probe, proxy,
        // force and resting state come from the replay, and the output is reset to a default
        // KesOutputNote.
        if (bKeepTicks) {
            RecTick out = tick;
            out.probeX = r.probe.x;
            out.probeY = r.probe.y;
            out.velX = r.probe.vx;
            out.velY = r.probe.vy;
            out.bHasProxy = r.bHasProxy;
            out.proxyX = r.proxy.x;
            out.proxyY = r.proxy.y;
            out.forceX = r.force.x;
            out.forceY = r.force.y;
            out.output = KesOutputNote{};
            out.bResting = servo.IsResting();
            pResult->ticks.push_back(out);
        }
    }
    // Set only after every tick has run, so a failed replay is left at the reset value.
    pResult->nTicks = rec.ticks.size();
    return true;
}
