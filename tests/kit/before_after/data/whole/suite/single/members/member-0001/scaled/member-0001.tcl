# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck member.deck SHA-256 42192ed3fd38e924cf970e392b0eb6428fd2956d55a0f796951936ca207a1436; scaled by 1.25 after the run; in-process run, full precision
# SUITE TEST DECK: 201 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.01 -filePath [file normalize [file join [file dirname [info script]] "member-0001.acc.txt"]] -factor 9.81
