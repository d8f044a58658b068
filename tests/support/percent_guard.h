#pragma once
// Sets the force strength for one test and puts the old one back.

#include "shapes/force_strength.h"

class PercentGuard {
public:
    explicit PercentGuard(int percent) : m_old(g_nForcePercent) { g_nForcePercent = percent; }
    PercentGuard(const PercentGuard&) = delete;
    PercentGuard& operator=(const PercentGuard&) = delete;
    ~PercentGuard() { g_nForcePercent = m_old; }

private:
    int m_old;
};
