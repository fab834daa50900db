// The phase generator: Park-Miller minimal standard generator, phases and
// the seeds of later motions.
#include "synthesis/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/constants.h"

namespace synthoseis {
namespace {

// The first state is 16807. Subtracting 1 and clearing the low 9 bits leaves 16384 = 2^14, and
// 2^14 / 2^31 = 2^-17.
TEST(RandomGenerator, SeedOneGivesTwoToTheMinus17First) {
  RandomGenerator generator;
  generator.SET_RANDOM_SEED(1);
  EXPECT_EQ(generator.RANDOM_UNIFORM(), std::ldexp(1.0f, -17));
  EXPECT_EQ(generator.RANDOM_STATE, 16807u);
}

TEST(RandomGenerator, MinimalStandardCheckValueAfter10000Draws) {
  // The published check of the minimal standard generator: from seed 1 the
  // 10000th state is 1043618065.
  RandomGenerator generator;
  generator.SET_RANDOM_SEED(1);
  for (int i = 0; i < 10000; ++i) generator.RANDOM_UNIFORM();
  EXPECT_EQ(generator.RANDOM_STATE, 1043618065u);
}

TEST(RandomGenerator, DrawsAreMultiplesOfTwoToTheMinus22BelowOne) {
  RandomGenerator generator;
  generator.SET_RANDOM_SEED(20240601);
  for (int i = 0; i < 20000; ++i) {
    // Kept in 64 bits because the product with 16807 exceeds 32 bits before the reduction.
    const std::uint64_t state_before = generator.RANDOM_STATE;
    const float r = generator.RANDOM_UNIFORM();
    ASSERT_EQ(generator.RANDOM_STATE, state_before * 16807u % 2147483647u);
    const double scaled = static_cast<double>(r) * 4194304.0;  // 2^22
    ASSERT_EQ(scaled, std::floor(scaled));
    ASSERT_GE(r, 0.0f);
    // The largest state is 2^31 - 2; less 1 and shifted right by 9 it gives 2^22 - 1, hence the
    // bound 1 - 2^-22.
    ASSERT_LE(r, 1.0f - std::ldexp(1.0f, -22));
    // The draw is (state - 1) with its low 9 bits cleared, over 2^31.
    ASSERT_EQ(static_cast<std::uint64_t>(scaled), (generator.RANDOM_STATE - 1) >> 9);
  }
}

TEST(RandomGenerator, SeedZeroSelects123459876) {
  RandomGenerator a, b;
  std::vector<double> phases_a(50), phases_b(50);
  GENERATE_PHASES(a, 0, 50, phases_a);
  GENERATE_PHASES(b, 123459876, 50, phases_b);
  EXPECT_EQ(phases_a, phases_b);
  EXPECT_EQ(NEXT_SEED(a), NEXT_SEED(b));
}

// The seed equals the modulus, so the first product reduces to 0 and every later state stays
// there. State - 1 then wraps to 2^32 - 1, and the draw is just under 2 instead of below 1. Scaled
// by 99999 that would exceed the seed range, so 99999 is the expected upper limit.
TEST(RandomGenerator, DegenerateSeedMakesEveryStateZero) {
  RandomGenerator generator;
  std::vector<double> phases(5);
  GENERATE_PHASES(generator, 2147483647, 5, phases);
  const double draw = (4294967296.0 - 512.0) * std::ldexp(1.0, -31);
  for (double phase : phases) EXPECT_EQ(phase, draw * TWO_PI);
  EXPECT_GT(phases[0], TWO_PI);
  EXPECT_EQ(generator.RANDOM_STATE, 0u);
  EXPECT_EQ(NEXT_SEED(generator), 99999);
}

// Sign extension sets all 64 bits, and the product wraps modulo 2^64 before the reduction by 2^31
// - 1. The expected value needs 128 bits because 2^64 itself does not fit in 64.
TEST(RandomGenerator, NegativeSeedIsSignExtendedAndTheProductWraps) {
  RandomGenerator generator;
  generator.SET_RANDOM_SEED(-1);
  EXPECT_EQ(generator.RANDOM_STATE, ~std::uint64_t{0});
  generator.RANDOM_UNIFORM();
  // (2^64 - 1) * 16807 mod 2^64 = 2^64 - 16807.
  const unsigned __int128 wrapped = (static_cast<unsigned __int128>(1) << 64) - 16807;
  EXPECT_EQ(generator.RANDOM_STATE, static_cast<std::uint64_t>(wrapped % 2147483647u));
}

TEST(GeneratePhases, PhasesAreDrawsTimesTwoPiAndTheNextSeedFollows) {
  RandomGenerator generator;
  std::vector<double> phases(3, -1.0);
  GENERATE_PHASES(generator, 1, 3, phases);
  // States 16807, 282475249, 1622650073.
  const std::uint64_t states[] = {16807u, 282475249u, 1622650073u};
  for (int k = 0; k < 3; ++k) {
    // Masking with ~511 clears the low 9 bits: for the first state 16806 becomes 16384.
    const double r = static_cast<double>((states[k] - 1) & ~std::uint64_t{511}) * std::ldexp(1.0, -31);
    EXPECT_EQ(phases[k], r * TWO_PI);
  }
  // Fourth state 984943658: r = 0.45865..., seed trunc(r * 99999) + 1.
  const double r4 = static_cast<double>((984943658u - 1) & ~511u) * std::ldexp(1.0, -31);
  // The seed uses the draw right after the last phase: 0.45865 * 99999 is about 45864.55, so the
  // next seed is 45865.
  EXPECT_EQ(NEXT_SEED(generator), static_cast<int>(r4 * 99999.0) + 1);
}

TEST(GeneratePhases, NextSeedStaysInItsRangeAndDependsOnlyOnTheSeed) {
  // Seed 1 with no phases: the draw 2^-17 truncates to 0, so the next seed is 1.
  RandomGenerator generator;
  // 2^-17 * 99999 is about 0.76, which truncates to 0 before 1 is added.
  GENERATE_PHASES(generator, 1, 0, {});
  EXPECT_EQ(NEXT_SEED(generator), 1);

  std::int32_t seed = 987654;
  for (int motion = 0; motion < 2000; ++motion) {
    std::vector<double> phases(7);
    GENERATE_PHASES(generator, seed, 7, phases);
    seed = NEXT_SEED(generator);
    // Adding 1 after truncation keeps 0 out of the chain, and a draw of at most 1 - 2^-22 gives at
    // most 99998 + 1.
    ASSERT_GE(seed, 1);
    ASSERT_LE(seed, 99999);
  }
  // Reseeding discards everything drawn before.
  RandomGenerator fresh;
  std::vector<double> a(7), b(7);
  // This generator has already served 2000 motions, while fresh has drawn nothing; equal phases
  // show that no state outlives reseeding.
  GENERATE_PHASES(generator, 4242, 7, a);
  GENERATE_PHASES(fresh, 4242, 7, b);
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace synthoseis
