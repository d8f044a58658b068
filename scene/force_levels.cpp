/*
 * Maps each Forces command to its percentage; ForcePercentOf scans the five levels and gives -1
 * for any other id.
 */
#include "scene/force_levels.h"

#include "platform/resource_ids.h"

const ForceLevel g_aForceLevels[5] = {
    {ID_FORCES_OFF, 0},     {ID_FORCES_MIN, 16},  {ID_FORCES_WEAK, 33},
    {ID_FORCES_MEDIUM, 58}, {ID_FORCES_MAX, 100},
};

int ForcePercentOf(UINT nCommand)
{
    for (const ForceLevel& level : g_aForceLevels) {
        if (level.nCommand == nCommand) {
            return level.nPercent;
        }
    }
    return -1;
}
