// How many threads a run uses, and how many share one response spectrum.
// A run takes the number asked for in the environment variable
// SYNTHOSEIS_THREADS; otherwise as many as pay for themselves on its
// deck, and no more than the processors other work leaves free: those of
// the process's affinity mask, fewer when a control group caps its CPU
// time, less the share of the machine's other runnable threads that falls
// on them. The choice never changes a result, only how fast it comes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace synthoseis {

// The value of SYNTHOSEIS_THREADS: a whole number of at least 1, written
// with decimal digits alone. Anything else (absent, empty, 0, negative,
// signs, blanks, trailing text, too many digits) is no setting.
std::optional<int> parse_thread_setting(const char* text);

// The whole CPUs a cgroup v2 `cpu.max` file allows ("QUOTA PERIOD", or
// "max PERIOD" for no limit), rounded up: a share of a CPU still deserves
// a thread. No value when there is no limit or the text is not understood.
std::optional<int> cgroup2_cpu_limit(std::string_view cpu_max);

// The same from cgroup v1's `cpu.cfs_quota_us` (-1: no limit) and
// `cpu.cfs_period_us`.
std::optional<int> cgroup1_cpu_limit(std::string_view quota, std::string_view period);

// The setting when there is one, else the processors of the affinity mask
// within the CPU limit; always between 1 and `max_threads`.
int choose_thread_count(std::optional<int> setting, int affinity_processors,
                        std::optional<int> cpu_limit, int max_threads);

// The choice for this process from its environment, affinity mask and
// control groups, read afresh at every call (the caller keeps it).
int process_thread_count(int max_threads);

// The shape of one response-spectrum call: its work in vector sub-steps,
// and the sub-steps of its longest oscillator, which no number of threads
// shortens (each sub-step of an oscillator waits for the one before).
struct SpectCallShape {
  double cost = 0.0;
  double longest = 0.0;
};

// The threads that share a call of this shape, at most `allowed`: a call
// too short to pay for handing out its vectors goes alone, each helper
// must get a good part of the work, and no more threads than the longest
// oscillator leaves work for. Never fewer than 1.
int spect_call_threads(const SpectCallShape& shape, int allowed);

// The shape of a call at one damping ratio on vectors of `lanes` lanes.
SpectCallShape spect_call_shape(std::int32_t samples, double DT, std::span<const double> periods,
                                int lanes);

// Threads that pay for themselves in a run whose spectra have this shape:
// two trials at a time (three where each spectrum keeps three threads or
// more busy), each spectrum shared as far as it pays and as its longest
// oscillator allows. Between 1 and `max_threads`.
int paying_run_threads(const SpectCallShape& shape, int max_threads);

// Whether a run of `threads` threads has enough of them to evaluate the
// next period's first trials beside a parabolic trial: each of the three
// trials gets the threads its spectrum pays for.
bool trials_ahead_pay(const SpectCallShape& shape, int threads);

// Processors the run may count on: the usable ones (the affinity mask
// within the CPU limit) less the share of the other runnable threads of
// the machine's `online` processors that falls on them, rounded to the
// nearest whole number, at least 1.
int free_processor_count(int usable, int online, double other_runnable);

// The other runnable threads of the machine now: the kernel's count of
// runnable threads less the calling one, the middle of three looks a
// moment apart. 0 when the kernel does not tell.
double other_runnable_threads();

// The run's own choice: the setting when there is one (at most
// `max_threads`), else the threads that pay for themselves on this shape
// within the processors free now.
int run_thread_count(const SpectCallShape& shape, int max_threads);

}  // namespace synthoseis
