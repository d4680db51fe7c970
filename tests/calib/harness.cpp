/*
 * Runs the calibration child on a terminal of its own and lets a test type keys, look at the
 * output and collect the result. TmuxSession has tmux render the screen and returns it as rows and
 * a cursor, while RawPty holds the pseudo-terminal itself and offers the raw output and the
 * terminal flags. Both start the child with the same arguments and give it a fresh temporary
 * directory, through which control lines, logs and results pass as files. Waiting is done by
 * polling up to a deadline. The directory is deleted with the session object, so its files have to
 * be read before that.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace calibtest {

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock is used so that setting the system time cannot shorten or stretch a wait.
// Fractions count to the millisecond: 1.5 becomes 1500 ms.
Clock::time_point deadline_in(double seconds) {
  return Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
}

// A missing file reads as empty text. The polling in control and wait_exit relies on this to mean
// "not there yet".
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::string();
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The tmux command line is parsed by a shell, so each word is wrapped in single quotes. A quote
// inside closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// An explicit child program wins over host_text, which merely chooses between the two built-in
// ones.
std::string child_path(const ChildOptions& opt) {
  if (!opt.child.empty()) return opt.child;
  return opt.host_text ? CALIB_CHILD : CALIB_CHILD_NOHOST;
}

// The child takes its arguments by position: plugin file, board, directory, then any extras.
std::vector<std::string> child_argv(const ChildOptions& opt, const std::string& dir) {
  std::vector<std::string> a = {child_path(opt), std::string(LUM_PLUGIN_DIR) + "/" + opt.plugin + ".so", opt.board, dir};
  a.insert(a.end(), opt.args.begin(), opt.args.end());
  return a;
}

// Runs a program, returns its standard output.
std::string run(const std::vector<std::string>& argv, int* status) {
  int fds[2];
  if (pipe(fds) != 0) return std::string();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    // Standard input and error go to /dev/null, so the program can neither take the test's input
    // nor mix its messages into the captured text.
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 2);
    }
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const std::string& s : argv) args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit skips the exit handlers and buffered output copied from the test process, which must
    // not run twice.
    _exit(127);
  }
  // While the parent held a write end, the read loop would never see the end of the file.
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  // The output is read to its end before waitpid, because a program that fills the pipe would
  // block and never exit.
  while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  // An exit status is passed on as it is; a death by signal becomes 128 plus the signal, so
  // SIGKILL gives 137.
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return out;
}

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

// ------------------------------------------------------------------ helpers
std::string make_temp_dir() {
  // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
  // string literal.
  char tmpl[] = "/tmp/lumcalib.XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d ? std::string(d) : std::string();
}

void remove_dir(const std::string& dir) {
  // The prefix check keeps rm -rf away from anything make_temp_dir did not name, including the
  // empty string it returns on failure.
  if (dir.empty() || dir.rfind("/tmp/lumcalib.", 0) != 0) return;
  int st = 0;
  run({"rm", "-rf", dir}, &st);
}

std::vector<Reg> parse_reglog(const std::string& text) {
  std::vector<Reg> log;
  std::istringstream in(text);
  // Reading stops at the first record that is incomplete or does not parse, and the records before
  // it are kept.
  Reg r{};
  while (in >> r.op >> r.width >> r.offset >> r.value) log.push_back(r);
  return log;
}

std::vector<Reg> writes(const std::vector<Reg>& log) {
  std::vector<Reg> w;
  for (const Reg& r : log)
    if (r.op == 'W') w.push_back(r);
  return w;
}

// ------------------------------------------------------------------ Screen
const std::string& Screen::row(size_t r) const {
  // The function returns a reference, so a row past the end needs an object that outlives the
  // call. A -1 from find_row turns into a huge index and also gives the empty row.
  static const std::string empty;
  return r < rows.size() ? rows[r] : empty;
}

bool Screen::contains(const std::string& text) const { return find_row(text) >= 0; }

// Returns the topmost match, or -1. Rows are searched one at a time, so text that wraps onto a
// second row is not found.
int Screen::find_row(const std::string& text) const {
  for (size_t i = 0; i < rows.size(); i++)
    if (rows[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

std::string Screen::dump() const {
  std::ostringstream s;
  s << "cursor row " << cursor_row << " col " << cursor_col << "\n";
  for (size_t i = 0; i < rows.size(); i++) s << (i < 10 ? " " : "") << i << "|" << rows[i] << "\n";
  return s.str();
}

// ------------------------------------------------------------------ TmuxSession
TmuxSession::TmuxSession(const ChildOptions& opt, int cols, int rows) {
  // The socket lies in the session's own directory, which gives each session a separate tmux
  // server.
  dir_ = make_temp_dir();
  sock_ = dir_ + "/tmux.sock";
  {
    std::ofstream conf(dir_ + "/tmux.conf");
    // remain-on-exit keeps the pane after the command ends, so its last screen can still be
    // captured. With the status line off, the program gets every row.
    conf << "set -g remain-on-exit on\nset -g status off\nset -g escape-time 0\nset -g history-limit 200\n";
  }
  std::string cmd = "stty -g > " + quote(dir_ + "/stty.before") + "; env TERM=" + quote(opt.term) +
                    " TERMINFO=" + quote(CALIB_TERMINFO);
  for (const std::string& a : child_argv(opt, dir_)) cmd += " " + quote(a);
  // rc is saved at once because the next stty would overwrite $?. The status file is put in place
  // last and by a rename, so once it appears it is complete and both stty files have been written.
  cmd += "; rc=$?; stty -g > " + quote(dir_ + "/stty.after") + "; echo $rc > " + quote(dir_ + "/status.tmp") +
         "; mv " + quote(dir_ + "/status.tmp") + " " + quote(dir_ + "/status");
  tmux({"-f", dir_ + "/tmux.conf", "new-session", "-d", "-s", "calib", "-x", std::to_string(cols), "-y",
        std::to_string(rows), cmd});
}

TmuxSession::~TmuxSession() {
  // The server goes first, as its socket and the files of its child are in the directory removed
  // next.
  tmux({"kill-server"});
  remove_dir(dir_);
}

std::string TmuxSession::tmux(const std::vector<std::string>& args, int* status) const {
  std::vector<std::string> argv = {"tmux", "-S", sock_};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, status);
}

Screen TmuxSession::screen() const {
  Screen s;
  std::istringstream rows(tmux({"capture-pane", "-p", "-t", "calib"}));
  std::string line;
  while (std::getline(rows, line)) s.rows.push_back(rtrim(line));
  // Rows and cursor come from two separate tmux calls, so let the screen settle with wait_text
  // before comparing the cursor.
  std::istringstream cur(tmux({"display-message", "-p", "-t", "calib", "#{cursor_y} #{cursor_x}"}));
  cur >> s.cursor_row >> s.cursor_col;
  return s;
}

Screen TmuxSession::history() const {
  Screen s;
  // A start line of "-" takes in the scrollback from its beginning; the cursor is not queried.
  std::istringstream rows(tmux({"capture-pane", "-p", "-S", "-", "-t", "calib"}));
  std::string line;
  while (std::getline(rows, line)) s.rows.push_back(rtrim(line));
  return s;
}

bool TmuxSession::wait(const std::function<bool(const Screen&)>& pred, double seconds, Screen* last) const {
  auto end = deadline_in(seconds);
  for (;;) {
    Screen s = screen();
    // The test comes before the deadline check, so the screen is looked at once even with a zero
    // timeout.
    bool ok = pred(s);
    if (last) *last = s;
    if (ok) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool TmuxSession::wait_text(const std::string& text, double seconds, Screen* last) const {
  return wait([&](const Screen& s) { return s.contains(text); }, seconds, last);
}

void TmuxSession::keys(const std::string& bytes) const {
  // With -H the bytes go as hex codes, so text that happens to be a tmux key name is still sent
  // character by character.
  std::vector<std::string> args = {"send-keys", "-t", "calib", "-H"};
  char hex[4];
  // The unsigned type matters: as a signed char, a byte like 0xE9 would be widened to ffffffe9 and
  // not fit in hex.
  for (unsigned char c : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", c);
    args.push_back(hex);
  }
  tmux(args);
}

void TmuxSession::resize(int cols, int rows) const {
  tmux({"resize-window", "-t", "calib", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

// Appends one command and waits until the child's running count in ack reaches the number sent so
// far; the third command waits for 3. The inner block closes the stream, so the line is in the
// file before the wait starts.
bool TmuxSession::control(const std::string& line, double seconds) {
  {
    std::ofstream c(dir_ + "/control", std::ios::app);
    c << line << '\n';
  }
  ++sent_;
  auto end = deadline_in(seconds);
  while (Clock::now() < end) {
    if (std::strtoul(file("ack").c_str(), nullptr, 10) >= sent_) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string TmuxSession::file(const std::string& name) const { return read_file(dir_ + "/" + name); }

// Returns -1 if the status file has not appeared in time.
int TmuxSession::wait_exit(double seconds) const {
  auto end = deadline_in(seconds);
  for (;;) {
    std::string st = file("status");
    if (!st.empty()) return std::atoi(st.c_str());
    if (Clock::now() > end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// ------------------------------------------------------------------ RawPty
RawPty::RawPty(const ChildOptions& opt, bool stdin_devnull, int cols, int rows) {
  dir_ = make_temp_dir();
  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  std::vector<std::string> argv = child_argv(opt, dir_);
  // putenv keeps the pointer it is given, so these strings are built before the fork and stay
  // alive until execv.
  std::string term = "TERM=" + opt.term, terminfo = std::string("TERMINFO=") + CALIB_TERMINFO;
  // The child gets the pseudo-terminal as its controlling terminal and as its standard streams.
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    // Only the input is replaced; output and error still go to the pseudo-terminal.
    if (stdin_devnull) {
      int fd = open("/dev/null", O_RDONLY);
      if (fd >= 0) dup2(fd, 0);
    }
    putenv(const_cast<char*>(term.c_str()));
    putenv(const_cast<char*>(terminfo.c_str()));
    std::vector<char*> args;
    for (const std::string& s : argv) args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
}

RawPty::~RawPty() {
  kill_child();
  if (master_ >= 0) close(master_);
  remove_dir(dir_);
}

// Takes in one read of up to 4096 bytes, waiting at most timeout_ms for it.
void RawPty::pump(int timeout_ms) {
  if (master_ < 0) return;
  struct pollfd p = {master_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return;
  char buf[4096];
  ssize_t n = read(master_, buf, sizeof buf);
  if (n <= 0) return;
  for (ssize_t i = 0; i < n; i++) {
    // The terminal sends a line end as CR LF, stored here as LF. Looking at the end of out_ also
    // catches a pair split over two reads: "a\r" and then "\nb" give "a\nb".
    if (buf[i] == '\n' && !out_.empty() && out_.back() == '\r') out_.back() = '\n';
    else out_ += buf[i];
  }
}

const std::string& RawPty::out() {
  pump(0);
  return out_;
}

size_t RawPty::wait_for(const std::string& text, double seconds, size_t from) {
  auto end = deadline_in(seconds);
  for (;;) {
    // out_ keeps everything received so far, so a caller passes from to skip text it has already
    // matched.
    size_t pos = out_.size() > from ? out_.find(text, from) : std::string::npos;
    if (pos != std::string::npos) return pos;
    if (Clock::now() > end) return std::string::npos;
    pump(50);
  }
}

// Keeps reading for the full time, even when nothing arrives.
void RawPty::drain(double seconds) {
  auto end = deadline_in(seconds);
  while (Clock::now() < end) pump(50);
}

void RawPty::keys(const std::string& bytes) {
  ssize_t n = write(master_, bytes.data(), bytes.size());
  (void)n;
}

void RawPty::resize(int cols, int rows) {
  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &ws);
}

bool RawPty::termios(struct termios* t) const { return tcgetattr(master_, t) == 0; }

int RawPty::wait_exit(double seconds) {
  // A child can be reaped only once, so later calls return the stored result.
  if (status_ >= 0) return status_;
  auto end = deadline_in(seconds);
  for (;;) {
    int st = 0;
    // The wait does not block, because output must still be pumped: a child stuck writing to a
    // full terminal would never exit.
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      pump(0);
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      // Clearing the pid stops kill_child from signalling an unrelated process that was given the
      // same number.
      pid_ = -1;
      return status_;
    }
    if (Clock::now() > end) return -1;
    pump(50);
  }
}

void RawPty::kill_child() {
  // This check is vital: kill with -1 would signal every process the user may signal, and with 0
  // the test's own group.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int st = 0;
  waitpid(pid_, &st, 0);
  pid_ = -1;
}

// Reports through the return value and the optional why text, so it needs no googletest types. The
// expected text must not be on the screen before the keys are sent.
bool key_then_text(const TmuxSession& t, const std::string& keys, const std::string& expect, std::string* why,
                   double seconds) {
  t.keys(keys);
  Screen s;
  if (t.wait_text(expect, seconds, &s)) return true;
  if (why) *why = "after keys \"" + keys + "\" the screen never showed \"" + expect + "\"\n" + s.dump();
  return false;
}

bool key_exits_clean(const TmuxSession& t, const std::string& keys, std::string* why) {
  t.keys(keys);
  const int st = t.wait_exit();
  if (st != 0) {
    if (why) *why = "exit status " + std::to_string(st) + "\n" + t.screen().dump();
    return false;
  }
  // As an empty state could match another empty one, a missing first stty record counts as a
  // failure.
  if (t.stty_before().empty() || t.stty_after() != t.stty_before()) {
    if (why) *why = "terminal before: " + t.stty_before() + " after: " + t.stty_after();
    return false;
  }
  return true;
}

}  // namespace calibtest
