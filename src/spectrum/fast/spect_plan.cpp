/*
 * Turns the oscillators of a pass into a queue of vectors and supplies the numbers needed at
 * either end of a kernel run. plan_vectors must come first: it fills the workspace's order, lane,
 * job and cost arrays, which the other functions only read. most_in_progress relies on the costs
 * being in descending order. fill_rows runs each time a thread takes a vector, finding the
 * oscillators through the lane table, and peak_time turns a kernel's step index into seconds.
 */
#include "spectrum/fast/spect_plan.h"

#include <algorithm>

#include "spectrum/response_spectrum.h"

namespace synthoseis::spect_fast {

namespace {

struct LaneValues {
  SdofCoefficients coefficients;
  double damping_factor;
  double stiffness_factor;
};

// Writes one column of the row layout. The values are placed by position, so their order must
// match the Field enum.
void fill_lane(double* rows, int lane_width, int lane, const LaneValues& o) {
  using namespace spect_kernel;
  const SdofCoefficients& c = o.coefficients;
  const double values[kFieldCount] = {
      c.A11, c.A12, c.A21, c.A22, c.B11, c.B12, c.B21, c.B22, o.damping_factor, o.stiffness_factor,
      0.0,   // displacement: at rest
      0.0,   // velocity
      0.0,   // peak displacement
      -1.0,  // no peak yet
      0.0};  // peak acceleration
  for (int f = 0; f < kFieldCount; ++f) rows[f * lane_width + lane] = values[f];
}

}  // namespace

void plan_vectors(Workspace& ws, std::int32_t count, int width) {
  for (std::int32_t o = 0; o < count; ++o) ws.order[o] = o;
  // Retiring lanes strips them from the end, so tails must descend within a group. The index
  // tie-break makes the order total, so the unstable sort gives a repeatable layout.
  std::sort(ws.order, ws.order + count, [&ws](std::int32_t a, std::int32_t b) {
    const Oscillator& p = ws.oscillators[a];
    const Oscillator& q = ws.oscillators[b];
    if (p.schedule.N_SUB != q.schedule.N_SUB) return p.schedule.N_SUB < q.schedule.N_SUB;
    if (p.tail_end != q.tail_end) return p.tail_end > q.tail_end;
    return a < b;
  });

  ws.vector_count = 0;
  std::int32_t lane_base = 0;
  for (std::int32_t first = 0; first < count;) {
    const std::int32_t N_SUB = ws.oscillators[ws.order[first]].schedule.N_SUB;
    std::int32_t real = 1;
    // With width 8, eleven oscillators of equal N_SUB give vectors of 8 and 3 real lanes.
    while (real < width && first + real < count &&
           ws.oscillators[ws.order[first + real]].schedule.N_SUB == N_SUB) {
      ++real;
    }
    for (std::int32_t lane = 0; lane < width; ++lane) {
      const std::int32_t o = ws.order[first + (lane < real ? lane : 0)];
      ws.tail_end[lane_base + lane] = ws.oscillators[o].tail_end;
      ws.lane_oscillator[lane_base + lane] = lane < real ? o : -1;
    }
    // The index is provisional until the queue is sorted. The tail pointer stays valid when the
    // job moves, because the lane arrays do not.
    ws.vectors[ws.vector_count] = VectorJob{0, N_SUB, real, lane_base, ws.tail_end + lane_base};
    ws.vector_cost[ws.vector_count] =
        static_cast<double>(ws.oscillators[ws.order[first]].tail_end) * N_SUB;
    ++ws.vector_count;
    lane_base += width;
    first += real;
  }

  // Longest first; the order among equals is that of the layout.
  for (std::int32_t a = 1; a < ws.vector_count; ++a) {
    const VectorJob job = ws.vectors[a];
    const double cost = ws.vector_cost[a];
    std::int32_t b = a;
    // The strict comparison leaves equal costs in place.
    for (; b > 0 && ws.vector_cost[b - 1] < cost; --b) {
      ws.vectors[b] = ws.vectors[b - 1];
      ws.vector_cost[b] = ws.vector_cost[b - 1];
    }
    ws.vectors[b] = job;
    ws.vector_cost[b] = cost;
  }
  for (std::int32_t v = 0; v < ws.vector_count; ++v) {
    ws.vectors[v].index = v;
    ws.state[v].holder.store(kNobody, std::memory_order_relaxed);
    ws.state[v].winner.store(-1, std::memory_order_relaxed);
  }
  ws.next_vector.store(0, std::memory_order_relaxed);
  ws.finished_count.store(0, std::memory_order_relaxed);
  ws.raised.store(0, std::memory_order_relaxed);
}

int most_in_progress(const Workspace& ws, int threads) {
  constexpr int kTwoInProgress = 2;
  constexpr int kThreadsForTwoInProgress = 3;
  // A vector is long when it takes at least half as long as the longest.
  constexpr double kLongShare = 0.5;
  if (threads < kThreadsForTwoInProgress || ws.vector_count == 0) return 0;
  std::int32_t long_vectors = 0;
  // Costs 100, 60, 50, 40 count three long vectors; three threads have room for six, so the result
  // is 2.
  while (long_vectors < ws.vector_count &&
         ws.vector_cost[long_vectors] >= kLongShare * ws.vector_cost[0]) {
    ++long_vectors;
  }
  return kTwoInProgress * threads >= long_vectors ? kTwoInProgress : 0;
}

void fill_rows(const Workspace& ws, const VectorJob& job, double* rows) {
  // Lane 0 is always real, so this is set before any copy needs it.
  LaneValues first{};
  for (std::int32_t lane = 0; lane < ws.lane_width; ++lane) {
    if (lane < job.lane_count) {
      // A vector taken over from another thread also starts here, from rest, not from the state
      // that thread had reached.
      const Oscillator& oscillator = ws.oscillators[ws.lane_oscillator[job.lane_base + lane]];
      const double omega = oscillator.schedule.omega;
      LaneValues values;
      values.coefficients = COMPUTE_SDOF_COEFFICIENTS(oscillator.xi, omega, oscillator.schedule.h);
      values.damping_factor = 2.0 * oscillator.xi * omega;
      values.stiffness_factor = omega * omega;
      if (lane == 0) first = values;
      fill_lane(rows, ws.lane_width, lane, values);
    } else {
      fill_lane(rows, ws.lane_width, lane, first);
    }
  }
}

double peak_time(double step, std::int32_t N_SUB, double DT, double h) {
  if (step < 0.0) return 0.0;
  // Step 7 with N_SUB 5 gives k = 1 and s = 2, so DT + 3h: a peak belongs to the end of its
  // sub-step.
  const auto index = static_cast<std::int64_t>(step);
  const std::int64_t k = index / N_SUB;
  const auto s = static_cast<std::int32_t>(index % N_SUB);
  return static_cast<double>(k) * DT + static_cast<double>(s + 1) * h;
}

}  // namespace synthoseis::spect_fast
