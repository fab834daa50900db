# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck input.deck SHA-256 56d3d7f83ed2c8a1239a8815d0b2f41bfecf6659bc09a8dae18825a96ed306c7; in-process run, full precision
# SITE A, 5% DAMPED DESIGN SPECTRUM: 201 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.02 -filePath [file normalize [file join [file dirname [info script]] "input.acc.txt"]] -factor 9.81
