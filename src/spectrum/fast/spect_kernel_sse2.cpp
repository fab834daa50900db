// The vector kernel on two-lane SSE2 vectors: every x86-64 processor has it.
#include <emmintrin.h>

#include "spectrum/fast/spect_kernel_impl.h"

namespace synthoseis::spect_kernel {
namespace {

struct Sse2 {
  static constexpr int W = 2;
  using reg = __m128d;
  using mask = __m128d;
  static reg load(const double* p) { return _mm_load_pd(p); }
  static reg loadu(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, reg r) { _mm_store_pd(p, r); }
  static void storeu(double* p, reg r) { _mm_storeu_pd(p, r); }
  static void keep(reg r) { asm volatile("" : : "x"(r)); }
  static reg broadcast(double value) { return _mm_set1_pd(value); }
  static reg add(reg a, reg b) { return _mm_add_pd(a, b); }
  static reg mul(reg a, reg b) { return _mm_mul_pd(a, b); }
  static reg sub(reg a, reg b) { return _mm_sub_pd(a, b); }
  static reg div(reg a, reg b) { return _mm_div_pd(a, b); }
  static reg magnitude(reg a) {
    return _mm_and_pd(a, _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll)));
  }
  // MAXPD returns its second operand when the first is not larger, NaN
  // included, and signals invalid on NaN as the scalar compare does.
  static reg larger(reg a, reg b) { return _mm_max_pd(a, b); }
  // Less-than with the operands swapped: ordered and signalling.
  static mask greater(reg a, reg b) { return _mm_cmpgt_pd(a, b); }
  static reg select(mask m, reg a, reg b) {
    return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b));
  }
};

}  // namespace

void integrate_vectors_sse2(const VectorSource& source, const Record& record) {
  integrate_vectors<Sse2, kSlotsSse2>(source, record);
}

}  // namespace synthoseis::spect_kernel
