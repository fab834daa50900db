# OpenSees time series of the final motion; synthoseis-kit @VERSION@; deck member.deck SHA-256 91bb7761757304969ff94dfe541dbf47e85ff11bb443218269dfb6d8fd09d99c; in-process run, full precision
# SUITE TEST DECK: 201 samples of ground acceleration in g; -factor turns them into m/s2
timeSeries Path 1 -dt 0.01 -filePath [file normalize [file join [file dirname [info script]] "member-0001-h2.acc.txt"]] -factor 9.81
