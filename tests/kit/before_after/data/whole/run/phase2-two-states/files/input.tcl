# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck input.deck SHA-256 8d3404da8c921883dd57fd8502e0fe041e77e6a59918c973a7f926cbcb128279; in-process run, full precision
# SITE A, 5% DAMPED DESIGN SPECTRUM: 201 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.02 -filePath [file normalize [file join [file dirname [info script]] "input.acc.txt"]] -factor 9.81
