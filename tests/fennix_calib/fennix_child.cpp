// fennix_child: the stand-in host of the drv_fennix console tests. It configures one simulated
// board, loads the plug-in, opens /dev/lumdaq0 and runs the calibration utility (FID 146) on
// its own terminal, on the simulator's virtual clock (the key wait itself stays real).
//
//   fennix_child <plugin.so> <board config> <report dir> [option]...
//
// Options:
//   nolog                   keep no register log (long automatic runs)
//   err=<ch>:<eo>:<eg>      Hestrel channel offset (V) and gain (relative) error
//   drift=<rounds>          Hestrel reference readings disagree for that many rounds
//   stop=<conversions>      set DASTOPFlag once the Hestrel ADC has made that many conversions
//   word=<addr>:<value>     Ivaro calibration EEPROM word (chip 1) before open
//   protect                 the Ivaro calibration EEPROM is write-protected
// At exit the report dir holds: reglog (register log), eeprom (chip 1 words, one per line),
// nv (Hestrel stored coefficients "<ch> <range> <offset> <gain>"), conversions (of the Hestrel
// measuring ADC), outputs (live codes).
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fennix_model.h"
#include "hestrel_model.h"
#include "ivaro_model.h"
#include "lumdevice.h"
#include "lumsim.h"

namespace {

const char kNode[] = "/dev/lumdaq0";
std::string g_dir;
PTR_T g_handle = 0;
unsigned char* g_stop_flag = nullptr;
unsigned g_stop_after = 0;

void write_file(const std::string& name, const std::string& text) {
  std::ofstream out(g_dir + "/" + name + ".tmp");
  out << text;
  out.close();
  std::rename((g_dir + "/" + name + ".tmp").c_str(), (g_dir + "/" + name).c_str());
}

void dump_at_exit() {
  std::string log;
  for (const lumsim::RegAccess& a : lumsim::reg_log(kNode))
    log += std::string(a.write ? "W " : "R ") + std::to_string(a.width) + ' ' + std::to_string(a.offset) + ' ' +
           std::to_string(a.value) + '\n';
  write_file("reglog", log);
  lumsim::BoardModel* b = lumsim::board(kNode);
  std::string outputs;
  if (auto* iv = dynamic_cast<lumsim::IvaroModel*>(b)) {
    std::string words;
    for (unsigned a = 0; a < 256; ++a) words += std::to_string(iv->eeprom().chip(1).word(a)) + '\n';
    write_file("eeprom", words);
    for (unsigned c = 0; c < 32; ++c)
      outputs += std::to_string(iv->data(c)) + ' ' + std::to_string(iv->zero(c)) + ' ' + std::to_string(iv->span(c)) + '\n';
  }
  if (auto* h = dynamic_cast<lumsim::HestrelModel*>(b)) {
    std::string nv;
    for (unsigned c = 0; c < 8; ++c)
      for (unsigned r = 0; r < 4; ++r)
        nv += std::to_string(c) + ' ' + std::to_string(r) + ' ' + std::to_string(h->stored(c, r, 1)) + ' ' +
              std::to_string(h->stored(c, r, 0)) + '\n';
    write_file("nv", nv);
    write_file("conversions", std::to_string(h->conversions()) + '\n');
    for (unsigned c = 0; c < 8; ++c) {
      char v[64];
      std::snprintf(v, sizeof v, "%u %.6f\n", h->code(c), h->volts(c));
      outputs += v;
    }
  }
  if (auto* f = dynamic_cast<lumsim::FennixModel*>(b))
    for (unsigned c = 0; c < 4; ++c) outputs += std::to_string(f->code(c)) + '\n';
  write_file("outputs", outputs);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <plugin.so> <board config> <report dir> [option]...\n", argv[0]);
    return 2;
  }
  g_dir = argv[3];
  std::string error;
  if (!lumsim::configure(std::string(kNode) + "=" + argv[2], &error)) {
    std::fprintf(stderr, "fennix_child: %s\n", error.c_str());
    return 2;
  }
  lumsim::BoardModel* b = lumsim::board(kNode);
  auto* hestrel = dynamic_cast<lumsim::HestrelModel*>(b);
  auto* ivaro = dynamic_cast<lumsim::IvaroModel*>(b);
  bool nolog = false;
  for (int i = 4; i < argc; i++) {
    const std::string a = argv[i];
    unsigned ch = 0, n = 0, addr = 0, value = 0;
    double eo = 0, eg = 0;
    if (a == "nolog") {
      nolog = true;
    } else if (hestrel && std::sscanf(a.c_str(), "err=%u:%lf:%lf", &ch, &eo, &eg) == 3 && ch < 8) {
      hestrel->e_o[ch] = eo;
      hestrel->e_g[ch] = eg;
    } else if (hestrel && std::sscanf(a.c_str(), "drift=%u", &n) == 1) {
      hestrel->drift_rounds = n;
    } else if (hestrel && std::sscanf(a.c_str(), "stop=%u", &n) == 1) {
      g_stop_after = n;
    } else if (ivaro && std::sscanf(a.c_str(), "word=%u:%u", &addr, &value) == 2) {
      ivaro->eeprom().chip(1).set_word(addr, uint16_t(value));
    } else if (ivaro && a == "protect") {
      ivaro->eeprom().chip(1).write_protect = true;
    } else {
      std::fprintf(stderr, "fennix_child: bad option %s\n", a.c_str());
      return 2;
    }
  }
  lumsim::use_virtual_clock(true);
  dlopen("libtinfo.so.6", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  void* so = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!so) {
    std::fprintf(stderr, "fennix_child: %s\n", dlerror());
    return 2;
  }
  using Entry = INT32S (*)(INT32U, PTR_T, PTR_T);
  auto entry = reinterpret_cast<Entry>(dlsym(so, "dll_proc_entry"));
  g_stop_flag = static_cast<unsigned char*>(dlsym(so, "DASTOPFlag"));
  if (!entry) return 2;
  INT32S rc = entry(0, reinterpret_cast<PTR_T>(&g_handle), reinterpret_cast<PTR_T>(kNode));
  if (rc != 0) {
    std::printf("OPEN=%d\n", static_cast<int>(rc));
    return 2;
  }
  lumsim::clear_logs();
  if (nolog) lumsim::set_logging(false);
  std::atexit(dump_at_exit);
  if (g_stop_after && hestrel && g_stop_flag) {
    // on the run's own thread, as the conversion is made: the plug-in reads the flag atomically
    hestrel->on_conversion = [](unsigned n) {
      if (n == g_stop_after) __atomic_store_n(g_stop_flag, 1, __ATOMIC_SEQ_CST);
    };
  }
  rc = entry(146, g_handle, 0);
  std::printf("RET=%d\n", static_cast<int>(rc));
  std::fflush(stdout);
  entry(1, reinterpret_cast<PTR_T>(&g_handle), 0);
  return 64;
}
