// Runs a program as a subprocess and collects its exit status and output.
#pragma once

#include <string>
#include <vector>

namespace hosttest {

struct ProgramResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out, err;
};

// Runs `program` with `args`; `env_changes` are "NAME=value" (set) or "NAME" (unset).
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env_changes = {});

// lumdaq of this build, with an environment free of simulator settings from outside, plus
// `env_changes`.
ProgramResult run_lumdaq(const std::vector<std::string>& args, const std::vector<std::string>& env_changes = {});

std::string read_file(const std::string& path);

}  // namespace hosttest
