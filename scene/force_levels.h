#pragma once
// The force strengths the Forces commands choose from. The strength in force,
// g_nForcePercent, lives with the shapes that read it (shapes/force_strength.h).

#include "platform/win_types.h"
#include "shapes/force_strength.h"

struct ForceLevel {
    UINT nCommand;  // ID_FORCES_OFF .. ID_FORCES_MAX
    int nPercent;
};

// Off, Minimum, Weak, Medium, Maximum, in command order.
extern const ForceLevel g_aForceLevels[5];

// The percentage of a Forces command, or -1 for any other id.
int ForcePercentOf(UINT nCommand);
