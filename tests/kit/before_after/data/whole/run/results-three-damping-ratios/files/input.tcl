# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck input.deck SHA-256 8e301e7da78568c9e15fd11d0c08dd13df373c73878b579ab72c9503e6dea41c; in-process run, full precision
# SITE A, 5% DAMPED DESIGN SPECTRUM: 201 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.02 -filePath [file normalize [file join [file dirname [info script]] "input.acc.txt"]] -factor 9.81
