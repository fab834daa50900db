# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck input.deck SHA-256 4aabf5afbd559229ead85d7c0ca6ab4f31c7c19fc24c11e6dbfba84a8f06bfd0; in-process run, full precision
# SITE A, 5% DAMPED DESIGN SPECTRUM: 201 samples of ground acceleration in g; -factor turns them into cm/s2
timeSeries Path 1 -dt 0.02 -filePath [file normalize [file join [file dirname [info script]] "input.acc.txt"]] -factor 981
