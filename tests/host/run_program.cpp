/*
 * Starts a program in a child process with an adjusted copy of the caller's environment, then
 * gathers its exit status, peak memory and both output streams. The shorter overloads pass an
 * empty callback to the longer ones, and run_lumdaq puts its own environment changes ahead of the
 * caller's before handing over to run_program. Output goes to temporary files instead of pipes, so
 * the child cannot block on a full pipe while the parent is in the callback or waiting.
 */
#include "run_program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

extern char** environ;

namespace hosttest {

namespace {

std::string temp_file(const char* tag) {
  std::string path = ::testing::TempDir() + "lumdaq_" + tag + "_XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  return path;
}

}  // namespace

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env_changes) {
  return run_program(program, args, env_changes, [](pid_t) {});
}

ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env_changes, const std::function<void(pid_t)>& while_running) {
  const std::string out_path = temp_file("out"), err_path = temp_file("err");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& change : env_changes) {
    // For a bare "NAME", find gives npos and substr keeps the whole string, so both forms yield
    // the name.
    std::string name = change.substr(0, change.find('='));
    // The comparison includes the '=', so a change to LUMDAQ_SIM leaves LUMDAQ_SIM_LIB alone.
    // Setting also erases the old entry first, so the last change to a name wins.
    for (auto it = env.begin(); it != env.end();)
      it = it->compare(0, name.size() + 1, name + "=") == 0 ? env.erase(it) : it + 1;
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // These pointers refer into env's strings, so env must stay unchanged until execve.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_TRUNC);
    int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only if execve fails; _exit skips the exit handlers and stdio buffers inherited from
    // the test process.
    _exit(127);
  }
  while_running(pid);
  int wstatus = 0;
  struct rusage usage {};
  wait4(pid, &wstatus, 0, &usage);
  ProgramResult r;
  r.max_rss_kb = usage.ru_maxrss;
  // A child killed by signal 9 reports 137.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return r;
}

ProgramResult run_lumdaq(const std::vector<std::string>& args, const std::vector<std::string>& env_changes) {
  return run_lumdaq(args, env_changes, [](pid_t) {});
}

ProgramResult run_lumdaq(const std::vector<std::string>& args, const std::vector<std::string>& env_changes,
                         const std::function<void(pid_t)>& while_running) {
  // Bare names unset these variables; they precede the caller's changes, so a caller can still set
  // one of them.
  std::vector<std::string> env = {"LUMDAQ_SIM", "LD_PRELOAD", "LUMDAQ_SIM_PRELOADED", "LUMDAQ_PLUGIN_DIR",
                                  "LUMDAQ_SIM_LIB", "LUMDAQ_SIM_STATE"};
  env.insert(env.end(), env_changes.begin(), env_changes.end());
  return run_program(LUM_BUILD_DIR "/host/lumdaq", args, env, while_running);
}

}  // namespace hosttest
