// calib_child: a stand-in host for the console tests. It configures one simulated board, loads a
// plug-in as the host library would, opens /dev/lumdaq0 through FID 0 and runs the calibration
// utility (FID 146) on its own terminal. If the utility returns, it prints "RET=<n>", raises SIGWINCH
// before and after unloading the plug-in (neither may reach its handler), prints "ALIVE" and exits 64.
//
//   calib_child <plugin.so> <board config> <report dir> [option]...
//
// Options: volt=<channel>:<volts> (an input voltage), vclock (the simulator's virtual clock:
// sleeps return at once), and for the Jexil board fe:<name>=<value> (an error or slope of its
// calibration front end, jexil_model.h) and trimbusy=<reads> (busy reads after each trim
// command; "stuck" for ever), for the Kalvor board kal:centre<n>=<trim> (where trim n takes
// out its error, kalvor_model.h), kal:warp=<counts> and trimbusy=<reads>;
// nolog (no request or register log: runs of millions of accesses);
// logwrites (only register writes are logged);
// for the Dravel boards dtrim=<n>:<centre>[:<slope>] (where trim n corrects its error,
// dravel_trims.h) and stuck (no conversion ever completes);
// for the Gorvath board cal=unstable|never_ready|ready_cycles=<n>|drift=<ch>:<range>|busy=<polls>
// (its calibration circuit, gorvath_cal_circuit.h); for the Lorvek boards lv:<pair>.<field>=<value>
// (pga, bipolar, unipolar or gain; coarse_step, coarse_zero, fine_step or fine_zero: a trim of its
// front end, lorvek_front_end.h) and lv:dead (conversions never arrive); for the Eskran boards
// loopback (the output drives input 0).
//
// The board config is a LUMDAQ_SIM entry body ("taviro", "taviro,type=0x1C301", ...).
// Report dir: `reglog` holds the register log of the run, written at exit; on a Gorvath board
// `trims` lists the trim results written ("channel range kind trim"), the status polls and the
// calibration lines as left; on a Dravel board `dravel` lists "trim <n> <value>" for the twelve
// trims, then "ao_control", "ao_code <c>" and "ao_volts <c>" as left; on a Lorvek board `board` holds "control <value>" and
// the eight trims ("trim <n> <value>").
// Control: lines appended to <report dir>/control are carried out at the utility's next key
// wait (on the utility's own thread, between two of its board accesses):
//   volt <channel> <volts>   the simulated input voltage of a channel
//   trim <n> <value>         Eskran boards: the error term of trimmer VR<n>
//   loopback <0|1>           Eskran boards: the output drives input 0
//   log <name>               write the register log so far to <report dir>/<name>
//   clear                    clear the logs
// After each line, <report dir>/ack holds the number of lines carried out.
#include <dlfcn.h>
#include <signal.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "lumdevice.h"
#include "lumsim.h"
#if __has_include("gorvath_model.h")
#include "gorvath_model.h"
#define CALIB_HAVE_GORVATH_MODEL 1
#endif
#if __has_include("taviro_model.h")
#include "jexil_model.h"
#include "kalvor_model.h"
#include "taviro_model.h"
#define CALIB_HAVE_TAVIRO_MODEL 1
#endif
#if __has_include("lorvek_model.h")
#include "lorvek_model.h"
#define CALIB_HAVE_LORVEK_MODEL 1
#endif
#include <climits>
#include <cstring>

#include "dravel_model.h"
#include "eskran_model.h"

namespace {

const char kNode[] = "/dev/lumdaq0";
std::string g_dir;
std::string g_board;   // the board config
size_t g_done = 0;     // control lines carried out
PTR_T g_handle = 0;    // the open device (reachable until exit)

lumsim::EskranModel* eskran() { return dynamic_cast<lumsim::EskranModel*>(lumsim::board(kNode)); }
lumsim::DravelModel* dravel() { return dynamic_cast<lumsim::DravelModel*>(lumsim::board(kNode)); }

bool set_voltage(unsigned channel, double volts) {
  if (lumsim::EskranModel* e = eskran()) {
    e->set_voltage(channel, volts);
    return true;
  }
  if (lumsim::DravelModel* d = dravel()) {
    d->adc().set_voltage(channel, volts);
    return true;
  }
#ifdef CALIB_HAVE_TAVIRO_MODEL
  if (g_board.rfind("kalvor", 0) == 0) {
    static_cast<lumsim::KalvorModel*>(lumsim::board(kNode))->adc().set_voltage(channel, volts);
    return true;
  }
  // every board of these tests is a Taviro family model but the plain register file
  lumsim::BoardModel* b = lumsim::board(kNode);
  if (b && g_board.rfind("plain", 0) != 0 && g_board.rfind("lorvek", 0) != 0) {
    static_cast<lumsim::TaviroModel*>(b)->set_voltage(channel, volts);
    return true;
  }
#endif
  (void)channel;
  (void)volts;
  return false;
}

#ifdef CALIB_HAVE_TAVIRO_MODEL
lumsim::JexilModel* jexil() {
  if (g_board.rfind("jexil", 0) != 0) return nullptr;
  return static_cast<lumsim::JexilModel*>(lumsim::board(kNode));
}

// fe:<name>=<value>: one parameter of the Jexil's calibration front end
bool set_front_end(const std::string& name, double v) {
  lumsim::JexilModel* j = jexil();
  if (!j) return false;
  lumsim::JexilFrontEnd& fe = j->front_end();
  const std::pair<const char*, double*> params[] = {
      {"vref", &fe.vref},   {"e_pga", &fe.e_pga}, {"k_pga", &fe.k_pga}, {"e_ob", &fe.e_ob},   {"k_ob", &fe.k_ob},
      {"e_ou", &fe.e_ou},   {"k_ou", &fe.k_ou},   {"e_g", &fe.e_g},     {"k_g", &fe.k_g},     {"e_a10", &fe.e_a10},
      {"k_a10", &fe.k_a10}, {"e_a5", &fe.e_a5},   {"k_a5", &fe.k_a5},   {"e_aob", &fe.e_aob}, {"k_aob", &fe.k_aob},
      {"e_aou", &fe.e_aou}, {"k_aou", &fe.k_aou},
  };
  for (const auto& p : params)
    if (name == p.first) {
      *p.second = v;
      return true;
    }
  return false;
}
#endif

// Gorvath boards: the calibration circuit's set-up (cal=...) and, at exit, the trims written.
#ifdef CALIB_HAVE_GORVATH_MODEL
lumsim::GorvathModel* gorvath() { return dynamic_cast<lumsim::GorvathModel*>(lumsim::board(kNode)); }

bool set_up_circuit(const std::string& knob) {
  lumsim::GorvathModel* g = gorvath();
  if (!g) return false;
  unsigned ch = 0, r = 0, n = 0;
  if (knob == "unstable") {
    g->cal().point(1, 2).ref_offset += 2;  // one reference two counts off the others
  } else if (knob == "never_ready") {
    g->cal().never_ready = true;
  } else if (std::sscanf(knob.c_str(), "drift=%u:%u", &ch, &r) == 2) {
    g->cal().point(ch, r).drift = 1;  // repetitions of this channel and range never agree
  } else if (std::sscanf(knob.c_str(), "ready_cycles=%u", &n) == 1) {
    g->cal().ready_cycles = n;  // then the circuit stops answering
  } else if (std::sscanf(knob.c_str(), "busy=%u", &n) == 1) {
    g->cal().busy_polls = n;
  } else {
    return false;
  }
  return true;
}

void write_trims() {
  lumsim::GorvathModel* g = gorvath();
  if (!g) return;
  std::ofstream out(g_dir + "/trims.tmp");
  for (const auto& t : g->cal().trim_log()) out << t.channel << ' ' << t.range << ' ' << t.kind << ' ' << t.trim << '\n';
  out << "polls " << g->cal().status_polls() << '\n';
  out << "lines " << g->cal().lines() << '\n';
  out.close();
  std::rename((g_dir + "/trims.tmp").c_str(), (g_dir + "/trims").c_str());
}
#else
bool set_up_circuit(const std::string&) { return false; }
void write_trims() {}
#endif

// Lorvek boards: a trim of the front end or a dead converter (lv:...), and the board at exit.
#ifdef CALIB_HAVE_LORVEK_MODEL
lumsim::DravelModel* lorvek() {
  if (g_board.rfind("lorvek", 0) != 0) return nullptr;
  return static_cast<lumsim::DravelModel*>(lumsim::board(kNode));
}

bool set_up_lorvek(const std::string& knob) {
  lumsim::DravelModel* m = lorvek();
  if (!m) return false;
  if (knob == "dead") {
    m->adc().set_latency(UINT_MAX);
    return true;
  }
  lumsim::LorvekFrontEnd& fe = m->front_end();
  const std::pair<const char*, lumsim::TrimPair*> pairs[] = {
      {"pga", &fe.pga}, {"bipolar", &fe.bipolar}, {"unipolar", &fe.unipolar}, {"gain", &fe.gain}};
  const size_t dot = knob.find('.'), eq = knob.find('=');
  if (dot == std::string::npos || eq == std::string::npos || eq < dot) return false;
  const std::string pair = knob.substr(0, dot), field = knob.substr(dot + 1, eq - dot - 1);
  const double v = std::atof(knob.c_str() + eq + 1);
  for (const auto& p : pairs) {
    if (pair != p.first) continue;
    if (field == "coarse_step") p.second->coarse_step = v;
    else if (field == "coarse_zero") p.second->coarse_zero = v;
    else if (field == "fine_step") p.second->fine_step = v;
    else if (field == "fine_zero") p.second->fine_zero = v;
    else return false;
    return true;
  }
  return false;
}

void write_lorvek_board() {
  lumsim::DravelModel* m = lorvek();
  if (!m) return;
  std::ofstream out(g_dir + "/board.tmp");
  out << "control " << m->control() << '\n';
  for (unsigned n = 0; n < 8; ++n) out << "trim " << n << ' ' << unsigned(m->trim(n)) << '\n';
  out.close();
  std::rename((g_dir + "/board.tmp").c_str(), (g_dir + "/board").c_str());
}
#else
bool set_up_lorvek(const std::string&) { return false; }
void write_lorvek_board() {}
#endif
// Dravel boards: the errors the trims correct, and at exit the trims and outputs as left.

bool set_up_dravel(const char* arg) {
  lumsim::DravelModel* d = dravel();
  if (!d) return false;
  if (std::strcmp(arg, "stuck") == 0) {
    d->adc().set_latency(UINT_MAX);
    return true;
  }
  unsigned n = 0;
  double centre = 0, slope = 0;
  const int got = std::sscanf(arg, "dtrim=%u:%lf:%lf", &n, &centre, &slope);
  if (got < 2 || n >= lumsim::DravelTrims::kCount) return false;
  d->trim_path().term(n).centre = centre;
  if (got == 3) d->trim_path().term(n).slope = slope;
  return true;
}

void write_dravel() {
  lumsim::DravelModel* d = dravel();
  if (!d) return;
  std::ofstream out(g_dir + "/dravel.tmp");
  for (unsigned n = 0; n < lumsim::DravelTrims::kCount; ++n) out << "trim " << n << ' ' << unsigned(d->trim(n)) << '\n';
  out << "ao_control " << d->ao_control() << '\n';
  for (unsigned c = 0; c < 2; ++c) out << "ao_code " << c << ' ' << d->ao_code(c) << '\n';
  for (unsigned c = 0; c < 2; ++c) out << "ao_volts " << c << ' ' << d->ao_volts(c) << '\n';
  out.close();
  std::rename((g_dir + "/dravel.tmp").c_str(), (g_dir + "/dravel").c_str());
}

// One start-up option; false when it does not apply to this board.
bool apply_option(const char* arg) {
  unsigned ch = 0;
  double v = 0;
  if (std::sscanf(arg, "volt=%u:%lf", &ch, &v) == 2) return set_voltage(ch, v);
  if (std::strcmp(arg, "loopback") == 0) {
    if (!eskran()) return false;
    eskran()->set_loopback(true);
    return true;
  }
  if (std::strcmp(arg, "vclock") == 0) {
    lumsim::use_virtual_clock(true);
    return true;
  }
  if (std::strcmp(arg, "nolog") == 0) {
    lumsim::set_logging(false);
    return true;
  }
  if (std::strcmp(arg, "logwrites") == 0) {
    lumsim::set_log_writes_only(true);
    return true;
  }
  if (std::strncmp(arg, "cal=", 4) == 0) return set_up_circuit(arg + 4);
  if (std::strncmp(arg, "lv:", 3) == 0) return set_up_lorvek(arg + 3);
  if (std::strncmp(arg, "dtrim=", 6) == 0 || std::strcmp(arg, "stuck") == 0) return set_up_dravel(arg);
#ifdef CALIB_HAVE_TAVIRO_MODEL
  if (std::strncmp(arg, "fe:", 3) == 0) {
    const char* eq = std::strchr(arg, '=');
    return eq && set_front_end(std::string(arg + 3, eq), std::atof(eq + 1));
  }
  // kal:centre<n>=<value> or kal:warp=<counts>: the Kalvor's calibration front end
  if (std::strncmp(arg, "kal:", 4) == 0 && g_board.rfind("kalvor", 0) == 0) {
    lumsim::KalvorFrontEnd& fe = static_cast<lumsim::KalvorModel*>(lumsim::board(kNode))->front_end();
    unsigned n = 0;
    double v = 0;
    if (std::sscanf(arg + 4, "centre%u=%lf", &n, &v) == 2 && n < fe.centre.size()) {
      fe.centre[n] = int(v);
      return true;
    }
    if (std::sscanf(arg + 4, "warp=%lf", &v) == 1) {
      fe.warp_offset = v;
      return true;
    }
    return false;
  }
  if (std::strncmp(arg, "trimbusy=", 9) == 0 && g_board.rfind("kalvor", 0) == 0) {
    static_cast<lumsim::KalvorModel*>(lumsim::board(kNode))
        ->set_trim_busy_reads(std::strcmp(arg + 9, "stuck") == 0 ? UINT_MAX : unsigned(std::atoi(arg + 9)));
    return true;
  }
  if (std::strncmp(arg, "trimbusy=", 9) == 0) {
    lumsim::JexilModel* j = jexil();
    if (!j) return false;
    j->set_trim_busy_reads(std::strcmp(arg + 9, "stuck") == 0 ? UINT_MAX : unsigned(std::atoi(arg + 9)));
    return true;
  }
#endif
  return false;
}

void write_reglog(const std::string& name) {
  std::ofstream out(g_dir + "/" + name + ".tmp");
  for (const lumsim::RegAccess& a : lumsim::reg_log(kNode))
    out << (a.write ? 'W' : 'R') << ' ' << unsigned(a.width) << ' ' << a.offset << ' ' << a.value << '\n';
  out.close();
  std::rename((g_dir + "/" + name + ".tmp").c_str(), (g_dir + "/" + name).c_str());
}

void dump_at_exit() {
  write_trims();
  write_lorvek_board();
  write_dravel();
  write_reglog("reglog");
}

void carry_out(const std::string& line) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  if (cmd == "volt") {
    unsigned ch = 0;
    double v = 0;
    in >> ch >> v;
    if (!set_voltage(ch, v)) std::fprintf(stderr, "calib_child: cannot set a voltage on this board\n");
  } else if (cmd == "trim" || cmd == "loopback") {
    unsigned n = 0;
    double v = 0;
    in >> n >> v;
    lumsim::EskranModel* e = eskran();
    if (!e)
      std::fprintf(stderr, "calib_child: %s needs an Eskran board\n", cmd.c_str());
    else if (cmd == "trim")
      e->set_trimmer(static_cast<lumsim::EskranTrimmer>(n), v);
    else
      e->set_loopback(n != 0);
  } else if (cmd == "log") {
    std::string name;
    in >> name;
    write_reglog(name);
  } else if (cmd == "clear") {
    lumsim::clear_logs();
  }
}

// New lines of the control file, carried out in order.
void poll_control() {
  if (g_dir.empty()) return;
  std::ifstream in(g_dir + "/control");
  if (!in) return;
  std::string line;
  size_t n = 0;
  bool any = false;
  while (std::getline(in, line)) {
    if (n++ < g_done) continue;
    carry_out(line);
    g_done = n;
    any = true;
  }
  if (any) {
    std::ofstream ack(g_dir + "/ack.tmp");
    ack << g_done << '\n';
    ack.close();
    std::rename((g_dir + "/ack.tmp").c_str(), (g_dir + "/ack").c_str());
  }
}

}  // namespace

// The utility's key wait: the control lines are carried out first, then the wait goes on to the
// next definition (the simulator's, then the C library's).
extern "C" int select(int nfds, fd_set* r, fd_set* w, fd_set* e, struct timeval* t) {
  using SelectFn = int (*)(int, fd_set*, fd_set*, fd_set*, struct timeval*);
  static SelectFn next = reinterpret_cast<SelectFn>(dlsym(RTLD_NEXT, "select"));
  poll_control();
  return next(nfds, r, w, e, t);
}

#if LUM_CHILD_HOST_TEXT
// The host library's text for a result code.
extern "C" INT32S DRV_GetErrorMessage(INT32S code, char* buffer) {
  std::snprintf(buffer, 100, "HOST-TEXT %d", static_cast<int>(code));
  return 0;
}
#endif

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <plugin.so> <board config> <report dir> [volt=<ch>:<v>]...\n", argv[0]);
    return 2;
  }
  g_dir = argv[3];
  g_board = argv[2];
  std::string error;
  if (!lumsim::configure(std::string(kNode) + "=" + argv[2], &error)) {
    std::fprintf(stderr, "calib_child: %s\n", error.c_str());
    return 2;
  }
  for (int i = 4; i < argc; i++) {
    if (!apply_option(argv[i])) {
      std::fprintf(stderr, "calib_child: option %s does not apply to this board\n", argv[i]);
      return 2;
    }
  }
  // The terminal library stays loaded after the plug-in is unloaded, as in a host that uses it
  // itself; its state then stays reachable for the leak checker.
  dlopen("libtinfo.so.6", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  void* so = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!so) {
    std::fprintf(stderr, "calib_child: %s\n", dlerror());
    return 2;
  }
  using Entry = INT32S (*)(INT32U, PTR_T, PTR_T);
  auto entry = reinterpret_cast<Entry>(dlsym(so, "dll_proc_entry"));
  if (!entry) return 2;
  INT32S rc = entry(0, reinterpret_cast<PTR_T>(&g_handle), reinterpret_cast<PTR_T>(kNode));
  if (rc != 0) {
    std::printf("OPEN=%d\n", static_cast<int>(rc));
    return 2;
  }
  lumsim::clear_logs();
  std::atexit(dump_at_exit);

  rc = entry(146, g_handle, 0);
  std::printf("RET=%d\n", static_cast<int>(rc));
  std::fflush(stdout);

  raise(SIGWINCH);  // the utility has returned: its resize handler must be gone
  entry(1, reinterpret_cast<PTR_T>(&g_handle), 0);
  dlclose(so);
  raise(SIGWINCH);  // ... and certainly once its code is unmapped
  std::printf("ALIVE\n");
  std::fflush(stdout);
  return 64;
}
