# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck design-spectrum.deck SHA-256 a1eb73b8808e3d2b3e1655e10915476d34ec2d77a384f9ca3945d6c2c6b947e4; in-process run, full precision
# SITE A, 5% DAMPED DESIGN SPECTRUM: 2001 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.01 -filePath [file normalize [file join [file dirname [info script]] "design-spectrum.acc.txt"]] -factor 9.81
