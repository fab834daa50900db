// The body of the vector kernels, written once over a small vector type
// that each instruction-set unit supplies (V::W lanes of doubles):
//   reg, mask, load, store, broadcast, add, mul, magnitude,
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

#include <cstdint>

#include "spectrum/spect_kernel.h"

namespace synthoseis::spect_kernel {
namespace {

// Keeps a value whose only effect is on the floating-point exception flags:
// the scalar routine computes the start time of every record step, and so
// must the kernel.
inline void keep_operation(double value) { asm volatile("" : : "x"(value)); }

template <class V>
inline double* lane_row(double* vectors, int field, std::int32_t lane) {
  const std::int32_t vector = lane / V::W;
  return vectors + (static_cast<std::int64_t>(vector) * kFieldStride + field) * V::W +
         lane % V::W;
}

// The state of G vectors held in registers over a run of record steps.
// The loops over the vectors are unrolled so that each vector's values stay
// in registers: left as loops, they keep the values in memory and every
// step waits on a store and a reload.
template <class V, int G>
struct Chains {
  typename V::reg row[kFieldCount][G];

  explicit Chains(const double* vectors) {
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g) {
#pragma GCC unroll 16
      for (int f = 0; f < kFieldCount; ++f) {
        row[f][g] = V::load(vectors + (g * kFieldStride + f) * V::W);
      }
    }
  }

  void store(double* vectors) const {
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g) {
#pragma GCC unroll 16
      for (int f = kDisplacement; f < kFieldCount; ++f) {
        V::store(vectors + (g * kFieldStride + f) * V::W, row[f][g]);
      }
    }
  }

  // One exact sub-step of every lane, then the two peak updates. The sums
  // go left to right as in the scalar step; the absolute acceleration is
  // |damping_factor*v + stiffness_factor*x|; a peak is replaced only by a
  // strictly larger value.
  inline void step(typename V::reg a_s, typename V::reg a_e, typename V::reg sub_step) {
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g) {
      const auto x = row[kDisplacement][g];
      const auto v = row[kVelocity][g];
      const auto x_new = V::add(V::add(V::add(V::mul(row[kA11][g], x), V::mul(row[kA12][g], v)),
                                       V::mul(row[kB11][g], a_s)),
                                V::mul(row[kB12][g], a_e));
      const auto v_new = V::add(V::add(V::add(V::mul(row[kA21][g], x), V::mul(row[kA22][g], v)),
                                       V::mul(row[kB21][g], a_s)),
                                V::mul(row[kB22][g], a_e));
      row[kDisplacement][g] = x_new;
      row[kVelocity][g] = v_new;
      const auto acceleration = V::magnitude(
          V::add(V::mul(row[kDampingFactor][g], v_new), V::mul(row[kStiffnessFactor][g], x_new)));
      row[kPeakAcceleration][g] = V::larger(acceleration, row[kPeakAcceleration][g]);
      const auto displacement = V::magnitude(x_new);
      const auto raised = V::greater(displacement, row[kPeakDisplacement][g]);
      row[kPeakDisplacement][g] = V::select(raised, displacement, row[kPeakDisplacement][g]);
      row[kPeakStep][g] = V::select(raised, sub_step, row[kPeakStep][g]);
    }
  }
};

// Sub-steps whose ground accelerations are worked out ahead of the vector
// loop, so that the vector chains never wait on a division.
inline constexpr int kLoadRun = 256;

// The ground acceleration at the start and end of each sub-step, computed
// as the scalar routine computes it: linear within each record interval,
// ramping down to zero after the last sample; the start value of the first
// sub-step of an interval is start + 0*delta, that of the others the end
// value of the sub-step before.
struct LoadCursor {
  const Record& record;
  std::int32_t N_SUB;
  double sub_steps;
  std::int64_t k;
  std::int32_t s = 0;
  double start = 0.0, delta = 0.0, a_s = 0.0;

  LoadCursor(const Record& r, std::int32_t n_sub, std::int64_t k_from)
      : record(r), N_SUB(n_sub), sub_steps(static_cast<double>(n_sub)), k(k_from) {}

  void fill(double* loads, int count) {
    for (int i = 0; i < count; ++i) {
      if (s == 0) {
        start = record.ACC[k];
        const double end = k + 1 < record.NUM_ACCG_PTS ? record.ACC[k + 1] : 0.0;
        delta = (end - start) / sub_steps;
        keep_operation(static_cast<double>(k) * record.DT);
        a_s = start + 0.0 * delta;
      }
      const double a_e = start + static_cast<double>(s + 1) * delta;
      loads[2 * i] = a_s;
      loads[2 * i + 1] = a_e;
      a_s = a_e;
      if (++s == N_SUB) {
        s = 0;
        ++k;
      }
    }
  }
};

// Forced phase over record intervals [k_from, k_to).
template <class V, int G>
void advance_forced(double* vectors, const Record& record, std::int32_t N_SUB,
                    std::int64_t k_from, std::int64_t k_to) {
  Chains<V, G> chains(vectors);
  const auto one = V::broadcast(1.0);
  auto sub_step = V::broadcast(static_cast<double>(k_from * N_SUB));
  LoadCursor cursor(record, N_SUB, k_from);
  alignas(64) double loads[2 * kLoadRun];
  for (std::int64_t left = (k_to - k_from) * N_SUB; left > 0; left -= kLoadRun) {
    const int run = left < kLoadRun ? static_cast<int>(left) : kLoadRun;
    cursor.fill(loads, run);
    for (int i = 0; i < run; ++i) {
      chains.step(V::broadcast(loads[2 * i]), V::broadcast(loads[2 * i + 1]), sub_step);
      sub_step = V::add(sub_step, one);
    }
  }
  chains.store(vectors);
}

// Free vibration over record steps [l_from, l_to): the full eight-term step
// with both ground accelerations zero.
template <class V, int G>
void advance_free(double* vectors, const Record& record, std::int32_t N_SUB, std::int64_t l_from,
                  std::int64_t l_to) {
  for (std::int64_t l = l_from; l < l_to; ++l) keep_operation(static_cast<double>(l) * record.DT);
  Chains<V, G> chains(vectors);
  const auto zero = V::broadcast(0.0);
  const auto one = V::broadcast(1.0);
  auto sub_step = V::broadcast(static_cast<double>(l_from * N_SUB));
  for (std::int64_t n = (l_to - l_from) * N_SUB; n > 0; --n) {
    chains.step(zero, zero, sub_step);
    sub_step = V::add(sub_step, one);
  }
  chains.store(vectors);
}

template <class V, int MaxG>
void advance_forced_vectors(int vector_count, double* vectors, const Record& record,
                            std::int32_t N_SUB, std::int64_t from, std::int64_t to) {
  if constexpr (MaxG > 0) {
    if (vector_count == MaxG) return advance_forced<V, MaxG>(vectors, record, N_SUB, from, to);
    advance_forced_vectors<V, MaxG - 1>(vector_count, vectors, record, N_SUB, from, to);
  }
}

template <class V, int MaxG>
void advance_free_vectors(int vector_count, double* vectors, const Record& record,
                          std::int32_t N_SUB, std::int64_t from, std::int64_t to) {
  if constexpr (MaxG > 0) {
    if (vector_count == MaxG) return advance_free<V, MaxG>(vectors, record, N_SUB, from, to);
    advance_free_vectors<V, MaxG - 1>(vector_count, vectors, record, N_SUB, from, to);
  }
}

template <class V>
void hand_back(const BlockJob& job, std::int32_t lane) {
  job.peaks[lane] = LanePeaks{*lane_row<V>(job.vectors, kPeakDisplacement, lane),
                              *lane_row<V>(job.vectors, kPeakStep, lane),
                              *lane_row<V>(job.vectors, kPeakAcceleration, lane)};
}

// A finished lane takes over everything of lane 0, whose tail is the
// longest: from then on it repeats lane 0's operations on lane 0's values.
template <class V>
void shadow_lane_zero(const BlockJob& job, std::int32_t lane) {
  for (int f = 0; f < kFieldCount; ++f) {
    *lane_row<V>(job.vectors, f, lane) = *lane_row<V>(job.vectors, f, 0);
  }
}

// The whole block: the record for every lane, then the free tails, each
// lane stopping at the end of its own. Lanes are ordered by the end of
// their tail, latest first, so the live lanes are always the first ones and
// a vector whose lanes are all finished is no longer advanced.
template <class V, int MaxG>
void integrate_block(const BlockJob& job, const Record& record) {
  advance_forced_vectors<V, MaxG>(job.vector_count, job.vectors, record, job.N_SUB, 0,
                                  record.NUM_ACCG_PTS);
  std::int32_t live = job.lane_count;
  std::int64_t l = record.NUM_ACCG_PTS;
  while (true) {
    std::int32_t still_live = live;
    while (still_live > 0 && job.tail_end[still_live - 1] <= l) --still_live;
    for (std::int32_t lane = still_live; lane < live; ++lane) {
      hand_back<V>(job, lane);
      if (still_live > 0) shadow_lane_zero<V>(job, lane);
    }
    live = still_live;
    if (live == 0) break;
    const std::int64_t next_end = job.tail_end[live - 1];
    const int vector_count = static_cast<int>((live + V::W - 1) / V::W);
    advance_free_vectors<V, MaxG>(vector_count, job.vectors, record, job.N_SUB, l, next_end);
    l = next_end;
  }
}

}  // namespace
}  // namespace synthoseis::spect_kernel
