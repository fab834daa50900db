// The processes of a suite's members: each member runs as a child process
// of its own, so that a member that crashes or is killed is that member
// alone. Starting one, telling whether one is still alive, and the names
// that tell which machine and process own a member's temporary folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace synthoseis::kit {

// A child started, or why it could not be.
struct StartedProcess {
  int pid = -1;
  std::string failure;  // set when the child could not be started
};

// Starts `program` with `arguments`: standard input from /dev/null,
// standard output thrown away, standard error into `standard_error`. The
// child ends with this process (an interrupted suite leaves no member
// running on). When `cores` is not empty the child runs on those cores
// alone, with SYNTHOSEIS_THREADS their count, so that members run side by
// side do not crowd each other's cores.
StartedProcess start_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& standard_error, const std::vector<int>& cores);

// This machine's name ("host" when it has none).
std::string host_name();

// This process's id.
long process_id();

// True unless the process is known to be gone (a process of another user
// counts as alive).
bool process_alive(long pid);

}  // namespace synthoseis::kit
