// The vector kernel on eight-lane AVX-512 vectors; compiled with -mavx512f
// and called only where the processor has AVX-512F. No fused multiply-add
// is written here, and floating-point contraction is off for every unit.
#include <immintrin.h>

#include "spectrum/fast/spect_kernel_impl.h"

// GCC 12 warns that the pass-through operand it builds for the unmasked
// AVX-512 max is uninitialised; with a full mask it is never read. (clang
// has no such warning.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace synthoseis::spect_kernel {
namespace {

struct Avx512 {
  static constexpr int W = 8;
  using reg = __m512d;
  using mask = __mmask8;
  static reg load(const double* p) { return _mm512_load_pd(p); }
  static reg loadu(const double* p) { return _mm512_loadu_pd(p); }
  static void store(double* p, reg r) { _mm512_store_pd(p, r); }
  static void storeu(double* p, reg r) { _mm512_storeu_pd(p, r); }
  static void keep(reg r) { asm volatile("" : : "v"(r)); }
  static reg broadcast(double value) { return _mm512_set1_pd(value); }
  static reg add(reg a, reg b) { return _mm512_add_pd(a, b); }
  static reg mul(reg a, reg b) { return _mm512_mul_pd(a, b); }
  static reg sub(reg a, reg b) { return _mm512_sub_pd(a, b); }
  static reg div(reg a, reg b) { return _mm512_div_pd(a, b); }
  static reg magnitude(reg a) {
    return _mm512_castsi512_pd(
        _mm512_and_epi64(_mm512_castpd_si512(a), _mm512_set1_epi64(0x7FFFFFFFFFFFFFFFll)));
  }
  static reg larger(reg a, reg b) { return _mm512_max_pd(a, b); }
  static mask greater(reg a, reg b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OS); }
  static reg select(mask m, reg a, reg b) { return _mm512_mask_blend_pd(m, b, a); }
};

}  // namespace

void integrate_vectors_avx512(const VectorSource& source, const Record& record) {
  integrate_vectors<Avx512, kSlotsAvx512>(source, record);
}

}  // namespace synthoseis::spect_kernel
