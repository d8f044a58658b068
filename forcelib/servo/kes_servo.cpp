#include "forcelib/servo/kes_servo.h"

#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "forcelib/engine/kes_contact_materials.h"
#include "forcelib/engine/kes_field_materials.h"
#include "platform/pointer_source.h"

namespace {

double Seconds(std::chrono::nanoseconds t) { return std::chrono::duration<double>(t).count(); }

double StepToward(double from, double to, double maxStep)
{
    return from + std::clamp(to - from, -maxStep, maxStep);
}

// Tracks beyond this many make the servo allocate; a scene holds ten shapes.
constexpr std::size_t kTracksReserved = 64;
// Positions come in whole pixels, rounded or truncated by whoever reports
// them: two of them may be off by up to a pixel from one line.
constexpr double kPositionTolerance = 1.0;

// The slope of the longest run of the newest samples that one line fits
// within the tolerance (an end-fit first-order adaptive window), and how
// long that run lasts.
double AdaptiveSlope(const std::vector<double>& p, const std::vector<double>& t, double& span)
{
    const std::size_t n = p.size();
    double slope = 0.0;
    span = 0.0;
    for (std::size_t k = 1; k < n; ++k) {
        const std::size_t j = n - 1 - k;
        const double run = t[n - 1] - t[j];
        if (!(run > 0.0)) {
            break;
        }
        const double candidate = (p[n - 1] - p[j]) / run;
        bool bFits = true;
        for (std::size_t i = j + 1; i + 1 < n && bFits; ++i) {
            const double line = p[j] + candidate * (t[i] - t[j]);
            bFits = std::fabs(p[i] - line) <= kPositionTolerance;
        }
        if (!bFits) {
            break;
        }
        slope = candidate;
        span = run;
    }
    return slope;
}

void PushBounded(std::vector<double>& v, double value, std::size_t capacity)
{
    if (v.size() == capacity) {
        v.erase(v.begin());
    }
    v.push_back(value);
}

}  // namespace

CKesServo::CKesServo(KesDeviceCorePtr pCore, IPointerSource* pPointer, KesServoSettings settings)
    : m_pCore(std::move(pCore)),
      m_pPointer(pPointer),
      m_settings(settings),
      m_bReader(m_pCore && m_pCore->ClaimReader()),
      m_limits(KesLimitsForRates(settings.dOutputRateHz, kKesReferenceRateHz))
{
    m_pObserver.store(settings.pTickObserver, std::memory_order_relaxed);
    if (std::isfinite(m_settings.dProbeRateHz) && m_settings.dProbeRateHz > 0.0) {
        m_probePeriod = 1.0 / m_settings.dProbeRateHz;
    }
    m_settings.nVelocityWindow = std::clamp(m_settings.nVelocityWindow, 2, 1000);
    m_tracks.reserve(kTracksReserved);
    m_life.reserve(kTracksReserved);
    m_spareTracks.reserve(kTracksReserved);
    m_spareLife.reserve(kTracksReserved);
    m_claimed.reserve(kTracksReserved);
    const auto window = static_cast<std::size_t>(m_settings.nVelocityWindow);
    m_histX.reserve(window);
    m_histY.reserve(window);
    m_histT.reserve(window);
}

CKesServo::~CKesServo()
{
    if (m_bReader) {
        m_pCore->ReleaseReader();
    }
}

void CKesServo::UpdateVelocity(std::chrono::nanoseconds now, double x, double y)
{
    if (m_bHaveLast && now <= m_lastTime) {
        return;  // the same instant again tells nothing about speed
    }
    const auto window = static_cast<std::size_t>(m_settings.nVelocityWindow);
    PushBounded(m_histX, x, window);
    PushBounded(m_histY, y, window);
    PushBounded(m_histT, Seconds(now), window);
    double spanX = 0.0;
    double spanY = 0.0;
    m_vx = AdaptiveSlope(m_histX, m_histT, spanX);
    m_vy = AdaptiveSlope(m_histY, m_histT, spanY);
    const double span = std::min(spanX, spanY);
    m_speedNoise = span > 0.0 ? kPositionTolerance / span : 0.0;
}

namespace {

// Pointer reports further apart than this are a pause, not a rate.
constexpr double kLongestReportInterval = 0.1;
// How long the force the hand leans with is averaged over, seconds.
constexpr double kLeanAveraging = 0.05;
// Whatever the reports' intervals, the walls are never budgeted for fewer
// reports a second than this.
constexpr double kSlowestProbeRateHz = 60.0;

}  // namespace

void CKesServo::NoteInterval(double seconds)
{
    if (m_settings.dProbeRateHz > 0.0 || !(seconds > 0.0) || seconds > kLongestReportInterval) {
        return;
    }
    m_intervals[m_nIntervals++ % std::size(m_intervals)] = seconds;
    const std::size_t n = std::min(m_nIntervals, std::size(m_intervals));
    // The shortest recent interval: a report that carries no move is not
    // always sent, so longer ones say little about the rate.
    double shortest = m_intervals[0];
    for (std::size_t i = 1; i < n; ++i) {
        shortest = std::min(shortest, m_intervals[i]);
    }
    m_probePeriod = std::min(shortest, 1.0 / kSlowestProbeRateHz);
}

void CKesServo::UpdateLimits()
{
    const double probe = m_probePeriod > 0.0 ? 1.0 / m_probePeriod : kKesReferenceRateHz;
    if (probe != m_limitsProbeHz) {
        m_limitsProbeHz = probe;
        m_limits = KesLimitsForRates(m_settings.dOutputRateHz, probe);
    }
}

bool CKesServo::ReadProbe(std::chrono::nanoseconds now, double& x, double& y)
{
    std::chrono::nanoseconds when{-1};
    // At the source's full resolution: a device finer than a pixel is not
    // rounded to one on the way to the probe.
    if (m_pPointer == nullptr || !m_pPointer->GetCursorSampleFine(&x, &y, &when)) {
        return false;
    }
    m_bPointerGave = true;
    m_pointerWhen = when;
    const double tNow = Seconds(now);
    const bool bMoved = !m_bHaveReport || x != m_axis[0].pos || y != m_axis[1].pos;
    bool bReport = false;
    if (when.count() >= 0) {
        // The pointer says when: every new time is a report, moved or not.
        if (!m_bHaveReport || when != m_lastWhen) {
            bReport = true;
            const double gap = m_bHaveReport ? Seconds(when - m_lastWhen) : 0.0;
            if (gap > 0.0 && gap <= 1.0) {
                m_reportClock += gap;
                NoteInterval(gap);
            } else {
                m_reportClock += std::max(0.0, tNow - m_lastReportAt);
            }
            m_lastWhen = when;
        }
    } else if (bMoved) {
        // No times: a report is a move, timed as the servo sees it.
        bReport = true;
        const double gap = m_bHaveReport ? tNow - m_lastReportAt : 0.0;
        m_reportClock += std::max(0.0, gap);
        if (m_bHaveReport) {
            NoteInterval(gap);
        }
    }
    if (!bReport) {
        return true;
    }
    const double at[2] = {x, y};
    for (int i = 0; i < 2; ++i) {
        AxisMotion& a = m_axis[i];
        if (!a.bHave || !m_bHaveReport) {
            a = AxisMotion{};
            a.pos = a.before = at[i];
            a.tChange = m_reportClock;
            a.bHave = true;
        } else if (at[i] != a.pos) {
            // The first step after a start tells no speed: nothing says
            // when the pixel it left was entered.
            const double took = std::max(m_reportClock - a.tChange, 1e-4);
            a.vel = a.serial > 0 ? (at[i] - a.pos) / took : 0.0;
            if (at[i] == a.before && a.serial > 1) {
                // Back into the pixel it came from: the hand turned inside
                // the other one and crossed no pixel, so a pixel over the
                // time says nothing. What turned it round was the force
                // the device gave beyond what the hand leans with; for a
                // hand of the nominal mass that reversed the speed it
                // crossed with.
                const double turned =
                    std::fabs(a.impulse - a.meanForce * took) / (2.0 * kKesNominalHandMass);
                a.vel = std::copysign(std::min(std::fabs(a.vel), turned), a.vel);
            }
            a.before = a.pos;
            a.pos = at[i];
            a.impulse = 0.0;
            ++a.serial;
            a.tChange = m_reportClock;
        }
    }
    m_bHaveReport = true;
    m_lastReportAt = tNow;
    return true;
}

void CKesServo::Tick(std::chrono::nanoseconds now)
{
    ++m_nTicks;
    const bool bStopped = IsStopped();

    if (m_bHaveLast && now > m_lastTime) {
        // What the device gave the hand since the last tick, per axis.
        const double held = Seconds(now - m_lastTime);
        const double aForce[2] = {m_lastForce.x, m_lastForce.y};
        const double weight = std::min(1.0, held / kLeanAveraging);
        for (int i = 0; i < 2; ++i) {
            m_axis[i].impulse += aForce[i] * held;
            m_axis[i].meanForce += (aForce[i] - m_axis[i].meanForce) * weight;
        }
    }
    double x = m_x;
    double y = m_y;
    m_bPointerGave = false;
    m_pointerWhen = std::chrono::nanoseconds(-1);
    if (!bStopped && ReadProbe(now, x, y)) {
        if (!m_bPointerRead) {
            // The first position the pointer gives is where the probe
            // appears, not a jump from wherever it was assumed to be.
            m_bPointerRead = true;
            m_bHaveLast = false;
            m_histX.clear();
            m_histY.clear();
            m_histT.clear();
        }
    }
    UpdateLimits();
    const bool bMoved = !m_bHaveLast || x != m_x || y != m_y;
    // The last whole-pixel step of each axis, for one budget period after
    // it came: the walls take it as a crossing to answer.
    const double sinceReport = std::max(0.0, Seconds(now) - m_lastReportAt);
    double aStep[2] = {0.0, 0.0};
    double aStepV[2] = {0.0, 0.0};
    for (int i = 0; i < 2; ++i) {
        const AxisMotion& a = m_axis[i];
        const double since = m_reportClock - a.tChange + sinceReport;
        if (a.bHave && a.pos != a.before && since < m_limits.dPeriod - 1e-9) {
            aStep[i] = a.pos - a.before;
            aStepV[i] = a.vel;
        }
    }
    // The time this tick's force will stand for: since the last tick, and
    // never less than a period of the budget (0 before the first tick).
    const double outputPeriod = 1.0 / std::max(1.0, m_settings.dOutputRateHz);
    const double tickGap =
        std::max(outputPeriod, m_bHaveLast && now > m_lastTime ? Seconds(now - m_lastTime) : 0.0);
    UpdateVelocity(now, x, y);
    m_x = x;
    m_y = y;
    m_lastTime = now;
    m_bHaveLast = true;

    KesProbe probe{m_x, m_y, m_vx, m_vy, aStep[0], aStep[1], aStepV[0], aStepV[1], m_speedNoise};
    probe.dt = tickGap;
    probe.crossVx = m_axis[0].vel;
    probe.crossVy = m_axis[1].vel;
    probe.crossSerialX = m_axis[0].serial;
    probe.crossSerialY = m_axis[1].serial;
    probe.meanFx = m_axis[0].meanForce;
    probe.meanFy = m_axis[1].meanForce;
    probe.time = Seconds(now);
    KesSceneForce scene;
    bool bChanging = false;
    // A pointer that has not told where it is yet leaves nothing to render.
    const bool bProbeKnown = m_pPointer == nullptr || m_bPointerRead;
    if (!bStopped && m_bReader && bProbeKnown) {
        scene = Render(now, probe, bChanging);
    }
    // Forces the user cannot see the cause of fade out; the walls go on
    // tracking the probe meanwhile, so they push back out the way it came.
    const bool bShown = m_pCore == nullptr || m_pCore->ForcesShown();
    if (bShown != m_bShownTarget) {
        m_bShownTarget = bShown;
        m_dShownFrom = m_dShownGain;
        m_shownSince = now;
    }
    const double dShownTarget = m_bShownTarget ? 1.0 : 0.0;
    if (m_dShownGain != dShownTarget) {
        const double fade = Seconds(m_settings.shownFadeTime);
        const double dStep = fade > 0.0 ? Seconds(now - m_shownSince) / fade : 1.0;
        m_dShownGain = m_bShownTarget ? std::min(1.0, m_dShownFrom + dStep)
                                      : std::max(0.0, m_dShownFrom - dStep);
        bChanging = true;
    }
    KesForce force{scene.force.x * m_dShownGain, scene.force.y * m_dShownGain};
    if (const KesForce want{m_pushX.load(std::memory_order_relaxed),
                            m_pushY.load(std::memory_order_relaxed)};
        want.x != m_push.x || want.y != m_push.y || m_push.x != 0.0 || m_push.y != 0.0) {
        const double dx = want.x - m_push.x;
        const double dy = want.y - m_push.y;
        const double dist = std::hypot(dx, dy);
        const double step = kTestPushSlew * std::max(tickGap, 0.0);
        if (dist <= step || bStopped) {
            m_push = bStopped ? KesForce{} : want;
        } else {
            m_push = KesForce{m_push.x + dx * step / dist, m_push.y + dy * step / dist};
        }
        bChanging = bChanging || m_push.x != want.x || m_push.y != want.y;
        force = KesForce{force.x + m_push.x, force.y + m_push.y};
        if (const double norm = std::hypot(force.x, force.y); norm > kKesFullForce) {
            force = KesForce{force.x * kKesFullForce / norm, force.y * kKesFullForce / norm};
        }
    }
    if (std::hypot(force.x, force.y) <= m_settings.dOutputDeadband) {
        force = KesForce{};
    }
    const long long rx = std::llround(force.x);
    const long long ry = std::llround(force.y);
    if (rx != m_lastRoundedX || ry != m_lastRoundedY) {
        ++m_nChanges;
        m_lastRoundedX = rx;
        m_lastRoundedY = ry;
    }
    // Only a probe that touches nothing may go unwatched: a hand on a wall
    // can move inside its pixel at any moment, and the wall must see the
    // time that passes.
    m_bResting = m_settings.bMayRest && !bMoved && !bChanging && m_vx == 0.0 && m_vy == 0.0 &&
                 force.x == 0.0 && force.y == 0.0 && m_lastForce.x == 0.0 && m_lastForce.y == 0.0;
    m_lastForce = force;
    KesServoRecord record;
    record.time = now;
    record.force = force;
    record.probe = probe;
    record.ticks = m_nTicks;
    record.changes = m_nChanges;
    record.bHasProxy = scene.bHasProxy;
    record.proxy = scene.proxy;
    NoteVibration(record);
    if (m_pSink != nullptr) {
        m_pSink->OutputForce(force, now);
        if (m_pSink->ForcesStopped()) {
            // The record shows what the device is told: nothing, once it
            // has stopped taking forces.
            record.force = KesForce{};
            record.bHasProxy = false;
            record.dVibrationAskedHz = 0.0;
            record.dVibrationHz = 0.0;
            record.dVibrationCapHz = 0.0;
        }
    }
    Publish(record);
    if (m_pObserver.load(std::memory_order_relaxed) != nullptr) {
        KesTickSample sample;
        sample.time = now;
        sample.bPointer = m_bPointerGave;
        sample.pointerWhen = m_pointerWhen;
        sample.probe = probe;
        sample.bHasProxy = scene.bHasProxy;
        sample.proxy = scene.proxy;
        sample.force = force;
        if (m_pSink != nullptr) {
            sample.output = m_pSink->LastOutput();
        }
        sample.bResting = m_bResting;
        sample.bShown = m_bShownTarget;
        sample.snapshot = m_nSnapshot;
        TellObserver(sample);
    }
}

void CKesServo::SetTickObserver(IKesTickObserver* pObserver)
{
    m_pObserver.store(pObserver, std::memory_order_seq_cst);
    // A tick that loaded the old observer is still calling it: wait the
    // moment that takes (an observer returns at once).
    while (m_bObserving.load(std::memory_order_seq_cst)) {
        std::this_thread::yield();
    }
}

void CKesServo::TellObserver(const KesTickSample& sample)
{
    m_bObserving.store(true, std::memory_order_seq_cst);
    if (IKesTickObserver* p = m_pObserver.load(std::memory_order_seq_cst)) {
        p->OnTick(sample);
    }
    m_bObserving.store(false, std::memory_order_release);
}

namespace {

// Whether a new effect's wall is the wall of an effect that went: the same
// outline in the same place, with the same faces, or pushing nothing (then
// it keeps the old faces, which its zero stiffness no longer tells).
bool TakesOver(const KesEffectModel& old, const KesEffectModel& model)
{
    const KesPlacement& a = old.target;
    const KesPlacement& b = model.target;
    return (model.wall.kind != KesWallModel::Kind::None || KesSameContact(old, model)) &&
           a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 &&
           KesSameOutline(old.wall, model.wall) &&
           (KesSameFaces(old.wall, model.wall) || !KesWallPushes(model.wall));
}

// The moment a ramp over 'ramp' would have started to be at 'gain' now.
std::chrono::nanoseconds RampStartFor(double gain, std::chrono::nanoseconds ramp,
                                      std::chrono::nanoseconds now)
{
    return now - std::chrono::nanoseconds(
                     std::llround(std::clamp(gain, 0.0, 1.0) * static_cast<double>(ramp.count())));
}

}  // namespace

void CKesServo::MatchTracks(const KesSnapshot& snapshot, std::chrono::nanoseconds now)
{
    const std::size_t n = snapshot.effects.size();
    bool bSame = m_nLive == n && !(snapshot.bClosed && m_tracks.size() > n);
    for (std::size_t i = 0; i < n && bSame; ++i) {
        bSame = m_tracks[i].id == snapshot.effects[i].id;
    }
    if (bSame) {
        return;
    }
    const auto inSnapshot = [&](std::uint64_t id) {
        return std::any_of(snapshot.effects.begin(), snapshot.effects.end(),
                           [id](const KesEffectModel& m) { return m.id == id; });
    };
    m_spareTracks.clear();
    m_spareLife.clear();
    m_claimed.assign(m_tracks.size(), 0);
    for (const KesEffectModel& model : snapshot.effects) {
        const auto it = std::find_if(m_tracks.begin(), m_tracks.end(),
                                     [&](const KesTrackedEffect& t) { return t.id == model.id; });
        if (it != m_tracks.end()) {
            const auto j = static_cast<std::size_t>(it - m_tracks.begin());
            m_claimed[j] = 1;
            TrackLife life = m_life[j];
            m_spareTracks.push_back(*it);
            if (it->bLeaving) {
                // Started again while it faded: it ramps back from there.
                m_spareTracks.back().bLeaving = false;
                life.rampStart = RampStartFor(it->dGain, m_settings.rampTime, now);
            }
            m_spareLife.push_back(life);
            continue;
        }
        KesTrackedEffect t;
        t.id = model.id;
        t.model = model;
        t.at = model.target;
        TrackLife life;
        life.started = now;
        life.rampStart = now;
        for (std::size_t j = 0; j < m_tracks.size(); ++j) {
            const KesTrackedEffect& old = m_tracks[j];
            if (m_claimed[j] != 0 || inSnapshot(old.id) || !TakesOver(old.model, model)) {
                continue;
            }
            // The wall stays where it was, its proxy on the face the probe
            // came in by.
            m_claimed[j] = 1;
            t.at = old.at;
            t.proxy = old.proxy;
            if (KesEffectPlays(old.model)) {
                // From the old strengths to the new ones, the ramp going on
                // from where the old one's had got to. After a wall that gave
                // nothing (the Off level) it ramps in from nothing.
                life.bHandingOver = m_settings.handOverTime.count() > 0;
                life.handOver = now;
                life.from = old.model;
                life.rampStart = RampStartFor(old.dGain, m_settings.rampTime, now);
            }
            if (!KesWallPushes(model.wall) && !KesSameFaces(old.model.wall, model.wall)) {
                life.bKeepFaces = true;
                life.faces = old.model.wall;
            }
            break;
        }
        m_spareTracks.push_back(t);
        m_spareLife.push_back(life);
    }
    // What went with no successor yet stays for the hand-over time after
    // the snapshot's effects, fading out: the application may draw the
    // window between deleting the old effects and starting the new ones,
    // and a wall that pushes nothing (the Off level) still has a proxy to
    // hand over. Closing the device ends every force at once. Changes that
    // come faster than the hand-over time could pile up more tracks than
    // are reserved: those that went longest ago end at once instead.
    const bool bFade = !snapshot.bClosed && m_settings.handOverTime.count() > 0;
    for (std::size_t j = 0; j < m_tracks.size() && bFade; ++j) {
        const KesTrackedEffect& old = m_tracks[j];
        if (m_claimed[j] != 0) {
            continue;
        }
        if (m_spareTracks.size() >= kTracksReserved) {
            break;
        }
        TrackLife life = m_life[j];
        if (!old.bLeaving) {
            life.leftAt = now;
            life.dLeaveGain = old.dGain;
            life.bHandingOver = false;  // its model holds the strengths it had
            life.bKeepFaces = false;
        }
        m_spareTracks.push_back(old);
        m_spareTracks.back().bLeaving = true;
        m_spareLife.push_back(life);
    }
    m_nLive = n;
    m_tracks.swap(m_spareTracks);
    m_life.swap(m_spareLife);
}

KesSceneForce CKesServo::Render(std::chrono::nanoseconds now, const KesProbe& probe,
                                bool& bChanging)
{
    const KesSnapshot* pSnapshot = m_pCore->AcquireSnapshot();
    m_nSnapshot = CKesDeviceCore::SnapshotSerial(pSnapshot);
    MatchTracks(*pSnapshot, now);
    const double step = m_settings.dMaxStepPixels;
    std::size_t nKept = m_nLive;
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        KesTrackedEffect& t = m_tracks[i];
        TrackLife& life = m_life[i];
        if (i < m_nLive) {
            t.model = pSnapshot->effects[i];
            if (life.bKeepFaces) {
                if (!KesWallPushes(t.model.wall) && KesSameOutline(t.model.wall, life.faces)) {
                    t.model.wall = KesWithFacesOf(t.model.wall, life.faces);
                } else {
                    life.bKeepFaces = false;
                }
            }
        }
        const KesPlacement& target = t.model.target;
        t.at.x0 = StepToward(t.at.x0, target.x0, step);
        t.at.y0 = StepToward(t.at.y0, target.y0, step);
        t.at.x1 = StepToward(t.at.x1, target.x1, step);
        t.at.y1 = StepToward(t.at.y1, target.y1, step);
        bChanging = bChanging || t.at.x0 != target.x0 || t.at.y0 != target.y0 ||
                    t.at.x1 != target.x1 || t.at.y1 != target.y1;
        if (t.bLeaving) {
            const double faded = Seconds(now - life.leftAt) / Seconds(m_settings.handOverTime);
            t.dGain = life.dLeaveGain * std::clamp(1.0 - faded, 0.0, 1.0);
            bChanging = true;
            if (faded < 1.0) {
                if (nKept != i) {
                    m_tracks[nKept] = t;
                    m_life[nKept] = life;
                }
                ++nKept;
            }
            continue;
        }
        const std::chrono::nanoseconds age = now - life.started;
        if (t.model.durationNs > 0 && age.count() >= t.model.durationNs) {
            t.dGain = 0.0;
            continue;
        }
        // A limited duration runs out at a time of its own.
        bChanging = bChanging || t.model.durationNs > 0;
        // A periodic force changes with time alone.
        bChanging = bChanging || KesConditionKeepsTime(t.model.inner);
        t.dGain = m_settings.rampTime.count() <= 0
                      ? 1.0
                      : std::clamp(Seconds(now - life.rampStart) / Seconds(m_settings.rampTime),
                                   0.0, 1.0);
        bChanging = bChanging || t.dGain < 1.0;
        if (life.bHandingOver) {
            const double w = Seconds(now - life.handOver) / Seconds(m_settings.handOverTime);
            if (w >= 1.0) {
                life.bHandingOver = false;
            } else {
                KesBlendStrengths(t.model, life.from, std::max(w, 0.0));
                bChanging = true;
            }
        }
    }
    // Tracks that have faded out are dropped; erasing from the end never
    // allocates.
    m_tracks.erase(m_tracks.begin() + static_cast<std::ptrdiff_t>(nKept), m_tracks.end());
    m_life.erase(m_life.begin() + static_cast<std::ptrdiff_t>(nKept), m_life.end());
    const KesSceneForce scene = KesRenderTracks(m_tracks.data(), m_tracks.size(), probe, m_limits);
    m_pCore->ReleaseSnapshot();
    return scene;
}

void CKesServo::Stop()
{
    m_bStopped.store(true, std::memory_order_release);
    KesServoRecord record = LastRecord();
    record.force = KesForce{};
    record.bHasProxy = false;
    m_lastForce = KesForce{};
    m_bResting = true;
    if (m_lastRoundedX != 0 || m_lastRoundedY != 0) {
        ++m_nChanges;
        m_lastRoundedX = 0;
        m_lastRoundedY = 0;
    }
    record.changes = m_nChanges;
    Publish(record);
    if (m_pSink != nullptr) {
        m_pSink->OutputForce(KesForce{}, record.time);
    }
}

void CKesServo::NoteVibration(KesServoRecord& record) const
{
    for (const KesTrackedEffect& t : m_tracks) {
        if (t.out.bInnerPlays && t.dGain > 0.0 && !t.bLeaving &&
            t.model.inner.kind == KesConditionModel::Kind::Vibration &&
            KesFieldConditionPlays(t.model.inner)) {
            record.dVibrationAskedHz = t.model.inner.vibration.dFrequencyHz;
            record.dVibrationHz =
                KesVibrationFrequencyHz(record.dVibrationAskedHz, m_settings.dOutputRateHz);
            record.dVibrationCapHz = KesVibrationCapHz(m_settings.dOutputRateHz);
            return;
        }
    }
}

void CKesServo::Publish(const KesServoRecord& r)
{
    const std::uint32_t seq = m_seq.load(std::memory_order_relaxed);
    m_seq.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    m_recTime.store(r.time.count(), std::memory_order_relaxed);
    m_recFx.store(r.force.x, std::memory_order_relaxed);
    m_recFy.store(r.force.y, std::memory_order_relaxed);
    m_recX.store(r.probe.x, std::memory_order_relaxed);
    m_recY.store(r.probe.y, std::memory_order_relaxed);
    m_recVx.store(r.probe.vx, std::memory_order_relaxed);
    m_recVy.store(r.probe.vy, std::memory_order_relaxed);
    m_recTicks.store(r.ticks, std::memory_order_relaxed);
    m_recChanges.store(r.changes, std::memory_order_relaxed);
    m_recHasProxy.store(r.bHasProxy, std::memory_order_relaxed);
    m_recProxyX.store(r.proxy.x, std::memory_order_relaxed);
    m_recProxyY.store(r.proxy.y, std::memory_order_relaxed);
    m_recVibAsked.store(r.dVibrationAskedHz, std::memory_order_relaxed);
    m_recVibHz.store(r.dVibrationHz, std::memory_order_relaxed);
    m_recVibCap.store(r.dVibrationCapHz, std::memory_order_relaxed);
    m_seq.store(seq + 2, std::memory_order_release);
}

void CKesServo::SetTestPush(KesForce push)
{
    const bool bFinite = std::isfinite(push.x) && std::isfinite(push.y);
    m_pushX.store(bFinite ? std::clamp(push.x, -kKesFullForce, kKesFullForce) : 0.0,
                  std::memory_order_relaxed);
    m_pushY.store(bFinite ? std::clamp(push.y, -kKesFullForce, kKesFullForce) : 0.0,
                  std::memory_order_relaxed);
}

KesServoRecord CKesServo::LastRecord() const
{
    KesServoRecord r;
    for (;;) {
        const std::uint32_t before = m_seq.load(std::memory_order_acquire);
        if ((before & 1u) != 0) {
            continue;
        }
        r.time = std::chrono::nanoseconds(m_recTime.load(std::memory_order_relaxed));
        r.force = KesForce{m_recFx.load(std::memory_order_relaxed),
                           m_recFy.load(std::memory_order_relaxed)};
        r.probe = KesProbe{
            m_recX.load(std::memory_order_relaxed), m_recY.load(std::memory_order_relaxed),
            m_recVx.load(std::memory_order_relaxed), m_recVy.load(std::memory_order_relaxed)};
        r.ticks = m_recTicks.load(std::memory_order_relaxed);
        r.changes = m_recChanges.load(std::memory_order_relaxed);
        r.bHasProxy = m_recHasProxy.load(std::memory_order_relaxed);
        r.proxy = KesPoint{m_recProxyX.load(std::memory_order_relaxed),
                           m_recProxyY.load(std::memory_order_relaxed)};
        r.dVibrationAskedHz = m_recVibAsked.load(std::memory_order_relaxed);
        r.dVibrationHz = m_recVibHz.load(std::memory_order_relaxed);
        r.dVibrationCapHz = m_recVibCap.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_seq.load(std::memory_order_relaxed) == before) {
            return r;
        }
    }
}

std::string KesServoScheduling::Text() const
{
    std::string text = bFifo ? "SCHED_FIFO priority " + std::to_string(nPriority) : "SCHED_OTHER";
    return reason.empty() ? text : text + " (" + reason + ")";
}

KesServoScheduling KesChooseServoScheduling(unsigned long long rtprioLimit, bool bCapSysNice)
{
    constexpr unsigned long long kServoPriority = 20;
    KesServoScheduling sched;
    if (rtprioLimit == 0 && !bCapSysNice) {
        sched.reason = "no RLIMIT_RTPRIO and no CAP_SYS_NICE";
        return sched;
    }
    sched.bFifo = true;
    // A lower limit is honoured even where the capability would allow more.
    sched.nPriority =
        static_cast<int>(rtprioLimit == 0 ? kServoPriority : std::min(rtprioLimit, kServoPriority));
    if (rtprioLimit != 0) {
        sched.reason =
            "RLIMIT_RTPRIO " +
            (rtprioLimit == RLIM_INFINITY ? std::string("unlimited") : std::to_string(rtprioLimit));
    }
    if (bCapSysNice) {
        sched.reason += sched.reason.empty() ? "CAP_SYS_NICE" : ", CAP_SYS_NICE";
    }
    return sched;
}

CKesServoThread::CKesServoThread(KesDeviceCorePtr pCore, IPointerSource* pPointer,
                                 std::chrono::nanoseconds period,
                                 std::function<void(std::chrono::nanoseconds)> onTick,
                                 KesServoSettings settings, IKesForceSink* pSink)
    : m_pCore(pCore),
      m_pPointer(pPointer),
      m_servo(std::move(pCore), pPointer, settings),
      m_period(period),
      m_onTick(std::move(onTick))
{
    m_servo.SetOutputSink(pSink);
    if (m_pPointer != nullptr && m_pCore) {
        m_pPointer->SetMoveListener(m_pCore.get());
    }
    m_thread = std::thread([this] { Run(); });
    m_bScheduled.wait(false, std::memory_order_acquire);
}

CKesServoThread::~CKesServoThread() { Stop(); }

void CKesServoThread::Stop()
{
    m_bQuit.store(true, std::memory_order_release);
    if (m_pCore) {
        m_pCore->Wake();  // out of a rest
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_pPointer != nullptr) {
        m_pPointer->SetMoveListener(nullptr);
    }
}

namespace {

// Whether the calling thread has CAP_SYS_NICE in its effective set, which
// lets it use SCHED_FIFO whatever RLIMIT_RTPRIO says (root has it, and so
// does a binary given it with setcap).
bool HasCapSysNice()
{
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;  // the calling thread
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    return (data[CAP_TO_INDEX(CAP_SYS_NICE)].effective & CAP_TO_MASK(CAP_SYS_NICE)) != 0;
}

// SCHED_FIFO at a modest priority, where the limits or the capability allow;
// otherwise, or if the kernel refuses, the thread stays as it is and carries
// on quietly. Says which it got and why.
KesServoScheduling TryRealTime()
{
    rlimit limit{};
    const unsigned long long rtprio = getrlimit(RLIMIT_RTPRIO, &limit) == 0 ? limit.rlim_cur : 0;
    KesServoScheduling sched = KesChooseServoScheduling(rtprio, HasCapSysNice());
    if (!sched.bFifo) {
        return sched;
    }
    sched_param param{};
    param.sched_priority = sched.nPriority;
    const int rc = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    if (rc != 0) {
        sched.bFifo = false;
        sched.nPriority = 0;
        sched.reason = std::string("pthread_setschedparam refused: ") + std::strerror(rc);
    }
    return sched;
}

void SleepUntil(std::chrono::steady_clock::time_point when)
{
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    int rc = 0;
    do {  // a signal interrupts the sleep: sleep on to the same instant
        rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    } while (rc == EINTR);
}

// A pointer that has never told of a move is looked at this often while the
// servo rests.
constexpr std::chrono::milliseconds kRestPoll{100};

}  // namespace

void CKesServoThread::Run()
{
    // The kernel may otherwise wake the thread up to 50 us late on purpose.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    m_scheduling = TryRealTime();
    m_bScheduled.store(true, std::memory_order_release);
    m_bScheduled.notify_all();
    using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC on Linux
    auto next = Clock::now();
    while (!m_bQuit.load(std::memory_order_acquire)) {
        // Read before the tick looks at the world, so that a change made
        // while it ticks is never slept through.
        const std::uint32_t seen = m_pCore ? m_pCore->WakeCount() : 0;
        const auto now = Clock::now();
        m_servo.Tick(now.time_since_epoch());
        if (m_onTick) {
            m_onTick(now.time_since_epoch());
        }
        if (m_servo.IsResting() && m_pCore) {
            const std::chrono::nanoseconds limit =
                m_pCore->PointerSignalsMoves() ? std::chrono::nanoseconds(-1) : kRestPoll;
            m_pCore->WaitForWake(seen, limit);
            m_nWakeups.fetch_add(1, std::memory_order_relaxed);
            next = Clock::now();  // tick again at once
            continue;
        }
        next += m_period;
        // Woken or done late: carry on a period from now rather than catch
        // up with ticks in a burst.
        const auto after = Clock::now();
        if (next - after < m_period / 2) {
            next = after + m_period;
        }
        SleepUntil(next);
        m_nWakeups.fetch_add(1, std::memory_order_relaxed);
    }
    m_servo.Stop();
}
