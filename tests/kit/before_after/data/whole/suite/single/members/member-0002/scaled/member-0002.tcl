# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck member.deck SHA-256 bce9c07e27399a2bffc29e4ceea4e51675b197da1165750a95a489a27b499874; scaled by 1.25 after the run; in-process run, full precision
# SUITE TEST DECK: 201 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.01 -filePath [file normalize [file join [file dirname [info script]] "member-0002.acc.txt"]] -factor 9.81
