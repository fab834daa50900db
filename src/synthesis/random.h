// The random generator of the phases: the Park-Miller minimal standard
// Lehmer generator (multiplier 16807, modulus 2^31 - 1).
#pragma once

#include <cstdint>
#include <span>

namespace synthoseis {

// The seed a seed of 0 is replaced with (a zero state would stay zero).
inline constexpr std::int32_t ZERO_SEED_REPLACEMENT = 123459876;
// The seed that leaves the generator stuck on one value (the modulus).
inline constexpr std::int32_t STUCK_SEED = 2147483647;

class RandomGenerator {
 public:
  // A seed of 0 selects ZERO_SEED_REPLACEMENT.
  void SET_RANDOM_SEED(std::int32_t seed);
  // Single-precision value in [0, 1) (just under 2 for the degenerate seed
  // 2^31 - 1).
  float RANDOM_UNIFORM();

  std::uint64_t RANDOM_STATE = 0;
};

// Seeds the generator and draws one phase per grid point.
void GENERATE_PHASES(RandomGenerator& generator, std::int32_t SEED_MOTION, std::int32_t count,
                     std::span<double> PHASE_SYNTH);

// The draw that follows the phases: the seed of the next motion, 1..99999.
std::int32_t NEXT_SEED(RandomGenerator& generator);

}  // namespace synthoseis
