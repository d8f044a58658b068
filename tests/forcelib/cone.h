#pragma once
// Directions compared as the picture and the hand meet them: how far a
// force lies outside the cone between two directions.

#include <algorithm>
#include <cmath>
#include <numbers>

inline double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// How far, in degrees, a direction lies outside the narrower cone between
// two others (0 inside it).
inline double AngleOutsideCone(double fx, double fy, double ax, double ay, double bx, double by)
{
    const double f = std::atan2(fy, fx);
    const auto diff = [](double p, double q) {
        return std::remainder(p - q, 2.0 * std::numbers::pi);
    };
    const double a = std::atan2(ay, ax);
    const double span = diff(std::atan2(by, bx), a);
    const double along = diff(f, a);
    if (along * span >= 0.0 && std::fabs(along) <= std::fabs(span)) {
        return 0.0;
    }
    return Degrees(std::min(std::fabs(along), std::fabs(diff(f, std::atan2(by, bx)))));
}

// The direction from (px, py) to the nearest point of the ellipse with
// centre (cx, cy) and half-axes a and b, found by walking the ellipse: the
// surface normal of the face nearest the point.
inline void DirectionToNearestOnEllipse(double cx, double cy, double a, double b, double px,
                                        double py, double& nx, double& ny)
{
    constexpr int kSteps = 4000;
    double best = 1e300;
    for (int i = 0; i < kSteps; ++i) {
        const double t = 2.0 * std::numbers::pi * i / kSteps;
        const double ex = cx + a * std::cos(t) - px;
        const double ey = cy + b * std::sin(t) - py;
        const double d = ex * ex + ey * ey;
        if (d < best) {
            best = d;
            nx = ex;
            ny = ey;
        }
    }
}

// The Edges ring (centre (125, 315), 84 by 170, wall 40): the surface normal
// of the face a clipped point lies on, at the face's point nearest (px, py).
inline void RingFaceNormal(double clippedX, double clippedY, double px, double py, double& nx,
                           double& ny)
{
    const double sy = 84.0 / 170.0;
    const double measured = std::hypot(clippedX - 125.0, (clippedY - 315.0) * sy);
    const double face = measured >= 42.0 ? 62.0 : 22.0;
    DirectionToNearestOnEllipse(125.0, 315.0, face, face / sy, px, py, nx, ny);
}
