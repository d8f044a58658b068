#pragma once
// Who watches every servo tick as it happens: the recorder of forces. The
// servo calls OnTick on its own thread after each tick, so an observer must
// return at once and never wait (no lock, no allocation, no disk).

#include <chrono>
#include <cstdint>

#include "forcelib/kes_types.h"
#include "forcelib/servo/kes_force_sink.h"

struct KesTickSample {
    std::chrono::nanoseconds time{0};  // the tick's time, on the servo's clock
    // What the pointer gave this tick: whether it gave a position, and the
    // time it reported with it (negative: it told none).
    bool bPointer = false;
    std::chrono::nanoseconds pointerWhen{-1};
    KesProbe probe;  // position and velocity estimate
    bool bHasProxy = false;
    KesPoint proxy;
    KesForce force;        // what the servo rendered and handed to the device
    KesOutputNote output;  // what the device made of it
    bool bResting = false;
    bool bShown = true;  // whether the forces were shown (not fading out)
    // The serial (CKesDeviceCore::SnapshotSerial) of the effect snapshot
    // rendered last; 0 before the first.
    std::uint64_t snapshot = 0;
};

class IKesTickObserver {
public:
    virtual void OnTick(const KesTickSample& sample) = 0;

protected:
    ~IKesTickObserver() = default;
};
