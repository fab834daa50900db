#include "synthesis/random.h"

#include <cmath>

#include "base/constants.h"

namespace synthoseis {

namespace {

constexpr std::uint64_t MULTIPLIER = 16807;
constexpr std::uint64_t MODULUS = 2147483647;  // 2^31 - 1
// Seeds of later motions lie in 1 .. SEED_RANGE.
constexpr std::int32_t SEED_RANGE = 99999;

}  // namespace

void RandomGenerator::SET_RANDOM_SEED(std::int32_t seed) {
  // A zero state would make every later state zero.
  if (seed == 0) seed = ZERO_SEED_REPLACEMENT;
  RANDOM_STATE = static_cast<std::uint64_t>(static_cast<std::int64_t>(seed));
}

float RandomGenerator::RANDOM_UNIFORM() {
  // The product wraps modulo 2^64 before the reduction; this only matters
  // for seeds outside 1 .. 2^31 - 2 (negative seeds, 2^31 - 1).
  RANDOM_STATE = (RANDOM_STATE * MULTIPLIER) % MODULUS;
  std::uint32_t v = static_cast<std::uint32_t>(RANDOM_STATE - 1);
  // Keep 23 significant bits so that the value is exact in single precision.
  v -= v % 512u;
  return static_cast<float>(static_cast<double>(v) * 0x1p-31);
}

void GENERATE_PHASES(RandomGenerator& generator, std::int32_t SEED_MOTION, std::int32_t count,
                     std::span<double> PHASE_SYNTH) {
  generator.SET_RANDOM_SEED(SEED_MOTION);
  for (std::int32_t k = 0; k < count; ++k) {
    const double r = static_cast<double>(generator.RANDOM_UNIFORM());
    PHASE_SYNTH[k] = r * TWO_PI;
  }
}

std::int32_t NEXT_SEED(RandomGenerator& generator) {
  const double r = static_cast<double>(generator.RANDOM_UNIFORM());
  const auto truncated = static_cast<std::int32_t>(std::trunc(r * 99999.0));
  return truncated % SEED_RANGE + 1;
}

}  // namespace synthoseis
