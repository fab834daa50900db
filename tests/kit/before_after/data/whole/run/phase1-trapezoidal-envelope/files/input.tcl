# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck input.deck SHA-256 9a77ed5b237d14089b4d69bb549ce127f8f861059af6e158403971f4b8ece428; in-process run, full precision
# SITE A, 5% DAMPED DESIGN SPECTRUM: 201 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.02 -filePath [file normalize [file join [file dirname [info script]] "input.acc.txt"]] -factor 9.81
