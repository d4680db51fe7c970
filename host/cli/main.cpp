// lumdaq: drive Lumetric data-acquisition boards through their plug-ins from the shell.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli_args.h"
#include "command.h"
#include "failures.h"
#include "interrupt.h"
#include "simulator_launch.h"

namespace {

using namespace lumdaq;

// Writes to the given stream. The first text is itself the format string, so a percent sign added
// to it must be doubled.
void print_main_usage(FILE* out) {
  std::fprintf(out,
               "usage: lumdaq [--sim BOARD]... [--sim-state FILE] [--plugin-dir DIR] [--plugin NAME] COMMAND [ARGS...]\n"
               "\n"
               "Drives Lumetric data-acquisition boards through their driver plug-ins.\n"
               "\n"
               "global options:\n"
               "  --sim BOARD        run on a simulated board: a model name with options, e.g. taviro or\n"
               "                     'taviro_hg,switch=3' (/dev/lumdaq0; repeat for lumdaq1, ...). The\n"
               "                     environment variable LUMDAQ_SIM sets up several nodes at once.\n"
               "  --sim-state FILE   keep the simulated boards' state (registers, outputs, digital\n"
               "                     latches, properties) in FILE, shared by every process that names\n"
               "                     it, as a board on the desk keeps it (also LUMDAQ_SIM_STATE)\n"
               "  --plugin-dir DIR   where the plug-ins are (default: LUMDAQ_PLUGIN_DIR or next to lumdaq)\n"
               "  --plugin NAME      use this plug-in whatever the board's device type\n"
               "  --help             this text; 'lumdaq COMMAND --help' explains one command\n"
               "  --version          the version of lumdaq\n"
               "\n"
               "commands:\n");
  // The list comes from commands(), so a command added there appears in the help without a change
  // here.
  for (const Command& c : commands()) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
  std::fprintf(out,
               "\nDEV is a device node such as /dev/lumdaq0, or just its number.\n"
               "\n"
               "examples (on simulated boards):\n"
               "  lumdaq --sim taviro info 0\n"
               "  lumdaq --sim taviro ai 0 --chan 0 --count 5 --interval 100\n"
               "  lumdaq --sim taviro scan 0 --chans 2 --rate 1000 --count 100 --out -\n"
               "  lumdaq --sim taviro ao 0 --chan 0 --volts 2.5\n"
               "  lumdaq --sim taviro counter 0 freq --ms 100\n"
               "  lumdaq --sim 'taviro_hg,switch=3' props 0\n");
}

// Reports a mistake made before a command was found. It returns the exit status 2, so that main()
// can return the call itself.
int usage_error(const std::string& message) {
  std::fprintf(stderr,
               "lumdaq: %s\n"
               "usage: lumdaq [--sim BOARD]... [--sim-state FILE] [--plugin-dir DIR] [--plugin NAME] COMMAND [ARGS...]\n"
               "Try 'lumdaq --help'.\n",
               message.c_str());
  return 2;
}

// The "usage:" lines of a command's help, without the explanation that follows them.
std::string usage_lines(const char* usage) {
  std::string text = usage;
  size_t end = text.find("\n\n");
  // Keeps the first of the two newlines, so that the "Try" line printed after it starts on its own
  // line. A usage text without a blank line is returned whole and has to bring its own final
  // newline.
  return end == std::string::npos ? text : text.substr(0, end + 1);
}

// The counterpart of usage_error() once the command is known: same status 2, but with that
// command's usage lines.
int command_usage_error(const Command& cmd, const std::string& message) {
  std::fprintf(stderr, "lumdaq %s: %s\n%sTry 'lumdaq %s --help'.\n", cmd.name, message.c_str(),
               usage_lines(cmd.usage).c_str(), cmd.name);
  return 2;
}

// Accepts letters, digits, underscore and hyphen only. A slash or a dot is refused, so neither
// "../drv_x" nor "drv_x.so" passes, and an empty name fails too.
bool is_bare_plugin_name(const std::string& name) {
  return !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") ==
                              std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  GlobalOptions options;
  std::vector<std::string> sim_boards;
  int i = 1;
  // Global options end at the first word without a leading hyphen, which is taken as the command.
  // They act in the order given, so an unknown option before --help is reported and the help is
  // not printed.
  for (; i < argc && argv[i][0] == '-'; ++i) {
    std::string word = argv[i];
    // Fetches the value in either spelling: "--sim=taviro" gives the text after the equals sign,
    // while "--sim taviro" takes the next word and moves i past it, which works because i is
    // captured by reference. A next word that starts with a hyphen is taken as the value too. The
    // result can be empty, as in "--sim=", so options that need text check for that themselves.
    auto value = [&](const char* name) -> std::string {
      std::string prefix = std::string(name) + "=";
      if (word.compare(0, prefix.size(), prefix) == 0) return word.substr(prefix.size());
      if (i + 1 >= argc) throw UsageError(std::string("option '") + name + "' needs a value");
      return argv[++i];
    };
    try {
      if (word == "--help" || word == "-h") {
        print_main_usage(stdout);
        return 0;
      } else if (word == "--version") {
        std::printf("lumdaq %s\n", LUMDAQ_VERSION);
        return 0;
      } else if (word == "--sim" || word.compare(0, 6, "--sim=") == 0) {
        // Repeated options add up, and their order is kept in the vector.
        sim_boards.push_back(value("--sim"));
        if (sim_boards.back().empty()) throw UsageError("--sim needs a board model (see 'lumdaq list --models')");
      } else if (word == "--sim-state" || word.compare(0, 12, "--sim-state=") == 0) {
        const std::string file = value("--sim-state");
        if (file.empty()) throw UsageError("--sim-state needs a file name");
        // The simulator reads it when it loads, in the program started again for --sim.
        ::setenv("LUMDAQ_SIM_STATE", file.c_str(), 1);
      } else if (word == "--plugin-dir" || word.compare(0, 13, "--plugin-dir=") == 0) {
        options.plugin_dir = value("--plugin-dir");
      } else if (word == "--plugin" || word.compare(0, 9, "--plugin=") == 0) {
        options.plugin_override = value("--plugin");
        if (!is_bare_plugin_name(options.plugin_override))
          throw UsageError("--plugin takes a plug-in name such as drv_taviro, not a path");
      } else {
        throw UsageError("unknown option '" + word + "'");
      }
    } catch (const UsageError& e) {
      return usage_error(e.what());
    }
  }
  if (i >= argc) return usage_error("no command given");
  const Command* cmd = find_command(argv[i]);
  if (!cmd) return usage_error(std::string("unknown command '") + argv[i] + "'");
  // Everything after the command name belongs to the command, even words spelled like global
  // options. The range is empty when the command name comes last.
  CommandArgs args(argv + i + 1, argv + argc);

  // Stays 1 when a PluginFailure, HostError or other exception ends the command, since those
  // handlers fall through to the end.
  int status = 1;
  try {
    // Inside the try block, so that its exceptions are reported in the same way as those of the
    // command.
    plan_simulator(argv, sim_boards);
    status = cmd->run(options, args);
  } catch (const UsageError& e) {
    // Returns at once with status 2 and so bypasses finish_as_signalled().
    return command_usage_error(*cmd, e.what());
  } catch (const PluginFailure& e) {
    // Pushes out the results printed so far, so that they come before the message when both
    // streams go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", describe(e).c_str());
  } catch (const HostError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "lumdaq: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "lumdaq: %s: %s\n", cmd->name, e.what());
  }
  // A command stopped by a signal has cleaned up: end as that signal would have ended it.
  finish_as_signalled();
  return status;
}
