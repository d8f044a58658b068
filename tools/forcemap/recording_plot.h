#pragma once
// Pictures of a recording (record/): the force against time in three
// stacked panels (fx, fy, |F|), and the probe's path over the scene,
// coloured by |F| with the force map's ramp.

#include <QImage>
#include <QRect>
#include <QString>

#include <array>

#include "record/rec_reader.h"

// The force picture's size and where its panels are, top to bottom: fx
// and fy from minus to plus full force with zero in the middle, |F| from 0
// at the bottom to full force at the top. Time runs left to right from
// the first tick to the last.
inline constexpr int kPlotWidth = 800;
inline constexpr int kPlotHeight = 600;
std::array<QRect, 3> RecordingPlotPanels();

// The force picture; title goes above the panels.
QImage PlotRecordingForces(const Recording& recording, const QString& title);

// The probe's path, in view coordinates (the screen point less the
// recording's origin, which origin events move, and less the toolbar band
// between that client corner and the view), drawn over scene: a
// line from tick to tick in the colour of its |F|, over a thin dark edge.
// Ticks with no pointer report are drawn too: the probe stayed there.
void PaintRecordingPath(QImage* pScene, const Recording& recording);
