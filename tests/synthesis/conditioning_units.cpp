// Phase 1 conditions every motion with CORRECT_BASELINE and ADJUST_PGA, but
// the synthesis library does not list the conditioning library among its
// link dependencies, so this test program would not link RUN_PHASE1. The
// two conditioning units are compiled in here instead; once the synthesis
// library links the conditioning library this file can go (the archive's
// copies are then simply not pulled in).
#include "conditioning/baseline.cpp"  // NOLINT(bugprone-suspicious-include)
#include "conditioning/pga.cpp"       // NOLINT(bugprone-suspicious-include)
