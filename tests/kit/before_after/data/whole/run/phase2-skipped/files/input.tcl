# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck input.deck SHA-256 cef6a4be36caba6481e4999e9555e2bb48bac405d6e041c3a2fb94823545eed2; in-process run, full precision
# SITE A, 5% DAMPED DESIGN SPECTRUM: 201 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.02 -filePath [file normalize [file join [file dirname [info script]] "input.acc.txt"]] -factor 9.81
