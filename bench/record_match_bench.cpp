// Recorded motions against the artificial run of a deck of the same size:
// the 18,000 samples of Chi-Chi TCU122 (0.005 s) read from its file,
// measured, its spectra at 100 periods a decade over 0.01-10 s, its pair
// spectra with a partner synthesised by the program (the first motion of
// the deck below), and the record matched to the deck's target; beside
// them the deck run as the program runs it, Phase 1 and Phase 2, at the
// same step and length (the example deck's target, 18,000 samples).
// Run side by side, with repetitions, for medians and their ratios:
//   build/bench/synthoseis_bench --benchmark_filter=ChiChi --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/files/record_motion.h"
#include "kit/files/record_tables.h"
#include "kit/files/records/read_record.h"
#include "kit/run/in_process.h"
#include "kit/run/library_calls.h"
#include "kit/run/record_run.h"

namespace {

namespace fs = std::filesystem;
namespace sk = synthoseis::kit;

const fs::path kChiChi = fs::path(SYNTHOSEIS_SOURCE_DIR) / "tests" / "data" / "records" / "RSN1546_CHICHI_TCU122-N.AT2";

// The record, or none when it cannot be read: every benchmark below then
// says so rather than time an empty record.
sk::records::Record chi_chi() {
  std::string refusal;
  sk::records::Record record = sk::records::read_record_file(kChiChi, {}, refusal);
  if (!refusal.empty() || record.samples_per_component() != 18000) record = {};
  return record;
}

// The example deck at the record's step and length: 18,000 samples at
// 0.005 s.
std::string same_size_deck() {
  std::ifstream in(fs::path(SYNTHOSEIS_SOURCE_DIR) / "examples" / "design-spectrum.deck");
  std::string deck((std::istreambuf_iterator<char>(in)), {});
  deck.replace(deck.find("2 2.0 10.0 20.0"), 15, "2 2.0 10.0 89.995");
  deck.replace(deck.find("0.01 3.0"), 8, "0.005 3.0");
  return deck;
}

void BM_ChiChiRead(benchmark::State& state) {
  if (chi_chi().components.empty()) state.SkipWithError("the Chi-Chi record cannot be read");
  for (auto _ : state) {
    const sk::records::Record record = chi_chi();
    benchmark::DoNotOptimize(record.components.data());
  }
}

void BM_ChiChiMeasures(benchmark::State& state) {
  const std::vector<sk::RecordComponent> components = sk::record_components({chi_chi()});
  for (auto _ : state) {
    const sk::MotionMeasures measured = sk::record_measures(components.front(), 0.05);
    benchmark::DoNotOptimize(measured.measures.housner);
  }
}

void BM_ChiChiSpectra100PerDecade(benchmark::State& state) {
  const std::vector<sk::RecordComponent> components = sk::record_components({chi_chi()});
  const std::vector<double> periods = sk::log_spaced(0.01, 10.0, 301);
  for (auto _ : state) {
    sk::RecordSpectra spectra;
    sk::record_spectra(components, periods, {0.05}, spectra);
    benchmark::DoNotOptimize(spectra.psa.data());
  }
}

void BM_ChiChiPairSpectraWithASynthesisedPartner(benchmark::State& state) {
  const sk::records::Record record = chi_chi();
  const sk::FinishedRun partner = sk::run_in_process("same.deck", same_size_deck());
  const std::vector<double> periods = sk::log_spaced(0.01, 10.0, 301);
  for (auto _ : state) {
    const sk::PairSpectraResult pair = sk::pair_spectra_of(record.samples(), partner.acceleration, 0.005, periods, 0.05);
    benchmark::DoNotOptimize(pair.rotd50.data());
  }
}

void BM_ChiChiMatchedToTheDecksTarget(benchmark::State& state) {
  const std::string deck = same_size_deck();
  sk::RecordedMotion motion;
  sk::recorded_motion(chi_chi(), sk::prepare_deck(deck), motion);
  for (auto _ : state) {
    sk::FinishedRun run;
    const std::string refusal = sk::run_of_record("same.deck", deck, motion, sk::RecordUse::match, run);
    if (!refusal.empty()) state.SkipWithError(refusal.c_str());
    benchmark::DoNotOptimize(run.acceleration.data());
  }
}

void BM_ChiChiSizeArtificialRunOfTheDeck(benchmark::State& state) {
  const std::string deck = same_size_deck();
  for (auto _ : state) {
    const sk::FinishedRun run = sk::run_in_process("same.deck", deck);
    benchmark::DoNotOptimize(run.acceleration.data());
  }
}

}  // namespace

BENCHMARK(BM_ChiChiRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChiChiMeasures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChiChiSpectra100PerDecade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChiChiPairSpectraWithASynthesisedPartner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChiChiMatchedToTheDecksTarget)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ChiChiSizeArtificialRunOfTheDeck)->Unit(benchmark::kMillisecond)->Iterations(1);
