#pragma once
// The force strengths the Forces commands choose from, and the store of the
// strength in force. The store belongs to this layer; the shapes below it
// read it only through CurrentForcePercent (shapes/shape.h).

#include "platform/win_types.h"

// Force strength in percent; 100 at program start.
extern int g_nForcePercent;

struct ForceLevel {
    UINT nCommand;  // ID_FORCES_OFF .. ID_FORCES_MAX
    int nPercent;
};

// Off, Minimum, Weak, Medium, Maximum, in command order.
extern const ForceLevel g_aForceLevels[5];

// The percentage of a Forces command, or -1 for any other id.
int ForcePercentOf(UINT nCommand);
