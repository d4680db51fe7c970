// libFuzzer driver over one plug-in's entry (the plug-in is named by LUM_FUZZ_PLUGIN).
//
// An input is a board choice and a short sequence of steps against that simulated board: calls
// of dll_proc_entry with any function identifier (over the whole range and beyond) and a record
// of the operation's documented size whose embedded pointers point at fuzzer-owned buffers,
// samples produced, events raised, clock advanced, kernel faults injected, close and reopen.
// Besides the sanitizers it checks: unserved identifiers answer 27, a failed open leaves the
// handle location untouched (or null), a close gives every descriptor back, no call takes a second.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board_model.h"
#include "lumdevice.h"
#include "lumhost.h"
#include "lumsim.h"
#include "plugin_tables.h"
#include "record_layouts.h"

namespace {

using Entry = INT32S (*)(INT32U, PTR_T, PTR_T);
constexpr const char* kNode = "/dev/lumdaq0";
constexpr size_t kBufferBytes = 256 * 1024;
constexpr uint32_t kMaxCount = 32768;  // samples (or bytes) any count may ask for: fits each buffer
constexpr PTR_T kUntouched = 0x5A5A5A5Au;
// Identifiers left out: the calibration talks to the terminal and runs for minutes.
constexpr uint32_t kLeftOut[] = {146};

alignas(16) unsigned char g_buffers[6][kBufferBytes];

struct Plugin {
  Entry entry = nullptr;
  std::vector<std::string> models;  // every simulated board the host's table gives the plug-in
  const frametest::PluginRow* row = nullptr;
};

[[noreturn]] void finding(const char* what, unsigned fid) {
  std::fprintf(stderr, "finding: %s (FID %u)\n", what, fid);
  std::abort();
}

const Plugin& plugin() {
  static Plugin p = [] {
    Plugin out;
    const std::string name = LUM_FUZZ_PLUGIN;
    void* so = dlopen((std::string(LUM_PLUGIN_DIR) + "/" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (so == nullptr) {
      std::fprintf(stderr, "%s\n", dlerror());
      std::exit(1);
    }
    out.entry = reinterpret_cast<Entry>(dlsym(so, "dll_proc_entry"));
    for (const lumsim::ModelInfo& m : lumsim::models()) {
      const lum_board_type* b = lum_board_lookup(m.device_type);
      if (b != nullptr && name == b->plugin) out.models.push_back(m.name);
    }
    for (const frametest::PluginRow& r : frametest::plugin_rows())
      if (r.name == name) out.row = &r;
    if (out.entry == nullptr || out.models.empty()) {
      std::fprintf(stderr, "%s: no entry or no simulated board\n", name.c_str());
      std::exit(1);
    }
    return out;
  }();
  return p;
}

// Reads the input front to back; past its end every read gives zeros.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  bool more() const { return pos < size; }
  uint8_t byte() { return pos < size ? data[pos++] : 0; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
    return v;
  }
  void bytes(unsigned char* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = byte();
  }
};

bool left_out(uint32_t fid) {
  for (uint32_t f : kLeftOut)
    if (f == fid) return true;
  return false;
}
bool served(uint32_t fid) {
  const Plugin& p = plugin();
  return p.row == nullptr ? true : p.row->served.count(fid) != 0;
}

// Real time in microseconds: the system call itself, past the simulator's virtual clock.
uint64_t real_usec() {
  timespec ts{};
  syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

// An open may read a board's calibration memory bit by bit (the Ivaro's serial EEPROM is
// thousands of register accesses, slow under the sanitizers): it gets ten seconds, every other
// call one.
template <class F>
INT32S timed(uint32_t fid, F call) {
  const uint64_t t0 = real_usec();
  const INT32S rc = call();
  const uint64_t limit = fid == 0 ? 10000000u : 1000000u;
  if (real_usec() - t0 > limit) finding(fid == 0 ? "an open took over ten seconds" : "a call took over a second", fid);
  return rc;
}

bool takes_value(uint32_t fid) {
  for (uint32_t f : {35u, 65u, 90u, 118u, 129u})
    if (f == fid) return true;
  return !served(fid);
}

// A record for `fid` from the input: documented size, pointers at the fuzzer's buffers (or null),
// counts no larger than those buffers hold.
PTR_T record_for(uint32_t fid, Input& in, unsigned char* record) {
  const lumfuzz::Layout* l = lumfuzz::layout_of(fid);
  if (l == nullptr) {
    // FIDs that take a value (a counter, an event type, an on/off) get one; any other gets a
    // zeroed record, so that a plug-in operation not in the layouts sees only null pointers
    if (takes_value(fid)) return static_cast<PTR_T>(in.u32() % 65536);
    return reinterpret_cast<PTR_T>(record);
  }
  in.bytes(record, l->size);
  const uint8_t nulls = in.byte();
  for (size_t i = 0; i < l->pointers.size(); ++i) {
    if (l->pointers[i] == lumfuzz::kNone) continue;
    void* target = (nulls >> i) & 1u ? nullptr : g_buffers[i];
    std::memcpy(record + l->pointers[i], &target, sizeof target);
  }
  for (size_t off : l->counts) {
    if (off == lumfuzz::kNone) continue;
    uint32_t v;
    std::memcpy(&v, record + off, sizeof v);
    v %= kMaxCount + 1;
    std::memcpy(record + off, &v, sizeof v);
  }
  if (fid == 78) {  // waits are bounded to a few milliseconds
    PT_CheckEvent e;
    std::memcpy(&e, record, sizeof e);
    e.Milliseconds %= 5;
    std::memcpy(record, &e, sizeof e);
  }
  if (fid == 109) {  // the length the get may write: no more than its buffer
    const uint32_t len = in.u32() % 257;
    std::memcpy(g_buffers[0], &len, sizeof len);
  }
  return reinterpret_cast<PTR_T>(record);
}

constexpr unsigned long kFaultCodes[] = {LUM_IOC_PORT_READ, LUM_IOC_PORT_WRITE, LUM_IOC_DEVINFO, LUM_IOC_DMA_START,
                                         LUM_IOC_INT_START, LUM_IOC_INT_SCAN_START, LUM_IOC_GET_PARAM,
                                         LUM_IOC_SET_PARAM, 0x6108u, 0x6902u};
constexpr uint32_t kEvents[] = {EVT_AI_GENERAL, EVT_AI_TERMINATED, EVT_AI_OVERRUN, EVT_AI_LOW_HALF_READY,
                                EVT_AI_HIGH_HALF_READY};

void close_board(const Plugin& p, PTR_T* handle) {
  if (*handle == 0) return;
  timed(1, [&] { return p.entry(1, reinterpret_cast<PTR_T>(handle), 0); });
  *handle = 0;
  if (lumsim::open_descriptors() != 0) finding("a descriptor outlived the close", 1);
}

bool open_board(const Plugin& p, PTR_T* handle) {
  PTR_T h = kUntouched;
  const INT32S rc =
      timed(0, [&] { return p.entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>(kNode)); });
  if (rc != 0) {
    // the USB plug-ins clear the location first ("the caller is left without a handle")
    if (h != kUntouched && h != 0) finding("a failed open left a handle", 0);
    if (lumsim::open_descriptors() != 0) finding("a failed open left a descriptor", 0);
    return false;
  }
  *handle = h;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Plugin& p = plugin();
  Input in{data, size};
  lumsim::reset();
  lumsim::set_logging(false);
  lumsim::use_virtual_clock(true);
  const std::string& model = p.models[in.byte() % p.models.size()];
  if (!lumsim::configure(std::string(kNode) + "=" + model, nullptr)) return 0;
  PTR_T handle = 0;
  open_board(p, &handle);
  alignas(16) unsigned char record[256];
  for (int steps = 0; in.more() && steps < 64; ++steps) {
    switch (in.byte() % 8) {
      case 0: case 1: case 2: {
        const uint32_t fid = in.byte() | (uint32_t(in.byte() & 1u) << 8);  // 0..511
        if (fid == 0 || fid == 1 || left_out(fid) || handle == 0) break;
        std::memset(record, 0, sizeof record);
        const PTR_T param2 = record_for(fid, in, record);
        const INT32S rc = timed(fid, [&] { return p.entry(fid, handle, param2); });
        if (!served(fid) && rc != ERR_FUNCTION_NOT_SUPPORTED) finding("an unserved identifier did not answer 27", fid);
        break;
      }
      case 3: lumsim::advance(kNode, in.u32() % 4096); break;
      case 4: lumsim::raise_event(kNode, kEvents[in.byte() % (sizeof kEvents / sizeof kEvents[0])]); break;
      case 5: lumsim::advance_clock(in.u32() % 2000000); break;
      case 6: {
        const unsigned long code = kFaultCodes[in.byte() % (sizeof kFaultCodes / sizeof kFaultCodes[0])];
        lumsim::inject({code, in.byte() % 4, -1, EIO, -1, ""});
        break;
      }
      default:
        close_board(p, &handle);
        if (in.byte() & 1u) lumsim::clear_faults();
        open_board(p, &handle);
        break;
    }
  }
  close_board(p, &handle);
  lumsim::reset();
  return 0;
}
