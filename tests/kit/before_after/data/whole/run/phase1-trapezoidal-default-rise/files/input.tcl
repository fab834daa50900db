# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck input.deck SHA-256 31af01ca72e4d821a47bafe67b3fb9e28e47c6ba6a1702052265190aa944beaf; in-process run, full precision
# SITE A, 5% DAMPED DESIGN SPECTRUM: 201 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.02 -filePath [file normalize [file join [file dirname [info script]] "input.acc.txt"]] -factor 9.81
