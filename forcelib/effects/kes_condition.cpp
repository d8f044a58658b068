/*
 * Describes a condition started on its own: no wall, no placement, its force alone.
 */
#include "forcelib/effects/kes_condition.h"

bool CKesCondition::Describe(KesEffectModel& model) const
{
    model.id = Id();
    model.wall = KesWallModel{};
    model.target = KesPlacement{};
    model.durationNs = PlayTimeNs(DurationMs());
    return DescribeCondition(model.inner);
}
