// The layout of one pass of a fast response-spectrum call in vectors, the
// rows a kernel starts a vector from, and the time of a peak.
#pragma once

#include <cstdint>

#include "spectrum/fast/spect_workspace.h"

namespace synthoseis::spect_fast {

// Lays out the oscillators of one pass in vectors: equal sub-step counts
// together (they see the same ground acceleration at every sub-step),
// longest tail first within each, a group's last vector completed with
// copies of its first oscillator. The vectors are then queued longest
// first, so that the last ones taken are short, and the call's
// bookkeeping is reset. Their coefficients are computed by the thread that
// takes them.
void plan_vectors(Workspace& ws, std::int32_t count, int width);

// Vectors a thread of a call shared between `threads` threads advances
// together, at most (0: as many as the kernel can). Two take about as long
// a step as one (each step waits on the latency of the step before, which
// a second vector fills), while a third slows them both: where the threads
// have room for every long vector of the call two at a time, they take
// them so, and the longest set the call's length no more than they must;
// otherwise, and with two threads, the kernel's own number gives the
// better throughput (measured with AVX-512: bench/spect_bench.cpp,
// BM_SpectShared). Needs the vectors planned.
int most_in_progress(const Workspace& ws, int threads);

// Writes a vector's rows: the coefficients of each real lane computed
// (with the scalar library functions), the lanes after them copies of
// lane 0.
void fill_rows(const Workspace& ws, const VectorJob& job, double* rows);

// The time of the peak displacement, from its sub-step index, with the
// expression of the scalar integration: record step start plus sub-steps.
double peak_time(double step, std::int32_t N_SUB, double DT, double h);

}  // namespace synthoseis::spect_fast
