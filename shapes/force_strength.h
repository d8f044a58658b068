#pragma once
// The force strength in force, in percent: 0, 16, 33, 58 or 100, and 100 at
// program start. The Forces commands set it (scene/force_levels.h); the
// shapes read it when they make their effects, and at no other time.

extern int g_nForcePercent;
