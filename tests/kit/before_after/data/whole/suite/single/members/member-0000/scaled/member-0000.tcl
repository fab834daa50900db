# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck member.deck SHA-256 3f609869df5f438f5014154aca933caf35ca5151b2697a9f72a0623ff870ff28; scaled by 1.25 after the run; in-process run, full precision
# SUITE TEST DECK: 201 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.01 -filePath [file normalize [file join [file dirname [info script]] "member-0000.acc.txt"]] -factor 9.81
