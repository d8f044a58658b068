#pragma once
// The servo loop: at every tick it reads the probe from the pointer, renders
// the running effects of one device core and publishes the clamped total.
//
// CKesServo holds the loop's state and does one tick per call, at a time the
// caller gives, so tests drive it with a fake clock and a fake pointer.
// CKesServoThread runs it at 1 kHz on a thread of its own for the device.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "forcelib/kes_device_core.h"
#include "forcelib/kes_types.h"
#include "forcelib/servo/kes_force_sink.h"
#include "forcelib/servo/kes_tick_observer.h"

class IPointerSource;

struct KesServoSettings {
    // Each effect's force grows linearly from nothing to full over this time
    // after the servo first sees it, so neither a device start nor a new
    // scene under the hand is felt as a blow.
    std::chrono::nanoseconds rampTime = std::chrono::milliseconds(1500);
    // A new effect whose wall is one that just went, in the same place (a
    // change of strength makes every effect anew), takes over that wall's
    // proxy and moves from the old strengths to its own over this time,
    // without letting go. An effect that goes with no such successor fades
    // out over the same time.
    std::chrono::nanoseconds handOverTime = std::chrono::milliseconds(250);
    // While the forces are not shown (CKesDeviceCore::SetForcesShown) the
    // total force falls linearly to nothing over this time, and rises
    // again over it once they are shown.
    std::chrono::nanoseconds shownFadeTime = std::chrono::milliseconds(250);
    // When an effect is moved, its wall follows at most this far per tick
    // on each axis, in pixels: a window move is never felt as a kick.
    double dMaxStepPixels = 2.0;
    // The velocity is the slope of the longest run of recent positions, at
    // most this many, that a straight line fits within a pixel: short
    // while the speed changes, long while it holds (an adaptive window,
    // which unlike a low-pass filter adds no lag that could make a damper
    // ring).
    int nVelocityWindow = 48;
    // How many force updates a second actually reach the device. A backend
    // that sends fewer than the servo renders reports its rate here, and
    // the walls are made soft enough to stay stable at it.
    double dOutputRateHz = 1000.0;
    // How many positions a second the pointer reports, when known; 0:
    // measured from the reports' times as they come. The walls are budgeted
    // for the slower of this and the output rate.
    double dProbeRateHz = 0.0;
    // Changes of the force no larger than this, in units, never reach the
    // device (it holds the last force it was sent). A force that small is
    // sent as none at all, so that nothing small is held on unseen.
    double dOutputDeadband = 0.0;
    // False for a device whose own position is read at every tick: nothing
    // would wake a resting loop when that moves, so the loop never rests.
    bool bMayRest = true;
    // Told of every tick from the first on (see SetTickObserver); null:
    // nobody.
    IKesTickObserver* pTickObserver = nullptr;
};

// What the servo last published.
struct KesServoRecord {
    std::chrono::nanoseconds time{0};
    KesForce force;
    KesProbe probe;
    std::uint64_t ticks = 0;
    // Counts the ticks whose force, rounded to whole units, differed from the
    // tick before.
    std::uint64_t changes = 0;
    // Where the wall in contact holds the probe (its proxy), when the probe
    // is in contact with a wall; bHasProxy is false otherwise.
    bool bHasProxy = false;
    KesPoint proxy;
    // A vibration playing under the probe: the frequency it asks for, the
    // one it plays at, and the cap the output rate sets; all 0 when none
    // plays.
    double dVibrationAskedHz = 0.0;
    double dVibrationHz = 0.0;
    double dVibrationCapHz = 0.0;
};

class CKesServo {
public:
    // pPointer may be null (the probe then stays where it is) and must
    // outlive the servo.
    CKesServo(KesDeviceCorePtr pCore, IPointerSource* pPointer,
              KesServoSettings settings = KesServoSettings{});
    CKesServo(const CKesServo&) = delete;
    CKesServo& operator=(const CKesServo&) = delete;
    ~CKesServo();

    // One servo step at time 'now' (any monotonic clock). Ticks must come
    // from one thread at a time; they never wait for the user interface.
    void Tick(std::chrono::nanoseconds now);
    // From now on the output is zero, whatever runs. Call it from the thread
    // that ticks, or while no tick runs.
    void Stop();
    bool IsStopped() const { return m_bStopped.load(std::memory_order_acquire); }
    // False when another servo already reads the same core; this one then
    // renders nothing.
    bool IsReader() const { return m_bReader; }
    // True when the last tick changed nothing and the next one would not
    // either unless the pointer moves or the effects change: the probe is
    // still, no wall is gliding, no ramp or limited duration runs. Ticking
    // thread only.
    bool IsResting() const { return m_bResting; }
    // The share of the total force let through now: 1 while the forces are
    // shown, 0 once they have faded out, in between while fading. Ticking
    // thread only.
    double ShownGain() const { return m_dShownGain; }
    // The probe's report rate as measured (or as set), 0 while unknown, and
    // the rate the walls are budgeted for. Ticking thread only.
    double ProbeRateHz() const { return m_probePeriod > 0.0 ? 1.0 / m_probePeriod : 0.0; }
    double BudgetRateHz() const { return 1.0 / m_limits.dPeriod; }
    const KesServoSettings& Settings() const { return m_settings; }

    // The device every tick's force is handed to, from the ticking thread
    // (Stop hands it a zero). Set it before the first tick; null: none.
    void SetOutputSink(IKesForceSink* pSink) { m_pSink = pSink; }
    // Who is told of every tick (null: nobody), from any thread. Once it
    // returns, no tick calls the observer it replaced any more.
    void SetTickObserver(IKesTickObserver* pObserver);

    // A push on the hand played on top of whatever the scene does, shown or
    // not, to test which way a device pushes: ramped in and out at
    // kTestPushSlew; a zero push takes it back. Any thread; the caller wakes
    // a resting servo.
    void SetTestPush(KesForce push);
    static constexpr double kTestPushSlew = 25000.0;  // force units a second

    // Safe from any thread at any time.
    KesServoRecord LastRecord() const;
    KesForce LastForce() const { return LastRecord().force; }

private:
    KesSceneForce Render(std::chrono::nanoseconds now, const KesProbe& probe, bool& bChanging);
    // Lines the tracks up with the snapshot's effects, keeping each effect's
    // placement and proxy memory, handing the walls of effects that went
    // over to new ones in the same place, and keeping the others to fade out
    // after the snapshot's.
    void MatchTracks(const KesSnapshot& snapshot, std::chrono::nanoseconds now);
    void UpdateVelocity(std::chrono::nanoseconds now, double x, double y);
    // Reads the pointer; true when it gave a position. Notes a new report
    // and its time on the reports' own time line.
    bool ReadProbe(std::chrono::nanoseconds now, double& x, double& y);
    // The time between two reports, for the probe's rate.
    void NoteInterval(double seconds);
    // The budget for the slower of the output and the probe's reports.
    void UpdateLimits();
    void Publish(const KesServoRecord& record);
    // The vibration playing under the probe, for the record.
    void NoteVibration(KesServoRecord& record) const;
    void TellObserver(const KesTickSample& sample);

    KesDeviceCorePtr m_pCore;
    IPointerSource* m_pPointer;
    KesServoSettings m_settings;
    bool m_bReader;
    std::atomic<bool> m_bStopped{false};
    IKesForceSink* m_pSink = nullptr;
    std::atomic<IKesTickObserver*> m_pObserver{nullptr};
    std::atomic<bool> m_bObserving{false};  // a tick is calling the observer
    // For the observer: the pointer's last sample, and the serial of the
    // snapshot rendered last.
    bool m_bPointerGave = false;
    std::chrono::nanoseconds m_pointerWhen{-1};
    std::uint64_t m_nSnapshot = 0;

    KesRenderLimits m_limits;

    // What the servo keeps of a track beside what it renders.
    struct TrackLife {
        std::chrono::nanoseconds started{0};    // a limited duration runs from here
        std::chrono::nanoseconds rampStart{0};  // the ramp from nothing runs from here
        // Since handOver the strengths move from those of 'from', the
        // effect whose wall this one took over.
        bool bHandingOver = false;
        std::chrono::nanoseconds handOver{0};
        KesEffectModel from;
        // A wall that pushes nothing keeps the faces of the wall it took
        // over: its own stiffness of 0 no longer tells where they lie.
        bool bKeepFaces = false;
        KesWallModel faces;
        // Gone from the snapshot (KesTrackedEffect::bLeaving): fading out
        // from dLeaveGain since leftAt.
        std::chrono::nanoseconds leftAt{0};
        double dLeaveGain = 0.0;
    };

    // Loop state, touched only by the ticking thread. m_tracks[i] belongs to
    // the i-th effect of the snapshot last rendered for i < m_nLive; the
    // tracks after those fade out. m_life[i] goes with m_tracks[i].
    std::vector<KesTrackedEffect> m_tracks;
    std::vector<TrackLife> m_life;
    std::size_t m_nLive = 0;
    std::vector<KesTrackedEffect> m_spareTracks;
    std::vector<TrackLife> m_spareLife;
    std::vector<unsigned char> m_claimed;  // MatchTracks: the old tracks already taken
    // Recent positions, oldest first, for the velocity estimate.
    std::vector<double> m_histX, m_histY, m_histT;
    bool m_bHaveLast = false;
    bool m_bPointerRead = false;  // the pointer has given a position at least once
    std::chrono::nanoseconds m_lastTime{0};
    double m_x = 0.0, m_y = 0.0, m_vx = 0.0, m_vy = 0.0, m_speedNoise = 0.0;
    std::uint64_t m_nTicks = 0;
    std::uint64_t m_nChanges = 0;
    long long m_lastRoundedX = 0, m_lastRoundedY = 0;
    KesForce m_lastForce;
    bool m_bResting = false;
    // The share of the total force the hand feels, fading toward 1 while
    // the forces are shown and toward 0 while not: from m_dShownFrom at
    // m_shownSince toward m_bShownTarget.
    double m_dShownGain = 1.0;
    // The test push asked for, and the one played now (ticking thread).
    std::atomic<double> m_pushX{0.0}, m_pushY{0.0};
    KesForce m_push;
    double m_dShownFrom = 1.0;
    bool m_bShownTarget = true;
    std::chrono::nanoseconds m_shownSince{0};

    // The probe's reports: when the last one came, on the pointer's clock
    // when it tells it and on the servo's otherwise, and where it fits on a
    // time line of reports (seconds).
    struct AxisMotion {
        double pos = 0.0;          // last whole-pixel position
        double vel = 0.0;          // pixels over the time the last change took
        double tChange = 0.0;      // report time line: when it last changed
        double before = 0.0;       // the position before the last change
        std::uint32_t serial = 0;  // counts the changes
        double impulse = 0.0;      // force the device gave along the axis since, times time
        double meanForce = 0.0;    // the force along the axis, averaged over recent time
        bool bHave = false;
    };
    AxisMotion m_axis[2];
    std::chrono::nanoseconds m_lastWhen{-1};
    bool m_bHaveReport = false;
    double m_reportClock = 0.0;   // the report time line, seconds
    double m_lastReportAt = 0.0;  // servo time of the last report, seconds
    double m_intervals[64] = {};
    std::size_t m_nIntervals = 0;
    double m_probePeriod = 0.0;                    // 0: not measured yet
    double m_limitsProbeHz = kKesReferenceRateHz;  // the probe rate m_limits are for

    // The published record, behind a sequence lock that only the ticking
    // thread writes: readers retry and never hold the writer up.
    std::atomic<std::uint32_t> m_seq{0};
    std::atomic<std::int64_t> m_recTime{0};
    std::atomic<double> m_recFx{0.0}, m_recFy{0.0};
    std::atomic<double> m_recX{0.0}, m_recY{0.0}, m_recVx{0.0}, m_recVy{0.0};
    std::atomic<std::uint64_t> m_recTicks{0}, m_recChanges{0};
    std::atomic<bool> m_recHasProxy{false};
    std::atomic<double> m_recProxyX{0.0}, m_recProxyY{0.0};
    std::atomic<double> m_recVibAsked{0.0}, m_recVibHz{0.0}, m_recVibCap{0.0};
};

// The scheduling the servo thread asks for or got, and why.
struct KesServoScheduling {
    bool bFifo = false;  // SCHED_FIFO; SCHED_OTHER otherwise
    int nPriority = 0;   // the SCHED_FIFO priority; 0 for SCHED_OTHER
    std::string reason;  // e.g. "CAP_SYS_NICE", "RLIMIT_RTPRIO 10"
    // E.g. "SCHED_FIFO priority 20 (CAP_SYS_NICE)".
    std::string Text() const;
};

// What the servo thread asks for, given its RLIMIT_RTPRIO soft limit
// (RLIM_INFINITY for none) and whether it has CAP_SYS_NICE in its effective
// set: SCHED_FIFO at priority 20, or at the limit if that is lower and not 0,
// whenever either permits it; SCHED_OTHER otherwise.
KesServoScheduling KesChooseServoScheduling(unsigned long long rtprioLimit, bool bCapSysNice);

// Runs a servo on its own thread with a fixed period on the monotonic clock.
// It asks for real-time scheduling where RLIMIT_RTPRIO or CAP_SYS_NICE
// allows and carries on at normal priority otherwise (the constructor waits
// until the thread knows which it got). While the servo rests it sleeps
// until the pointer moves or the effects change, and ticks again at once; a
// pointer that has never signalled a move is looked at ten times a second
// instead. A tick that comes late is not made up for with a burst: the loop
// carries on one period after it.
class CKesServoThread {
public:
    // onTick, if given, is called on the servo thread after every tick with
    // the time the tick was taken at (for timing measurements). pSink, if
    // given, receives every tick's force and must outlive the thread.
    CKesServoThread(KesDeviceCorePtr pCore, IPointerSource* pPointer,
                    std::chrono::nanoseconds period = std::chrono::milliseconds(1),
                    std::function<void(std::chrono::nanoseconds)> onTick = {},
                    KesServoSettings settings = KesServoSettings{}, IKesForceSink* pSink = nullptr);
    CKesServoThread(const CKesServoThread&) = delete;
    CKesServoThread& operator=(const CKesServoThread&) = delete;
    ~CKesServoThread();
    // Stops the loop and joins the thread; the output is zero afterwards.
    // The servo's last record stays readable.
    void Stop();

    const CKesServo& Servo() const { return m_servo; }
    void SetTickObserver(IKesTickObserver* pObserver) { m_servo.SetTickObserver(pObserver); }
    void SetTestPush(KesForce push) { m_servo.SetTestPush(push); }
    // How often the thread has woken up, ticking or not.
    std::uint64_t Wakeups() const { return m_nWakeups.load(std::memory_order_relaxed); }
    // True when the thread runs with real-time scheduling.
    bool IsRealTime() const { return m_scheduling.bFifo; }
    // The scheduling the thread got, and why; settled before the
    // constructor returns.
    const KesServoScheduling& Scheduling() const { return m_scheduling; }

private:
    void Run();

    KesDeviceCorePtr m_pCore;
    IPointerSource* m_pPointer;
    CKesServo m_servo;
    std::chrono::nanoseconds m_period;
    std::function<void(std::chrono::nanoseconds)> m_onTick;
    std::atomic<bool> m_bQuit{false};
    std::atomic<std::uint64_t> m_nWakeups{0};
    // Written by the thread before its first tick, then never again.
    KesServoScheduling m_scheduling;
    std::atomic<bool> m_bScheduled{false};
    std::thread m_thread;
};
