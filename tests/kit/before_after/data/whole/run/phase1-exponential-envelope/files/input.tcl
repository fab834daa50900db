# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck input.deck SHA-256 340fcb33adfc7af617eff3d073b484289e1562e372da16c33595c862f587a815; in-process run, full precision
# SITE A, 5% DAMPED DESIGN SPECTRUM: 201 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.02 -filePath [file normalize [file join [file dirname [info script]] "input.acc.txt"]] -factor 9.81
