// Runs a program as a subprocess and collects its exit status and output.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace hosttest {

struct ProgramResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out, err;
  long max_rss_kb = 0;  // peak resident memory of the child
};

// Runs `program` with `args`; `env_changes` are "NAME=value" (set) or "NAME" (unset).
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env_changes = {});

// The same; `while_running` is called with the child's process id once it has started (to send
// it signals, say), and the child is waited for after it returns.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env_changes, const std::function<void(pid_t)>& while_running);

// lumdaq of this build, with an environment free of simulator settings from outside, plus
// `env_changes`.
ProgramResult run_lumdaq(const std::vector<std::string>& args, const std::vector<std::string>& env_changes = {});

ProgramResult run_lumdaq(const std::vector<std::string>& args, const std::vector<std::string>& env_changes,
                         const std::function<void(pid_t)>& while_running);

std::string read_file(const std::string& path);

}  // namespace hosttest
