#pragma once
// Where the servo loop hands each tick's force: the device that makes the
// hand feel it.

#include <chrono>

#include "forcelib/kes_types.h"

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
};
