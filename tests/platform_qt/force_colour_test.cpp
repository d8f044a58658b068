// The force colour ramp that the overlay and the force map share: its
// stops, the blend between them, and what it makes of readings outside the
// range.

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
    ::testing::Values(RampRow{"NoForceIsPaleYellow", 0.0, QColor(255, 230, 140)},
                      RampRow{"EighthIsHalfwayToLightOrange", 0.125, QColor(255, 210, 110)},
                      RampRow{"HalfIsOrange", 0.5, QColor(250, 130, 50)},
                      RampRow{"ThreeQuartersIsRed", 0.75, QColor(225, 50, 30)},
                      RampRow{"FullForceIsDeepRed", 1.0, QColor(150, 0, 40)},
                      RampRow{"BeyondFullStaysDeepRed", 3.0, QColor(150, 0, 40)},
                      RampRow{"NegativeIsNoForce", -0.5, QColor(255, 230, 140)},
                      RampRow{"NotANumberIsNoForce", std::numeric_limits<double>::quiet_NaN(),
                              QColor(255, 230, 140)}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
