#!/usr/bin/env bash
# Writes a short scripted recording of the Edges scene at full force: the
# pointer waits right of the green disc while the walls ramp in, presses
# 35 pixels into its rim, holds, slides a quarter turn inside it and leaves
# upward. Its forces are zero: shapery-replay --out computes them. The
# origin puts the view's corner at the screen's, so the probe's screen
# points are the view's (the frame's client corner is 50 pixels higher).
# Usage: press_recording.sh OUT.csv
set -eu
out=$1
awk 'BEGIN {
    print "# shapery force recording"
    print "# version: scripted"
    print "# device: sim"
    print "# output_rate_hz: 1000"
    print "# output_deadband: 0"
    print "# may_rest: 1"
    print "# scene: edges"
    print "# force_level: 100"
    print "# origin: 0 -50"
    print "# effects_running: 1"
    print "# snapshot: 0"
    print "# start: 2026-01-01T00:00:00.000000Z"
    print "# clock_origin_ns: 0"
    print "t_ms,kind,pointer,report_ms,probe_x,probe_y,vel_x,vel_y,proxy_x,proxy_y,force_x,force_y,output,out_dir,out_level,state,shown,snapshot,event,value"
    pi = atan2(0, -1); n = 0
    for (ms = 1; ms <= 5000; ms++) {
        s = ms / 1000
        if (s < 1.5) { x = 800; y = 115 }
        else if (s < 2.0) { u = (s - 1.5) / 0.5; x = 800 - 110 * u; y = 115 }
        else if (s < 3.0) { x = 690; y = 115 }
        else if (s < 4.5) { a = (s - 3.0) / 1.5 * pi / 2; x = 650 + 40 * cos(a); y = 115 - 40 * sin(a) }
        else { u = (s - 4.5) / 0.5; x = 650; y = 75 - 75 * u }
        printf "%d.000000,tick,1,%d.000000,%d,%d,0,0,,,0,0,direct,,,ticking,1,0,,\n", ms, ms, int(x + 0.5), int(y + 0.5)
        n++
    }
    printf "# end: %d ticks written, 0 dropped\n", n
}' >"$out"
