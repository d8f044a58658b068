#pragma once
// Value types shared by the force-feedback library's classes.

#include <cstdint>

#include "platform/win_types.h"

// A force in device units: +/-10000 on an axis is the device's full force.
struct KesForce {
    double x = 0.0;
    double y = 0.0;
};

// Where the probe (the mouse body) is, in screen pixels, and how fast it moves,
// in pixels per second.
struct KesProbe {
    double x = 0.0;
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    // The last whole-pixel step, for one budget period after it was seen:
    // how many pixels it crossed, and how fast (pixels over the real time
    // the step took). Both are zero once that period is over.
    double stepX = 0.0;
    double stepY = 0.0;
    double stepVx = 0.0;
    double stepVy = 0.0;
    // How fast the probe may move and still look still to the estimate, in
    // pixels per second: a pixel over the time the estimate looks back.
    double speedNoise = 0.0;
    // The servo's own account, for effects that keep a memory between
    // ticks: seconds since its last tick (0: a probe seen on its own, with
    // no memory), and per axis the speed of the last whole-pixel step
    // (pixels over the real time it took) with a count that tells a new
    // step from the last one.
    double dt = 0.0;
    double crossVx = 0.0;
    double crossVy = 0.0;
    std::uint32_t crossSerialX = 0;
    std::uint32_t crossSerialY = 0;
    // The force the device has given the hand lately, averaged: what the
    // hand leans with, when it is held still.
    double meanFx = 0.0;
    double meanFy = 0.0;
    // Seconds on the servo's clock at this tick (0 for a probe seen on its
    // own): periodic forces take their phase from it.
    double time = 0.0;
};

// A point in screen pixels, with fractions.
struct KesPoint {
    double x = 0.0;
    double y = 0.0;
};

// The full force of the device on one axis, and the largest magnitude the
// device ever outputs.
constexpr double kKesFullForce = 10000.0;

// Start() iteration count meaning "until stopped or deleted".
constexpr DWORD KES_INFINITE = 0x80000000u;
