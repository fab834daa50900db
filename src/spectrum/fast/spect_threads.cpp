#include "spectrum/fast/spect_threads.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "spectrum/spect_oscillator.h"

namespace synthoseis {

namespace {

// A whole number written with decimal digits alone, surrounding line ends
// and blanks aside (as the kernel writes its files).
std::optional<std::int64_t> whole_number(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  // from_chars takes a leading minus, so "-1" parses and is left for whole_cpus to turn away.
  // "max" and values beyond 64 bits give an error, and the end check refuses "12x".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int> whole_cpus(std::int64_t quota, std::int64_t period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  // Rounds up without adding to the quota, which could overflow: 150000 over 100000 gives 1 + 1 =
  // 2, 200000 over 100000 gives 2.
  const std::int64_t cpus = quota / period + (quota % period != 0 ? 1 : 0);
  // The cap keeps the narrowing to int in range when a huge quota meets a tiny period.
  return static_cast<int>(std::min<std::int64_t>(cpus, 1 << 20));
}

std::optional<std::string> file_text(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<int> tighter(std::optional<int> a, std::optional<int> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The tightest CPU limit of the process's control group and its ancestors
// (a limit set on a parent group binds its children too), in v2 or v1
// layout. Inside a container the group usually reads "/" and the
// container's own limit sits at the root of the mounted hierarchy.
std::optional<int> process_cpu_limit() {
  const std::optional<std::string> groups = file_text("/proc/self/cgroup");
  if (!groups) return std::nullopt;
  std::optional<int> limit;
  std::string_view rest = *groups;
  while (!rest.empty()) {
    const std::size_t line_end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, line_end);
    // A last line without a line end has nothing to skip after it; the bound stops remove_prefix
    // from running past the view.
    rest.remove_prefix(std::min(line_end + 1, rest.size()));
    // "hierarchy-id:controllers:path"
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    std::string path(line.substr(second + 1));
    // "0::/a/b" is a v2 line, "4:cpu,cpuacct:/a" a v1 line.
    const bool v2 = line.substr(0, first) == "0" && controllers.empty();
    bool has_cpu = false;
    for (std::string_view list = controllers; !list.empty();) {
      const std::size_t comma = std::min(list.find(','), list.size());
      // Whole names are compared, so "cpuset" or "cpuacct" alone does not count.
      if (list.substr(0, comma) == "cpu") has_cpu = true;
      list.remove_prefix(std::min(comma + 1, list.size()));
    }
    if (!v2 && !has_cpu) continue;

    const std::string root =
        v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/" + std::string(controllers);
    // From "/a/b" the walk reads /a/b, then /a, then the root, and stops after the root.
    while (true) {
      const std::string dir = root + (path == "/" ? "" : path);
      if (v2) {
        if (const auto text = file_text(dir + "/cpu.max")) {
          limit = tighter(limit, cgroup2_cpu_limit(*text));
        }
      } else {
        const auto quota = file_text(dir + "/cpu.cfs_quota_us");
        const auto period = file_text(dir + "/cpu.cfs_period_us");
        if (quota && period) limit = tighter(limit, cgroup1_cpu_limit(*quota, *period));
      }
      if (path.empty() || path == "/") break;
      const std::size_t slash = path.rfind('/');
      path.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
    }
  }
  return limit;
}

int affinity_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The first argument 0 asks for the calling thread's own mask; a failed call counts as one
  // processor.
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  return CPU_COUNT(&set);
}

int online_processors() {
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(std::min<long>(online, 1 << 20)) : 1;
}

// Below this many vector sub-steps (some 25 microseconds of work) a call
// is done on the calling thread alone: handing out its vectors and
// gathering them again would take a good part of it.
constexpr double kSmallestSharedCost = 16384.0;

// Each helper of a call gets at least this many vector sub-steps.
constexpr double kLeastHelperCost = 8192.0;

// A vector advanced alone takes about this many times its share of a
// thread's time (measured with AVX-512: a thread advances three vectors
// together, and one alone waits on the latency of every step), with the
// handing out of the call: a call is worth sharing between about its work
// over this many times its longest oscillator.
constexpr double kLongestShare = 2.5;

// Trials evaluated at a time in Phase 2, where nearly all of a run's time
// goes: the two at the fixed factors of a period; and, where each spectrum
// keeps this many threads busy, a third (the next period's trials are
// evaluated beside a parabolic trial). On a small deck the third costs
// more processor time than it saves.
constexpr int kTrialsAtOnce = 2;
constexpr int kTrialsAhead = 3;
constexpr int kThreadsForTrialsAhead = 3;

}  // namespace

std::optional<int> parse_thread_setting(const char* text) {
  if (text == nullptr) return std::nullopt;
  const std::string_view digits(text);
  // Six digits at most keep atoi below within int: 999999 is the largest value it sees.
  if (digits.empty() || digits.size() > 6) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int value = std::atoi(text);
  if (value < 1) return std::nullopt;
  return value;
}

std::optional<int> cgroup2_cpu_limit(std::string_view cpu_max) {
  const std::size_t blank = cpu_max.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::optional<std::int64_t> quota = whole_number(cpu_max.substr(0, blank));
  const std::optional<std::int64_t> period = whole_number(cpu_max.substr(blank + 1));
  if (!quota || !period) return std::nullopt;  // "max": no limit
  return whole_cpus(*quota, *period);
}

std::optional<int> cgroup1_cpu_limit(std::string_view quota, std::string_view period) {
  const std::optional<std::int64_t> q = whole_number(quota);
  const std::optional<std::int64_t> p = whole_number(period);
  if (!q || !p) return std::nullopt;
  return whole_cpus(*q, *p);  // a quota of -1 is no limit
}

int choose_thread_count(std::optional<int> setting, int affinity_processors,
                        std::optional<int> cpu_limit, int max_threads) {
  int threads = setting ? *setting : affinity_processors;
  // An explicit setting overrides the CPU limit, but not max_threads: 64 with a maximum of 16
  // gives 16.
  if (!setting && cpu_limit) threads = std::min(threads, *cpu_limit);
  // The inner max keeps the bounds in order, since clamp is undefined when the upper one is below
  // the lower.
  return std::clamp(threads, 1, std::max(max_threads, 1));
}

int spect_call_threads(const SpectCallShape& shape, int allowed) {
  if (!(shape.cost >= kSmallestSharedCost) || allowed <= 1) return 1;
  double threads = 1.0 + std::floor(shape.cost / kLeastHelperCost);
  if (shape.longest > 0.0) {
    threads = std::min(threads, std::max(1.0, std::round(shape.cost / (kLongestShare * shape.longest))));
  }
  return threads >= allowed ? allowed : static_cast<int>(threads);
}

SpectCallShape spect_call_shape(std::int32_t samples, double DT, std::span<const double> periods,
                                int lanes) {
  SpectCallShape shape;
  for (const double period : periods) {
    const OscillatorSchedule schedule = oscillator_schedule(period, DT);
    const double sub_steps =
        (static_cast<double>(samples) + static_cast<double>(schedule.N_FREE)) * schedule.N_SUB;
    shape.cost += sub_steps / std::max(lanes, 1);
    shape.longest = std::max(shape.longest, sub_steps);
  }
  return shape;
}

int paying_run_threads(const SpectCallShape& shape, int max_threads) {
  const int per_call = spect_call_threads(shape, max_threads);
  const int trials = per_call >= kThreadsForTrialsAhead ? kTrialsAhead : kTrialsAtOnce;
  return std::clamp(trials * per_call, 1, std::max(max_threads, 1));
}

bool trials_ahead_pay(const SpectCallShape& shape, int threads) {
  return threads >= kTrialsAhead * spect_call_threads(shape, threads);
}

int free_processor_count(int usable, int online, double other_runnable) {
  usable = std::max(usable, 1);
  online = std::max(online, usable);
  const double others = std::max(other_runnable, 0.0) * usable / online;
  const double free = std::floor(static_cast<double>(usable) - others + 0.5);
  return free < 1.0 ? 1 : static_cast<int>(std::min(free, static_cast<double>(usable)));
}

double other_runnable_threads() {
  // "1.52 1.67 1.10 3/248 26142": load averages, runnable/all, last pid.
  // The middle of three looks a moment apart, so that a process starting
  // or ending just then does not decide.
  constexpr int kLooks = 3;
  constexpr auto kApart = std::chrono::microseconds(500);
  double looks[kLooks];
  for (int look = 0; look < kLooks; ++look) {
    if (look > 0) std::this_thread::sleep_for(kApart);
    const std::optional<std::string> text = file_text("/proc/loadavg");
    long runnable = 0;
    if (!text || std::sscanf(text->c_str(), "%*f %*f %*f %ld/", &runnable) != 1) return 0.0;
    looks[look] = static_cast<double>(std::max(runnable - 1, 0L));
  }
  std::sort(looks, looks + kLooks);
  return looks[kLooks / 2];
}

int run_thread_count(const SpectCallShape& shape, int max_threads) {
  const std::optional<int> setting = parse_thread_setting(std::getenv("SYNTHOSEIS_THREADS"));
  if (setting) return choose_thread_count(setting, 1, std::nullopt, max_threads);
  const int usable =
      choose_thread_count(std::nullopt, affinity_processors(), process_cpu_limit(), max_threads);
  const int free = free_processor_count(usable, online_processors(), other_runnable_threads());
  return std::min(free, paying_run_threads(shape, max_threads));
}

int process_thread_count(int max_threads) {
  const std::optional<int> setting = parse_thread_setting(std::getenv("SYNTHOSEIS_THREADS"));
  // The 1 is never used, as the setting takes precedence; returning here also spares reading the
  // group files.
  if (setting) return choose_thread_count(setting, 1, std::nullopt, max_threads);
  return choose_thread_count(std::nullopt, affinity_processors(), process_cpu_limit(),
                             max_threads);
}

}  // namespace synthoseis
