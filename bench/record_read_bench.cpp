// Reading recorded motions: the shipped records as they are (the 18,000
// samples of Chi-Chi TCU122 among them), and records made in memory at a
// run's capacity (100,001 samples), ten times it, and the largest file the
// readers take (64 MiB), in the formats that cost the most per sample.
// Each benchmark reads the bytes held in memory: the file's own reading
// is the system's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/files/records/read_record.h"

namespace {

namespace fs = std::filesystem;
using namespace synthoseis::kit::records;

std::string shipped(const char* name) {
  std::ifstream in(fs::path(SYNTHOSEIS_SOURCE_DIR) / "tests" / "data" / "records" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void read_bytes(benchmark::State& state, const std::string& bytes, const char* name, const ReadOptions& options) {
  std::size_t samples = 0;
  for (auto _ : state) {
    std::string refusal;
    const Record record = read_record(bytes, name, options, refusal);
    if (!refusal.empty()) {
      state.SkipWithError(refusal.c_str());
      return;
    }
    samples = record.samples_per_component() * record.components.size();
    benchmark::DoNotOptimize(record.components.data());
  }
  state.counters["samples"] = static_cast<double>(samples);
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_ReadShipped(benchmark::State& state, const char* name, ReadOptions options) {
  read_bytes(state, shipped(name), name, options);
}

ReadOptions in_cm() {
  ReadOptions options;
  options.unit = AccelerationUnit::cm_per_s2;
  return options;
}

BENCHMARK_CAPTURE(BM_ReadShipped, chichi_at2, "RSN1546_CHICHI_TCU122-N.AT2", ReadOptions{})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadShipped, kng_two_columns, "KNG007_EW_Y.txt", ReadOptions{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadShipped, acat_smc, "A-CAT090.AT2.smc", ReadOptions{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadShipped, bbp_three_components, "accel_ts.bbp", in_cm())->Unit(benchmark::kMillisecond);

// An AT2 file and a two-column file of n samples, written as the companion
// writes them (seven digits; the shortest round-trip text of each time and
// value).
std::string at2_of(std::size_t n) {
  std::string text = "MADE IN MEMORY\nEVENT, 1/1/2000, STATION, H\nACCELERATION TIME SERIES IN UNITS OF G\n";
  text += "NPTS=" + std::to_string(n) + ", DT=   0.005 SEC,\n";
  char field[32];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(field, sizeof field, "%15.6E", 0.3 * ((i * 7919) % 1000 - 500.0) / 1000.0);
    text += field;
    if (i % 5 == 4 || i + 1 == n) text += '\n';
  }
  return text;
}

std::string two_columns_of(std::size_t n) {
  std::string text = "# time [s] and ground acceleration [m/s2]\n";
  char row[64];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(row, sizeof row, "%.17g %.17g\n", static_cast<double>(i) * 0.005,
                  2.9 * ((i * 7919) % 1000 - 500.0) / 1000.0 + 1e-12 * static_cast<double>(i));
    text += row;
  }
  return text;
}

void BM_ReadAt2(benchmark::State& state) {
  const std::string bytes = at2_of(static_cast<std::size_t>(state.range(0)));
  read_bytes(state, bytes, "made.AT2", {});
}
BENCHMARK(BM_ReadAt2)->Arg(100001)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReadTwoColumns(benchmark::State& state) {
  const std::string bytes = two_columns_of(static_cast<std::size_t>(state.range(0)));
  read_bytes(state, bytes, "made.txt", {});
}
// 1,700,000 rows of 17-digit times and values are just under 64 MiB.
BENCHMARK(BM_ReadTwoColumns)->Arg(100001)->Arg(1000000)->Arg(1700000)->Unit(benchmark::kMillisecond);

}  // namespace
