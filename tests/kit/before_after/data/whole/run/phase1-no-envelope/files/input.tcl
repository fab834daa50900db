# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck input.deck SHA-256 58be12b958ef6ee31ac80281dc8248903b2238112007d8a5402235dccf988061; in-process run, full precision
# SITE A, 5% DAMPED DESIGN SPECTRUM: 201 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.02 -filePath [file normalize [file join [file dirname [info script]] "input.acc.txt"]] -factor 9.81
