#pragma once
// A condition: a force that depends on the probe's motion or position
// inside the shape that carries it (damping, grid detents). Conditions are
// handed to a main effect and play while that one plays.

#include "forcelib/effects/kes_effect.h"

class CKesCondition : public CKesEffect {
public:
    CKesCondition() = default;
    ~CKesCondition() override = default;

    // On its own (started by itself) a condition plays everywhere.
    bool Describe(KesEffectModel& model) const override;

protected:
    // Milliseconds the condition plays on its own; 0 plays until deleted.
    virtual DWORD DurationMs() const = 0;
};
