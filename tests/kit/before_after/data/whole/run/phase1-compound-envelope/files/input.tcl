# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck input.deck SHA-256 dab958c522d7397874647471a493ebd244ec409ed53b3c23f11b7ddb7783db18; in-process run, full precision
# SITE A, 5% DAMPED DESIGN SPECTRUM: 201 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.02 -filePath [file normalize [file join [file dirname [info script]] "input.acc.txt"]] -factor 9.81
