// shapery-forcemap: a picture of what the hand feels over a demo scene. It
// paints the scene through the shapes' own Draw, asks the force library for
// the force at every pixel and lays the field over the picture: the
// magnitude as a colour ramp, arrows for the direction, and a legend.
//
//   shapery-forcemap --scene edges|textures --force off|min|weak|medium|max --out FILE
//
// The damper depends on the probe's velocity; the picture shows it for one
// fixed velocity, given in the legend.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "encoders.h"
#include "forcelib/kes_device.h"
#include "forcelib/kes_types.h"
#include "scene/force_levels.h"
#include "scene/scene_table.h"
#include "scene/shape_scene.h"
#include "soft_dc.h"
#include "tiny_font.h"

namespace {

constexpr int kWidth = 800;
constexpr int kSceneHeight = 560;
constexpr int kLegendHeight = 84;
constexpr int kArrowStep = 20;
constexpr double kProbeVx = 300.0;  // px/s, for the velocity-dependent effects
constexpr double kProbeVy = 0.0;

struct Options {
    UINT nScene = 0;
    int nPercent = -1;
    const char* pszScene = nullptr;
    const char* pszForce = nullptr;
    std::string out;
};

int Usage(const char* why)
{
    std::fprintf(stderr,
                 "shapery-forcemap: %s\n"
                 "usage: shapery-forcemap --scene edges|textures "
                 "--force off|min|weak|medium|max --out FILE\n",
                 why);
    return 2;
}

bool Parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        const char* value = argv[++i];
        if (std::strcmp(arg, "--scene") == 0) {
            o.pszScene = value;
            const SceneRow* pRow = FindSceneByKey(value);
            if (pRow == nullptr) {
                return false;
            }
            o.nScene = pRow->nCommand;
        } else if (std::strcmp(arg, "--force") == 0) {
            o.pszForce = value;
            const char* names[] = {"off", "min", "weak", "medium", "max"};
            for (std::size_t k = 0; k < 5; ++k) {
                if (std::strcmp(value, names[k]) == 0) {
                    o.nPercent = g_aForceLevels[k].nPercent;
                }
            }
            if (o.nPercent < 0) {
                return false;
            }
        } else if (std::strcmp(arg, "--out") == 0) {
            o.out = value;
        } else {
            return false;
        }
    }
    return o.nScene != 0 && o.nPercent >= 0 && !o.out.empty();
}

Rgb8 Mix(Rgb8 a, Rgb8 b, double t)
{
    const auto ch = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
    };
    return Rgb8{ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

// Dark blue for a faint push, through yellow, to red at full force.
Rgb8 Ramp(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const Rgb8 low{30, 40, 170};
    const Rgb8 mid{250, 210, 0};
    const Rgb8 high{200, 0, 0};
    return t < 0.5 ? Mix(low, mid, t * 2.0) : Mix(mid, high, (t - 0.5) * 2.0);
}

void Arrow(CSoftDC& dc, int x, int y, KesForce f)
{
    const double magnitude = std::hypot(f.x, f.y);
    const double len = 5.0 + 11.0 * std::min(1.0, magnitude / kKesFullForce);
    const double ux = f.x / magnitude;
    const double uy = f.y / magnitude;
    const int tx = static_cast<int>(std::lround(x + ux * len));
    const int ty = static_cast<int>(std::lround(y + uy * len));
    const Rgb8 black{0, 0, 0};
    dc.Line(x, y, tx, ty, black);
    // Two barbs at +/-150 degrees from the shaft.
    for (const double s : {1.0, -1.0}) {
        const double c = std::cos(2.618);
        const double sn = std::sin(2.618) * s;
        const double bx = ux * c - uy * sn;
        const double by = ux * sn + uy * c;
        dc.Line(tx, ty, static_cast<int>(std::lround(tx + bx * 4.0)),
                static_cast<int>(std::lround(ty + by * 4.0)), black);
    }
    dc.Plot(x, y, black);
}

void Legend(CSoftDC& dc, const Options& o)
{
    const Rgb8 ink{0, 0, 0};
    for (int y = kSceneHeight; y < dc.Height(); ++y) {
        for (int x = 0; x < kWidth; ++x) {
            dc.At(x, y) = Rgb8{240, 240, 240};
        }
    }
    dc.Line(0, kSceneHeight, kWidth - 1, kSceneHeight, ink);
    const std::string title = std::string("FORCE MAP: ") + o.pszScene + " SCENE, FORCES " +
                              o.pszForce + " (" + std::to_string(o.nPercent) + "%)";
    DrawText(dc, 10, kSceneHeight + 8, title, ink, 2);

    const int barX = 10;
    const int barY = kSceneHeight + 32;
    const int barW = 300;
    for (int x = 0; x < barW; ++x) {
        const Rgb8 c = Ramp(static_cast<double>(x) / (barW - 1));
        for (int y = 0; y < 12; ++y) {
            dc.At(barX + x, barY + y) = c;
        }
    }
    for (int k = 0; k <= 4; ++k) {
        const int x = barX + k * (barW - 1) / 4;
        dc.Line(x, barY + 12, x, barY + 16, ink);
        const std::string label = std::to_string(k * 2500);
        DrawText(dc, x - static_cast<int>(label.size()) * 3, barY + 19, label, ink);
    }
    const int textX = barX + barW + 24;
    DrawText(dc, textX, barY, "COLOUR: FORCE MAGNITUDE, FULL FORCE = 10000", ink);
    DrawText(dc, textX, barY + 11, "ARROWS: DIRECTION OF THE PUSH ON THE HAND", ink);
    char velocity[96];
    std::snprintf(velocity, sizeof velocity,
                  "DAMPING SHOWN FOR PROBE VELOCITY VX=%.0f VY=%.0f PX/S", kProbeVx, kProbeVy);
    DrawText(dc, textX, barY + 22, velocity, ink);
    DrawText(dc, textX, barY + 33, "NO COLOUR: NO FORCE", ink);
}

bool WritePng(const CSoftDC& dc, const std::string& path)
{
    artgen::RgbaImage image(dc.Width(), dc.Height());
    std::size_t i = 0;
    for (int y = 0; y < dc.Height(); ++y) {
        for (int x = 0; x < dc.Width(); ++x) {
            const Rgb8& p = dc.At(x, y);
            image.rgba[i++] = p.r;
            image.rgba[i++] = p.g;
            image.rgba[i++] = p.b;
            image.rgba[i++] = 255;
        }
    }
    const artgen::Bytes png = artgen::EncodePng(image);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    file.close();
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!Parse(argc, argv, o)) {
        return Usage("bad command line");
    }
    g_nForcePercent = o.nPercent;

    // A device without a servo: the picture asks the library directly, in
    // view coordinates.
    CKesDevice device;
    device.Core()->Open();
    CShapeScene scene;
    BuildAndStartScene(&scene, o.nScene, &device);

    CSoftDC dc(kWidth, kSceneHeight + kLegendHeight);
    scene.Draw(&dc);

    const auto force = [&](int x, int y) {
        return device.Core()->ComputeTotalForce(
            KesProbe{static_cast<double>(x), static_cast<double>(y), kProbeVx, kProbeVy});
    };
    for (int y = 0; y < kSceneHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const KesForce f = force(x, y);
            const double magnitude = std::hypot(f.x, f.y);
            if (magnitude > 0.0) {
                dc.At(x, y) = Mix(dc.At(x, y), Ramp(magnitude / kKesFullForce), 0.75);
            }
        }
    }
    for (int y = kArrowStep / 2; y < kSceneHeight; y += kArrowStep) {
        for (int x = kArrowStep / 2; x < kWidth; x += kArrowStep) {
            const KesForce f = force(x, y);
            if (std::hypot(f.x, f.y) >= 0.01 * kKesFullForce) {
                Arrow(dc, x, y, f);
            }
        }
    }
    Legend(dc, o);
    scene.Clear();

    if (!WritePng(dc, o.out)) {
        std::fprintf(stderr, "shapery-forcemap: cannot write %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}
