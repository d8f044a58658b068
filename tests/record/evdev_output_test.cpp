// What a recording says reached an evdev device: the direction and level
// sent, or why nothing was sent (the rate cap, a change too small, a
// device that stopped), against a fake joystick.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

#include "fake_evdev.h"
#include "forcelib/backends/kes_evdev_backend.h"

namespace {

using std::chrono::milliseconds;
using Kind = KesOutputNote::Kind;

TEST(EvdevOutput, TellsWhatWentOutAndWhyNothingDid)
{
    auto pWorld = std::make_shared<FakeEvdevWorld>();
    auto pDev = pWorld->Add("/dev/input/event3");
    CKesEvdevBackend backend(FakeFactory(pWorld));
    std::string error;
    ASSERT_TRUE(backend.Open("/dev/input/event3", &error)) << error;  // 250 Hz: 4 ms apart

    struct Step {
        const char* what;
        double fx;
        int ms;
        int nUploadError;  // 0: the device takes the upload
        Kind kind;
    };
    const Step steps[] = {
        {"the first force", 3000, 0, 0, Kind::Sent},
        {"too soon after it", 6000, 1, 0, Kind::RateCap},
        {"a period later", 6000, 4, 0, Kind::Sent},
        {"hardly changed", 6040, 8, 0, Kind::Unchanged},
        {"turned away for now", -4000, 12, EAGAIN, Kind::RateCap},
        {"taken on the retry", -4000, 16, 0, Kind::Sent},
        {"unplugged", 2000, 20, ENODEV, Kind::Stopped},
        {"after the fault", 0, 24, 0, Kind::Stopped},
    };
    for (const Step& s : steps) {
        pDev->nUploadError = s.nUploadError;
        pDev->nUploadErrorCount = s.nUploadError != 0 ? 1 : 0;
        backend.OutputForce(KesForce{s.fx, 0.0}, milliseconds(s.ms));
        const KesOutputNote note = backend.LastOutput();
        EXPECT_EQ(note.kind, s.kind) << s.what;
        if (s.kind == Kind::Sent) {
            const ff_effect& effect = *pDev->table.at(0);
            EXPECT_EQ(note.direction, effect.direction) << s.what;
            EXPECT_EQ(note.level, effect.u.constant.level) << s.what;
            EXPECT_NE(note.level, 0) << s.what;
        }
    }
    backend.Close();
}

}  // namespace
