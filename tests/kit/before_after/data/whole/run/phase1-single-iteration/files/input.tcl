# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck input.deck SHA-256 ba0e3f34ce4e53af1cb927aae766b75b89e8d34a8c48a90358395129c14526f4; in-process run, full precision
# SITE A, 5% DAMPED DESIGN SPECTRUM: 201 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.02 -filePath [file normalize [file join [file dirname [info script]] "input.acc.txt"]] -factor 9.81
