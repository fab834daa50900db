// The vector kernel on four-lane AVX vectors; compiled with -mavx2 alone,
// without fused multiply-add, and called only where the processor has AVX2.
#include <immintrin.h>

#include "spectrum/fast/spect_kernel_impl.h"

namespace synthoseis::spect_kernel {
namespace {

// A mask here is a full register, each lane all ones or all zeros, as AVX compares produce it.
struct Avx2 {
  static constexpr int W = 4;
  using reg = __m256d;
  using mask = __m256d;
  // Faults unless p is 32-byte aligned; the kernel's rows are, being four doubles apart in 64-byte
  // aligned storage.
  static reg load(const double* p) { return _mm256_load_pd(p); }
  static reg loadu(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, reg r) { _mm256_store_pd(p, r); }
  static void storeu(double* p, reg r) { _mm256_storeu_pd(p, r); }
  // The empty asm claims to read r, so the compiler cannot drop the operation that produced it.
  static void keep(reg r) { asm volatile("" : : "x"(r)); }
  static reg broadcast(double value) { return _mm256_set1_pd(value); }
  static reg add(reg a, reg b) { return _mm256_add_pd(a, b); }
  static reg mul(reg a, reg b) { return _mm256_mul_pd(a, b); }
  static reg sub(reg a, reg b) { return _mm256_sub_pd(a, b); }
  static reg div(reg a, reg b) { return _mm256_div_pd(a, b); }
  static reg magnitude(reg a) {
    return _mm256_and_pd(a, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll)));
  }
  // Operand order matters: maxpd returns its second operand when either is NaN, so a NaN in a
  // leaves the peak b standing.
  static reg larger(reg a, reg b) { return _mm256_max_pd(a, b); }
  static mask greater(reg a, reg b) { return _mm256_cmp_pd(a, b, _CMP_GT_OS); }
  // blendv takes its second operand where the mask's sign bit is set, hence b before a.
  static reg select(mask m, reg a, reg b) { return _mm256_blendv_pd(b, a, m); }
};

}  // namespace

// Advances up to two vectors together, eight lanes in all.
void integrate_vectors_avx2(const VectorSource& source, const Record& record) {
  integrate_vectors<Avx2, kSlotsAvx2>(source, record);
}

}  // namespace synthoseis::spect_kernel
