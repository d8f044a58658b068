// The force colour ramp that the overlay and the force map share: its three
// anchor colours, the blend between them, and what it makes of readings
// outside the range.

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <limits>
#include <string>

#include "platform/qt/force_colour.h"

namespace {

struct RampRow {
    const char* name;
    double fraction;
    QColor colour;
};

void PrintTo(const RampRow& row, std::ostream* os) { *os << row.name; }

class ForceColourRamp : public ::testing::TestWithParam<RampRow> {};

TEST_P(ForceColourRamp, GivesTheColourOfItsPlace)
{
    const RampRow& row = GetParam();
    EXPECT_EQ(ForceColour(row.fraction).name().toStdString(), row.colour.name().toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Places, ForceColourRamp,
    ::testing::Values(RampRow{"NoForceIsDarkBlue", 0.0, QColor(30, 40, 170)},
                      RampRow{"QuarterIsHalfwayToYellow", 0.25, QColor(140, 125, 85)},
                      RampRow{"HalfIsYellow", 0.5, QColor(250, 210, 0)},
                      RampRow{"ThreeQuartersIsHalfwayToRed", 0.75, QColor(225, 105, 0)},
                      RampRow{"FullForceIsRed", 1.0, QColor(200, 0, 0)},
                      RampRow{"BeyondFullStaysRed", 3.0, QColor(200, 0, 0)},
                      RampRow{"NegativeIsNoForce", -0.5, QColor(30, 40, 170)},
                      RampRow{"NotANumberIsNoForce", std::numeric_limits<double>::quiet_NaN(),
                              QColor(30, 40, 170)}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
