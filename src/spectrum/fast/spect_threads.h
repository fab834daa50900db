// How many threads share one response spectrum: the processors this
// process may run on (its affinity mask), fewer when a control group caps
// its CPU time, or the number asked for in the environment variable
// SYNTHOSEIS_THREADS. The choice never changes a result, only how fast it
// comes.
#pragma once

#include <optional>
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

}  // namespace synthoseis
