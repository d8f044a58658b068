#pragma once
// Where the servo loop hands each tick's force: the device that makes the
// hand feel it.

#include <chrono>
#include <cstdint>

#include "forcelib/kes_types.h"

// What a device did with the last force it was handed.
struct KesOutputNote {
    enum class Kind {
        Direct,     // it takes every force as it is (the simulated device)
        Sent,       // an update went out, with this direction and level
        RateCap,    // nothing went out: the last update was too recent
        Unchanged,  // nothing went out: the force had hardly changed
        Stopped,    // nothing went out: the device has stopped taking forces
    };
    Kind kind = Kind::Direct;
    std::uint16_t direction = 0;  // Sent: the direction and level sent
    std::int16_t level = 0;
};

class IKesForceSink {
public:
    IKesForceSink() = default;
    IKesForceSink(const IKesForceSink&) = delete;
    IKesForceSink& operator=(const IKesForceSink&) = delete;
    virtual ~IKesForceSink() = default;

    // Called on the servo thread once per tick with the force rendered for
    // that tick (already clamped to full force) and the tick's time. Must
    // return quickly and never wait for the user interface.
    virtual void OutputForce(const KesForce& force, std::chrono::nanoseconds now) = 0;
    // True once the device has stopped taking forces (a fault stopped it):
    // from then on it is told nothing. Servo thread.
    virtual bool ForcesStopped() const { return false; }
    // What became of the force handed over last. Servo thread.
    virtual KesOutputNote LastOutput() const { return {}; }
};
