// The body of the vector kernels, written once over a small vector type
// that each instruction-set unit supplies (V::W lanes of doubles):
//   reg, mask, load, loadu, store, storeu, broadcast, add, sub, mul, div,
//   magnitude, keep (a value computed for its exception flags only),
//   larger(a, b)     a > b ? a : b, b when unordered (the peak update)
//   greater(a, b)    a > b, ordered and signalling like the scalar compare
//   select(m, a, b)  a where m, else b
// Everything here has internal linkage, so that the copies compiled for
// different instruction sets never stand in for one another at link time.
//
// Each lane performs exactly the operations of the scalar integration of
// its oscillator, in the same order and grouping: no fused multiply-add, no
// reordering of a sum. Lanes that carry no oscillator of their own repeat
// the operations of a real one, so they raise no floating-point exception
// that the scalar routine would not.
#pragma once

#include <atomic>
#include <cstdint>

#include "spectrum/fast/spect_kernel.h"

namespace synthoseis::spect_kernel {
namespace {

// Keeps a value whose only effect is on the floating-point exception flags:
// the scalar routine computes the start time of every record step, and so
// must the kernel.
inline void keep_operation(double value) { asm volatile("" : : "x"(value)); }

// Sub-steps whose ground accelerations are worked out ahead of the vector
// loop, so that the vector chains never wait on a division.
inline constexpr int kLoadRun = 256;

// The ground acceleration at the start and end of each sub-step of one
// vector, computed as the scalar routine computes it: linear within each
// record interval, ramping down to zero over the interval after the last
// sample, zero (both ends) in the free tail. The start value of the first
// sub-step of an interval is start + 0*delta, that of the others the end
// value of the sub-step before. Whole record intervals inside the record
// are worked out V::W at a time, each lane one interval, with the same
// operations on the same values.
template <class V>
struct LoadCursor {
  const Record* record = nullptr;
  std::int32_t N_SUB = 1;
  double sub_steps = 1.0;
  std::int64_t k = 0;  // record interval of the next sub-step
  std::int32_t s = 0;  // its sub-step within the interval
  double start = 0.0, delta = 0.0, a_s = 0.0;

  void reset(const Record& r, std::int32_t n_sub) {
    record = &r;
    N_SUB = n_sub;
    sub_steps = static_cast<double>(n_sub);
    k = 0;
    s = 0;
  }

  void fill_one(double* starts, double* ends, int i) {
    if (s == 0) keep_operation(static_cast<double>(k) * record->DT);
    if (k >= record->NUM_ACCG_PTS) {
      starts[i] = 0.0;
      ends[i] = 0.0;
    } else {
      if (s == 0) {
        start = record->ACC[k];
        const double end = k + 1 < record->NUM_ACCG_PTS ? record->ACC[k + 1] : 0.0;
        delta = (end - start) / sub_steps;
        a_s = start + 0.0 * delta;
      }
      const double a_e = start + static_cast<double>(s + 1) * delta;
      starts[i] = a_s;
      ends[i] = a_e;
      a_s = a_e;
    }
    if (++s == N_SUB) {
      s = 0;
      ++k;
    }
  }

  // Intervals k .. k+W-1 in one go; they and the samples after them lie
  // inside the record.
  void fill_intervals(double* starts, double* ends, int i) {
    alignas(64) static constexpr double kLaneIndex[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const double* ACC = record->ACC + k;
    const auto first = V::loadu(ACC);
    const auto step_delta = V::div(V::sub(V::loadu(ACC + 1), first), V::broadcast(sub_steps));
    const auto interval = V::add(V::broadcast(static_cast<double>(k)), V::load(kLaneIndex));
    V::keep(V::mul(interval, V::broadcast(record->DT)));
    const auto first_start = V::add(first, V::mul(V::broadcast(0.0), step_delta));
    if (N_SUB == 1) {
      V::storeu(starts + i, first_start);
      V::storeu(ends + i, V::add(first, V::mul(V::broadcast(1.0), step_delta)));
    } else {
      // Interval by interval, as the loop over sub-steps reads them: a
      // sub-step starts where the one before it ended, the first of an
      // interval at start + 0*delta.
      alignas(64) double lane_value[V::W];
      V::store(lane_value, first_start);
      for (int lane = 0; lane < V::W; ++lane) starts[i + lane * N_SUB] = lane_value[lane];
      for (std::int32_t sub = 0; sub < N_SUB; ++sub) {
        V::store(lane_value,
                 V::add(first, V::mul(V::broadcast(static_cast<double>(sub + 1)), step_delta)));
        for (int lane = 0; lane < V::W; ++lane) {
          const int at = i + lane * N_SUB + sub;
          ends[at] = lane_value[lane];
          if (sub + 1 < N_SUB) starts[at + 1] = lane_value[lane];
        }
      }
    }
    k += V::W;
  }

  void fill(double* starts, double* ends, int count) {
    int i = 0;
    while (i < count && s != 0) fill_one(starts, ends, i++);
    const std::int64_t whole = static_cast<std::int64_t>(V::W) * N_SUB;
    while (count - i >= whole && k + V::W < record->NUM_ACCG_PTS) {
      fill_intervals(starts, ends, i);
      i += static_cast<int>(whole);
    }
    while (i < count) fill_one(starts, ends, i++);
  }
};

// G vectors advanced together for `run` sub-steps, their values held in
// registers. The loops over the vectors are unrolled so that each vector's
// values stay in registers: left as loops, they keep the values in memory
// and every step waits on a store and a reload.
// Peak steps are counted on the kernel's own clock, shared by all vectors,
// and moved to each vector's clock when its lanes are handed back.
template <class V, int G>
void advance(double* const* rows, const double (*starts)[kLoadRun], const double (*ends)[kLoadRun],
             double first_step, int run) {
  typename V::reg r[kFieldCount][G];
#pragma GCC unroll 16
  for (int g = 0; g < G; ++g) {
#pragma GCC unroll 16
    for (int f = 0; f < kFieldCount; ++f) r[f][g] = V::load(rows[g] + f * V::W);
  }
  const auto one = V::broadcast(1.0);
  auto sub_step = V::broadcast(first_step);

  for (int i = 0; i < run; ++i) {
    // One exact sub-step of every lane, then the two peak updates. The sums
    // go left to right as in the scalar step; the absolute acceleration is
    // |damping_factor*v + stiffness_factor*x|; a peak is replaced only by a
    // strictly larger value.
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g) {
      const auto a_s = V::broadcast(starts[g][i]);
      const auto a_e = V::broadcast(ends[g][i]);
      const auto x = r[kDisplacement][g];
      const auto v = r[kVelocity][g];
      const auto x_new = V::add(
          V::add(V::add(V::mul(r[kA11][g], x), V::mul(r[kA12][g], v)), V::mul(r[kB11][g], a_s)),
          V::mul(r[kB12][g], a_e));
      const auto v_new = V::add(
          V::add(V::add(V::mul(r[kA21][g], x), V::mul(r[kA22][g], v)), V::mul(r[kB21][g], a_s)),
          V::mul(r[kB22][g], a_e));
      r[kDisplacement][g] = x_new;
      r[kVelocity][g] = v_new;
      const auto acceleration = V::magnitude(
          V::add(V::mul(r[kDampingFactor][g], v_new), V::mul(r[kStiffnessFactor][g], x_new)));
      r[kPeakAcceleration][g] = V::larger(acceleration, r[kPeakAcceleration][g]);
      const auto displacement = V::magnitude(x_new);
      const auto raised = V::greater(displacement, r[kPeakDisplacement][g]);
      r[kPeakDisplacement][g] = V::select(raised, displacement, r[kPeakDisplacement][g]);
      r[kPeakStep][g] = V::select(raised, sub_step, r[kPeakStep][g]);
    }
    sub_step = V::add(sub_step, one);
  }

#pragma GCC unroll 16
  for (int g = 0; g < G; ++g) {
#pragma GCC unroll 16
    for (int f = kDisplacement; f < kFieldCount; ++f) V::store(rows[g] + f * V::W, r[f][g]);
  }
}

template <class V, int G>
void advance_slots(int count, double* const* rows, const double (*starts)[kLoadRun],
                   const double (*ends)[kLoadRun], double first_step, int run) {
  if constexpr (G > 0) {
    if (count == G) return advance<V, G>(rows, starts, ends, first_step, run);
    advance_slots<V, G - 1>(count, rows, starts, ends, first_step, run);
  }
}

// A vector in progress: the kernel's clock when it started, the sub-steps
// it has made, its live lanes and when the next of them ends.
template <class V>
struct Slot {
  VectorJob* job = nullptr;
  double* rows = nullptr;  // the slot's own storage
  LoadCursor<V> cursor;
  double origin = 0.0;
  std::int64_t done = 0;
  std::int32_t live = 0;
  std::int64_t next_end = 0;  // sub-step at which the last live lane ends
};

// Hands back the lanes whose tail has ended and makes each repeat lane 0,
// the vector's longest tail, from then on. Returns false once the vector
// is finished.
template <class V>
bool retire_finished_lanes(Slot<V>& slot, LanePeaks* peaks) {
  const VectorJob& job = *slot.job;
  const auto lane_value = [&slot](int field, std::int32_t lane) -> double& {
    return slot.rows[field * V::W + lane];
  };
  std::int32_t live = slot.live;
  while (live > 0 && job.tail_end[live - 1] * job.N_SUB <= slot.done) --live;
  for (std::int32_t lane = live; lane < slot.live; ++lane) {
    const double step = lane_value(kPeakStep, lane);
    peaks[job.lane_base + lane] =
        LanePeaks{lane_value(kPeakDisplacement, lane), step < 0.0 ? -1.0 : step - slot.origin,
                  lane_value(kPeakAcceleration, lane)};
    if (live > 0) {
      for (int f = 0; f < kFieldCount; ++f) lane_value(f, lane) = lane_value(f, 0);
    }
  }
  slot.live = live;
  if (live == 0) return false;
  slot.next_end = job.tail_end[live - 1] * job.N_SUB;
  return true;
}

// Runs vectors from the source until it is empty, keeping up to MaxG of
// them in progress and dropping any the source no longer wants: each
// vector has its own sub-step count and ground acceleration stream, so
// vectors of different periods run side by side and the latency of one
// step is covered by the others.
template <class V, int MaxG>
void integrate_vectors(const VectorSource& source, const Record& record) {
  alignas(64) double storage[MaxG][kFieldStride * V::W];
  Slot<V> slots[MaxG];
  for (int g = 0; g < MaxG; ++g) slots[g].rows = storage[g];
  int active = 0;
  bool source_empty = false;
  alignas(64) double starts[MaxG][kLoadRun];
  alignas(64) double ends[MaxG][kLoadRun];
  double* rows[MaxG];
  double clock = 0.0;  // sub-steps made by this kernel, exact in a double
  const int most = source.most_in_progress > 0 && source.most_in_progress < MaxG
                       ? source.most_in_progress
                       : MaxG;

  while (true) {
    while (active < most && !source_empty) {
      Slot<V>& slot = slots[active];
      VectorJob* job = source.next(source.context, slot.rows);
      if (job == nullptr) {
        source_empty = true;
        break;
      }
      ++active;
      slot.job = job;
      slot.cursor.reset(record, job->N_SUB);
      slot.origin = clock;
      slot.done = 0;
      slot.live = job->lane_count;
      slot.next_end = job->tail_end[slot.live - 1] * job->N_SUB;
    }
    if (active == 0) return;

    std::int64_t run = kLoadRun;
    for (int g = 0; g < active; ++g) {
      const std::int64_t left = slots[g].next_end - slots[g].done;
      if (left < run) run = left;
    }
    for (int g = 0; g < active; ++g) {
      slots[g].cursor.fill(starts[g], ends[g], static_cast<int>(run));
      rows[g] = slots[g].rows;
    }
    advance_slots<V, MaxG>(active, rows, starts, ends, clock, static_cast<int>(run));
    clock += static_cast<double>(run);

    source.progress->store(source.progress->load(std::memory_order_relaxed) + 1,
                           std::memory_order_relaxed);

    for (int g = 0; g < active;) {
      Slot<V>& slot = slots[g];
      slot.done += run;
      bool keep = true;
      if (slot.done >= slot.next_end && !retire_finished_lanes<V>(slot, source.peaks)) {
        source.finished(source.context, *slot.job);
        keep = false;
      } else if (!source.wanted(source.context, *slot.job)) {
        keep = false;
      }
      if (keep) {
        ++g;
        continue;
      }
      // Finished or dropped: the last slot in progress takes its place,
      // and its storage is free for the next vector.
      --active;
      if (g != active) {
        Slot<V> finished = slot;
        slot = slots[active];
        slots[active] = finished;
      }
    }
  }
}

}  // namespace
}  // namespace synthoseis::spect_kernel
