// The walls of the demo scenes measured with the simulated hand
// (tests/forcelib/hand_loop.h) at the rates real devices run at: a 1 kHz
// servo ticking, the same servo resting as the program runs it, forces sent
// at 250 Hz, and positions reported at 500 and 125 Hz. Prints, for each
// wall and rate: how still a held push stays after its first second (peak
// to peak), the net energy the device gives the hand over seconds 1 to 10
// of the hold, how fast a free hand bounces back, how deep a push with the
// whole saturation gets, and whether flicks through the damper turn round.
// Not a test: it prints figures to compare builds by. With an argument,
// only the parts whose names contain it: hold, bounce, push, flick.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/forcelib/loop_cases.h"

namespace {

using namespace handloop;

const std::vector<RateCase>& Rates()
{
    static const std::vector<RateCase> s_rates = {kTicking, kResting, kOutput250, kPosition500,
                                                  kPosition125};
    return s_rates;
}

bool Wanted(int argc, char** argv, const char* part)
{
    return argc < 2 || std::strstr(part, argv[1]) != nullptr;
}

void Holds()
{
    std::printf("Push and hold at 0.75 of saturation, 0.5 N*s/m grip, 300 px/s:\n"
                "peak to peak after 1 s (px) / net energy into the hand, s 1-10 (uJ)\n");
    std::printf("%-18s", "");
    for (const RateCase& r : Rates()) {
        std::printf(" %19s", r.name);
    }
    std::printf("\n");
    double worstPp = 0.0;
    double worstEnergy = -1e9;
    for (const LoopCase& c : LoopCases(true)) {
        std::printf("%-18s", c.name);
        for (const RateCase& r : Rates()) {
            const HoldResult h = PushAndHold(c, r, 300.0, 0.75 * kFullSaturation, 10.0);
            std::printf(" %8.2f / %8.3f", h.PeakToPeak(), h.energy);
            worstPp = std::max(worstPp, h.PeakToPeak());
            worstEnergy = std::max(worstEnergy, h.energy);
        }
        std::printf("\n");
    }
    std::printf("worst: %.2f px peak to peak, %.3f uJ\n\n", worstPp, worstEnergy);
}

void Bounces()
{
    std::printf("Free bounce: restitution (speed back / speed in)\n%-18s", "");
    for (const RateCase& r : Rates()) {
        std::printf(" %22s", r.name);
    }
    std::printf("\n");
    for (const LoopCase& c : LoopCases(true)) {
        std::printf("%-18s", c.name);
        for (const RateCase& r : Rates()) {
            std::printf("  ");
            for (double speed : {30.0, 300.0, 3000.0}) {
                std::printf(" %6.2f", Restitution(c, r, speed));
            }
        }
        std::printf("\n");
    }
    std::printf("(each rate: 30, 300 and 3000 px/s)\n\n");
}

void Pushes()
{
    std::printf("Push with the whole saturation: deepest (px) against the limit\n");
    for (const RateCase& r : {kTicking, kOutput250}) {
        for (const LoopCase& c : LoopCases(true)) {
            std::printf("%-14s %-18s limit %5.1f:", r.name, c.name, c.limit);
            for (double speed : {30.0, 300.0, 3000.0}) {
                std::printf(" %6.1f", DeepestAtSaturation(c, r, speed));
            }
            std::printf("\n");
        }
    }
    std::printf("(30, 300 and 3000 px/s)\n\n");
}

void Flicks()
{
    std::printf("Damper flicks over 24 directions at 100, 300, 1000, 3000 px/s\n");
    for (const RateCase& r : {kTicking, kOutput250}) {
        int turned = 0;
        int total = 0;
        double worst = 0.0;
        for (int k = 0; k < 24; ++k) {
            const double angle = 2.0 * 3.14159265358979323846 * k / 24.0;
            for (double speed : {100.0, 300.0, 1000.0, 3000.0}) {
                const double back = FlickTurnRound(r, angle, speed);
                ++total;
                if (back > 0.05) {
                    ++turned;
                }
                worst = std::max(worst, back);
            }
        }
        std::printf("%-14s %d of %d turn round, by up to %.2f px\n", r.name, turned, total, worst);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (Wanted(argc, argv, "hold")) {
        Holds();
    }
    if (Wanted(argc, argv, "bounce")) {
        Bounces();
    }
    if (Wanted(argc, argv, "push")) {
        Pushes();
    }
    if (Wanted(argc, argv, "flick")) {
        Flicks();
    }
    return 0;
}
