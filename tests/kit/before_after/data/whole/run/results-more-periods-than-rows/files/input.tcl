# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck input.deck SHA-256 348c40ddb49ba58be0ec018831c0b9eba47e45df2233204e0db413dfaa4a0b3f; in-process run, full precision
# SITE A, 5% DAMPED DESIGN SPECTRUM: 201 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.02 -filePath [file normalize [file join [file dirname [info script]] "input.acc.txt"]] -factor 9.81
