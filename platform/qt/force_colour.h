#pragma once
// The one colour ramp for force magnitudes, shared by every picture that
// shows a force, so that a colour means the same push everywhere.

#include <QColor>

// dFraction: the force's magnitude as a fraction of the device's full force;
// values outside 0..1 are clamped. Pale yellow for a faint push, through
// orange at half force, to deep red at full force.
QColor ForceColour(double dFraction);
