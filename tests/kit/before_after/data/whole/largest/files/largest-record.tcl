# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck largest-record.deck SHA-256 fe6eda5a4da7187b79646b09bd60a8e44a7d330fffbddef7a9ba3dd5d84f955a; in-process run, full precision
# LARGEST RECORD: 100001 SAMPLES, 5 DAMPING RATIOS: 100001 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.001 -filePath [file normalize [file join [file dirname [info script]] "largest-record.acc.txt"]] -factor 9.81
