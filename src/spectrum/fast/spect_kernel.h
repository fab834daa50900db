// The vector kernels of the fast response spectrum. A vector is a group of
// oscillators that share a sub-step count, and so the sub-step h and the
// ground acceleration of every sub-step; a kernel advances several vectors
// at once, each through the record and its free tails, taking a new vector
// from a shared queue whenever one is finished. One kernel per instruction
// set, each in its own translation unit compiled for that instruction set;
// this header is plain C++ so that every unit, whatever its flags, agrees
// on the layout.
#pragma once

#include <atomic>
#include <cstdint>

namespace synthoseis::spect_kernel {

// The per-lane values of one vector of oscillators, each field a row of
// lane-width doubles. The step coefficients and the two acceleration
// factors stay fixed; state and peaks change as the vector advances. The
// peak step is the sub-step count since the start of the record at which
// the peak displacement was last raised (-1: never), turned into a time
// afterwards with the scalar expression.
enum Field : int {
  kA11,
  kA12,
  kA21,
  kA22,
  kB11,
  kB12,
  kB21,
  kB22,
  kDampingFactor,
  kStiffnessFactor,
  kDisplacement,
  kVelocity,
  kPeakDisplacement,
  kPeakStep,
  kPeakAcceleration,
  kFieldCount
};

// Rows per vector, a power of two so that a vector's rows stay aligned.
inline constexpr int kFieldStride = 16;
static_assert(kFieldCount <= kFieldStride);

// Widest vector of any kernel, in doubles: the alignment of the storage.
inline constexpr int kMaxLaneWidth = 8;

// What one lane hands back when its oscillator is finished.
struct LanePeaks {
  double displacement;
  double step;  // sub-step index of the peak displacement, -1 for none
  double acceleration;
};

// One vector. Lanes 0..lane_count-1 hold real oscillators ordered by the
// end of their free tail, latest first; the lanes after them are copies of
// lane 0. Its rows are laid out by the source when a kernel takes it, in
// the kernel's own storage, so that they stay in the cache of the core
// that advances them.
struct VectorJob {
  std::int32_t index;       // place in the call's list of vectors
  std::int32_t N_SUB;
  std::int32_t lane_count;
  std::int32_t lane_base;   // first lane of the vector among all lanes of the call
  const std::int64_t* tail_end;  // per lane: record step at which its free tail ends
};

// Where a kernel takes its vectors from and hands its results to.
// - next(context, rows): the next vector for this thread, its kFieldStride
//   rows of lane-width doubles written at `rows` (aligned to 64 bytes), or
//   nullptr when none is left.
// - wanted(context, job): whether the vector is still this thread's to
//   finish; false once another thread has finished it or taken it over,
//   and the kernel then drops it. Asked after every run of sub-steps.
// - finished(context, job): every lane of the vector is written to
//   peaks[job.lane_base + lane].
// `progress` is raised after every run of sub-steps, so that the other
// threads of the call can tell a thread that is advancing from one that
// the scheduler has stopped. `most_in_progress` caps the vectors a kernel
// advances together (0: its own largest number).
struct VectorSource {
  VectorJob* (*next)(void* context, double* rows);
  bool (*wanted)(void* context, const VectorJob& job);
  void (*finished)(void* context, const VectorJob& job);
  void* context;
  LanePeaks* peaks;
  std::atomic<std::uint64_t>* progress;
  int most_in_progress = 0;
};

// The record the vectors are driven by.
struct Record {
  const double* ACC;
  std::int32_t NUM_ACCG_PTS;
  double DT;
};

// The largest number of vectors advanced together by each kernel: enough
// independent chains to cover the latency of one step, and no more, since
// every vector in progress slows the others (a vector of five sub-steps
// per record step sets the length of a whole spectrum). Measured on a
// processor with AVX-512; the AVX2 and SSE2 kernels also have only 16
// vector registers.
inline constexpr int kSlotsSse2 = 3;
inline constexpr int kSlotsAvx2 = 2;
inline constexpr int kSlotsAvx512 = 3;

// Each runs vectors from the source until it is empty and every vector
// taken is finished or dropped.
void integrate_vectors_sse2(const VectorSource& source, const Record& record);
void integrate_vectors_avx2(const VectorSource& source, const Record& record);
void integrate_vectors_avx512(const VectorSource& source, const Record& record);

}  // namespace synthoseis::spect_kernel
