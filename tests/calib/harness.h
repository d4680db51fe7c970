// Console test harness: a calibration utility runs in calib_child on a terminal of its own.
//
// TmuxSession runs the child in a detached tmux session (a real terminal emulator) and reads the
// screen as a user sees it: rendered rows and the cursor position. The pane's shell records the
// terminal settings before and after the child and the child's exit status.
// RawPty runs the child on a bare pseudo-terminal and collects the exact bytes it writes.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace calibtest {

// Generous: the suite must pass on a loaded two-core machine.
constexpr double kKeyDeadline = 10.0;  // seconds for a screen to answer a key
constexpr double kBoxDeadline = 15.0;  // ... when an error box (held 3 s) is in the way

struct ChildOptions {
  std::string plugin = "drv_taviro";  // the plug-in under test
  std::string board = "taviro";       // LUMDAQ_SIM entry body
  std::string term = "lumtest";       // TERM of the child
  std::vector<std::string> args;      // further child arguments (volt=<ch>:<v>)
  bool host_text = true;              // the stand-in host provides DRV_GetErrorMessage
  std::string child;                  // another stand-in host program ("" the default one)
};

// One rendered screen.
struct Screen {
  std::vector<std::string> rows;  // trailing blanks removed
  int cursor_row = -1, cursor_col = -1;
  const std::string& row(size_t r) const;
  bool contains(const std::string& text) const;
  int find_row(const std::string& text) const;  // first row containing text, or -1
  std::string dump() const;
};

class TmuxSession {
 public:
  explicit TmuxSession(const ChildOptions& opt, int cols = 160, int rows = 40);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  Screen screen() const;
  // The rows that scrolled off the top, then the screen (for line-oriented output).
  Screen history() const;
  // Polls the screen until `pred` holds or the deadline passes; returns the last screen seen.
  bool wait(const std::function<bool(const Screen&)>& pred, double seconds, Screen* last = nullptr) const;
  bool wait_text(const std::string& text, double seconds = kKeyDeadline, Screen* last = nullptr) const;
  // Types bytes exactly as given (arrow keys as "\033[C" ...).
  void keys(const std::string& bytes) const;
  void resize(int cols, int rows) const;

  // Sends a control line to the child and waits until it has been carried out.
  bool control(const std::string& line, double seconds = kKeyDeadline);
  // Register log written by the child: at exit ("reglog") or by a "log <name>" control line.
  std::string file(const std::string& name) const;

  // Exit status of the child once it has ended (-1 while it runs or after the deadline).
  int wait_exit(double seconds = kKeyDeadline) const;
  std::string stty_before() const { return file("stty.before"); }
  std::string stty_after() const { return file("stty.after"); }
  const std::string& dir() const { return dir_; }

 private:
  std::string tmux(const std::vector<std::string>& args, int* status = nullptr) const;
  std::string dir_, sock_;
  size_t sent_ = 0;
};

class RawPty {
 public:
  // stdin_devnull: standard input is /dev/null (end of input at once), output stays the terminal.
  explicit RawPty(const ChildOptions& opt, bool stdin_devnull = false, int cols = 160, int rows = 40);
  ~RawPty();
  RawPty(const RawPty&) = delete;
  RawPty& operator=(const RawPty&) = delete;

  // Output so far, with the terminal's "\r\n" turned back into "\n".
  const std::string& out();
  // Reads until `text` appears at or after `from`; returns its position or npos.
  size_t wait_for(const std::string& text, double seconds = kKeyDeadline, size_t from = 0);
  void drain(double seconds);  // reads for a while
  void keys(const std::string& bytes);
  void resize(int cols, int rows);
  bool termios(struct termios* t) const;
  // Exit status (or 128 + signal) once the child has ended, -1 after the deadline.
  int wait_exit(double seconds = kKeyDeadline);
  void kill_child();
  const std::string& dir() const { return dir_; }

 private:
  void pump(int timeout_ms);
  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string out_, dir_;
};

std::string make_temp_dir();
void remove_dir(const std::string& dir);

// One register access of the child's log.
struct Reg {
  char op;  // 'W' or 'R'
  unsigned width, offset, value;
};
std::vector<Reg> parse_reglog(const std::string& text);
std::vector<Reg> writes(const std::vector<Reg>& log);

// Types `keys`, then waits until the screen shows `expect` (the screen in the failure message).
bool key_then_text(const TmuxSession& t, const std::string& keys, const std::string& expect, std::string* why,
                   double seconds = kKeyDeadline);
// Types `keys`; true when the child then ends with status 0 and the terminal as it was found.
bool key_exits_clean(const TmuxSession& t, const std::string& keys, std::string* why);

}  // namespace calibtest
