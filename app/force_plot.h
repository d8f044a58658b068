#pragma once
// The live force plot: a strip chart of the last five seconds of force
// (fx, fy and |F|) with the probe's speed below it and the servo rate in
// its readout. CForcePlotTrack holds the samples, PaintForcePlot draws
// them, and CForcePlotWidget refreshes at about 30 Hz while it is shown and
// not paused (a click pauses it, another resumes).
//
// Its samples are the servo's ticks: while it refreshes, its feed (a tick
// observer) copies each tick into a lock-free ring that the servo never
// waits on (a full ring drops the tick), and each frame drains the ring.
// Without a feed it reads the force source once a frame instead.

#include <QFont>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>

#include "app/force_state_source.h"
#include "forcelib/servo/kes_tick_observer.h"
#include "record/rec_ring.h"

class QPainter;
class QTimer;

struct ForcePlotSample {
    double dTime = 0.0;  // seconds, on any steady clock
    double fx = 0.0;     // device units, 10000 is full force
    double fy = 0.0;
    double dSpeed = 0.0;         // pixels per second
    double dServoRateHz = -1.0;  // negative: not measured yet
};

class CForcePlotTrack {
public:
    // How much of the past the plot shows, in seconds.
    static constexpr double kSpan = 5.0;

    // Adds a sample; one older than the last is ignored, and non-finite
    // values are taken as 0. Samples more than kSpan older than the newest
    // are dropped, save the one that lets the line reach the left edge.
    void Add(ForcePlotSample sample);
    void Clear() { m_samples.clear(); }
    const std::deque<ForcePlotSample>& Samples() const { return m_samples; }

private:
    std::deque<ForcePlotSample> m_samples;
};

// Where PaintForcePlot puts its parts inside rc, so that tests can look.
struct ForcePlotLayout {
    QRect rcForce;  // the fx, fy, |F| panel: full force at the top, zero in the middle
    QRect rcSpeed;  // the speed panel below it: 0 at the bottom
    QRect rcText;   // the readout line above the panels
};
ForcePlotLayout LayOutForcePlot(const QRect& rc);

// Colours of the lines; |F| is filled below its line with the force ramp.
QColor ForcePlotFxColour();
QColor ForcePlotFyColour();
QColor ForcePlotMagnitudeColour();
QColor ForcePlotSpeedColour();

// Draws the track into rc with its newest sample at the right edge.
// bPaused adds "paused" to the readout.
void PaintForcePlot(QPainter* pPainter, const QRect& rc, const CForcePlotTrack& track,
                    bool bPaused);

// The servo's side of the plot: OnTick, on the servo's thread, copies the
// tick's time, force and velocity into the ring and returns.
class CForcePlotFeed final : public IKesTickObserver {
public:
    struct Tick {
        std::int64_t ns = 0;  // steady clock
        double fx = 0.0, fy = 0.0, vx = 0.0, vy = 0.0;
    };
    // Eight seconds at 1 kHz: far more than a frame's worth.
    static constexpr std::size_t kCapacity = 8192;

    void OnTick(const KesTickSample& sample) override;
    // The user interface's side.
    bool Pop(Tick* pTick) { return m_ring.Pop(pTick); }

private:
    CRecRing<Tick> m_ring{kCapacity};
};

class CForcePlotWidget : public QWidget {
public:
    static constexpr int kIntervalMs = 33;
    static constexpr int kHeight = 150;

    explicit CForcePlotWidget(QWidget* pParent = nullptr);

    // Where the plot reads the force engine; not owned, null for none.
    void SetForceStateSource(IForceStateSource* pSource) { m_pSource = pSource; }
    // How the plot hands its feed to the servo (null: to stop it), called
    // as it starts and stops refreshing; an empty function for none (the
    // plot then reads the force source). Setting a new one stops the old.
    void SetTickAttach(std::function<void(IKesTickObserver*)> attach);
    bool IsFed() const { return m_bFed; }
    // Reads the source once and repaints; the timer calls it.
    void Sample();
    void SetPaused(bool bPaused);
    bool IsPaused() const { return m_bPaused; }
    bool IsSampling() const;
    const CForcePlotTrack& Track() const { return m_track; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdateTimer();

    void Attach(bool bOn);

    IForceStateSource* m_pSource = nullptr;
    std::function<void(IKesTickObserver*)> m_attach;
    CForcePlotFeed m_feed;
    bool m_bFed = false;
    QTimer* m_pTimer = nullptr;
    bool m_bPaused = false;
    CForcePlotTrack m_track;
};
