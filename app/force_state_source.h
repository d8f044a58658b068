#pragma once
// Where the force overlay reads what the hand feels. The view only reads:
// it never changes an effect, and a read never waits for the servo loop.

#include <QString>

#include "forcelib/kes_types.h"

// One reading of the force engine's published state.
struct ForceState {
    // The force the device renders now, in device units (x right, y down).
    KesForce force;
    // Where the probe is, in screen pixels.
    KesPoint probe;
    // The servo's estimate of the probe's velocity, pixels per second.
    KesPoint velocity;
    // Where the wall in contact holds the probe, in screen pixels; only
    // meaningful while bHasProxy is true.
    bool bHasProxy = false;
    KesPoint proxy;
    // "sim", or the name of the device in use.
    QString strDevice;
    // Servo ticks per second, measured; negative until a measurement exists.
    double dServoRateHz = -1.0;
    // A vibration under the probe: the frequency it asks for and the one
    // the device plays, at most a quarter of its output rate; 0 for none.
    double dVibrationAskedHz = 0.0;
    double dVibrationHz = 0.0;
    double dVibrationCapHz = 0.0;
};

class IForceStateSource {
public:
    virtual ~IForceStateSource() = default;
    // The latest published state. Called on the user-interface thread.
    virtual ForceState Read() = 0;
};
