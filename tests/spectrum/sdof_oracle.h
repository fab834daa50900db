// An independent reference for the oscillator: the augmented state
// (x, v, g, r) with ground acceleration g and its constant rate r obeys
//   x' = v,  v' = -omega^2 x - 2 xi omega v - g,  g' = r,  r' = 0,
// a linear system whose propagator over a step h is the matrix exponential
// of the system matrix times h. It is computed in long double by scaling and
// squaring of the Taylor series, with no use of the closed-form
// coefficients, so it holds for any damping, under, critical or over.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>

namespace synthoseis::testing {

using Matrix4 = std::array<std::array<long double, 4>, 4>;

inline Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 c{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      long double sum = 0.0L;
      for (int k = 0; k < 4; ++k) sum += a[i][k] * b[k][j];
      c[i][j] = sum;
    }
  }
  return c;
}

// exp(F h) for the augmented oscillator system.
inline Matrix4 ramp_propagator(long double xi, long double omega, long double h) {
  Matrix4 F{};
  F[0][1] = 1.0L;
  F[1][0] = -omega * omega;
  F[1][1] = -2.0L * xi * omega;
  F[1][2] = -1.0L;
  F[2][3] = 1.0L;
  long double norm = 0.0L;
  for (const auto& row : F) {
    long double sum = 0.0L;
    for (long double value : row) sum += std::fabs(value);
    if (sum > norm) norm = sum;
  }
  norm *= std::fabs(h);
  int squarings = 0;
  long double scale = h;
  while (norm > 0.25L) {
    norm *= 0.5L;
    scale *= 0.5L;
    ++squarings;
  }
  Matrix4 A{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) A[i][j] = F[i][j] * scale;
  }
  Matrix4 result{};
  Matrix4 term{};
  for (int i = 0; i < 4; ++i) result[i][i] = term[i][i] = 1.0L;
  for (int n = 1; n <= 30; ++n) {
    term = multiply(term, A);
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        term[i][j] /= static_cast<long double>(n);
        result[i][j] += term[i][j];
      }
    }
  }
  for (int s = 0; s < squarings; ++s) result = multiply(result, result);
  return result;
}

struct ExactState {
  long double x = 0.0L;
  long double v = 0.0L;
};

// The state after one step of length h under ground acceleration going
// linearly from a_s to a_e.
inline ExactState exact_step(const Matrix4& phi, ExactState s, long double a_s, long double a_e,
                             long double h) {
  const long double z[4] = {s.x, s.v, a_s, (a_e - a_s) / h};
  ExactState next;
  next.x = phi[0][0] * z[0] + phi[0][1] * z[1] + phi[0][2] * z[2] + phi[0][3] * z[3];
  next.v = phi[1][0] * z[0] + phi[1][1] * z[1] + phi[1][2] * z[2] + phi[1][3] * z[3];
  return next;
}

struct ExactPeaks {
  long double displacement = 0.0L;
  double time = 0.0;
  long double acceleration = 0.0L;
};

// Peaks of the exact response sampled at the ends of the sub-steps: through
// the record (ramping to zero after its last sample) and then N_FREE record
// steps of free vibration.
inline ExactPeaks exact_peaks(double xi, double omega, std::span<const double> acc, double DT,
                              std::int32_t N_SUB, double h, std::int32_t N_FREE) {
  const Matrix4 phi = ramp_propagator(xi, omega, h);
  const auto n = static_cast<std::int64_t>(acc.size());
  ExactState s;
  ExactPeaks peaks;
  auto update = [&](double time) {
    const long double a =
        std::fabs(2.0L * xi * omega * s.v + static_cast<long double>(omega) * omega * s.x);
    if (a > peaks.acceleration) peaks.acceleration = a;
    if (std::fabs(s.x) > peaks.displacement) {
      peaks.displacement = std::fabs(s.x);
      peaks.time = time;
    }
  };
  for (std::int64_t k = 0; k < n + N_FREE; ++k) {
    const long double start = k < n ? acc[k] : 0.0L;
    const long double end = k + 1 < n ? acc[k + 1] : 0.0L;
    for (std::int32_t sub = 0; sub < N_SUB; ++sub) {
      const long double a_s = start + (end - start) * sub / N_SUB;
      const long double a_e = start + (end - start) * (sub + 1) / N_SUB;
      s = exact_step(phi, s, a_s, a_e, h);
      update(static_cast<double>(k) * DT + static_cast<double>(sub + 1) * h);
    }
  }
  return peaks;
}

}  // namespace synthoseis::testing
