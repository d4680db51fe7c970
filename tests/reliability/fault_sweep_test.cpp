// The fault sweep: every served operation of every built plug-in is called once cleanly on its
// first simulated board, and its kernel requests are counted; then the call is repeated with the
// 1st, 2nd, ... of those requests failing (and with each of its allocations failing). Each
// failing call must answer an error, give back every descriptor and locked page it took, and
// leave the board usable: the same call without the fault succeeds, and the close is clean.
// A failed register access (0x6701/0x6702) is the frame's exception: it prints its message and
// the operation goes on, so after one the sweep asks only that nothing leaks or breaks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <ostream>

#include "board_model.h"
#include "call_setups.h"
#include "lum_test.h"
#include "lumhost.h"
#include "plugin_tables.h"

namespace {

using lumtest::Plugin;
using sweep::CallData;

constexpr const char* kNode = "/dev/lumdaq0";
constexpr PTR_T kUntouched = 0x5A5A5A5Au;  // what a failed open must leave in the handle location
// A call with more requests than this is swept at evenly spaced requests (the first and last included).
constexpr size_t kMaxFaultsPerCall = 160;
// Allocations a single call may make before the sweep stops failing them.
constexpr int kMaxAllocations = 8;

struct Target {
  std::string plugin;
  std::string model;
  frametest::PluginRow row;
};
void PrintTo(const Target& t, std::ostream* os) { *os << t.plugin << " on " << t.model; }

// Register accesses report a failure on the console and go on.
bool register_access(unsigned long code) { return code == 0x6701 || code == 0x6702; }

// Operations whose own rules pass a request's failure over: the result stays success.
struct Unreported {
  const char* plugin;
  INT32U fid;
  unsigned long code;
};
constexpr Unreported kUnreported[] = {
    {"drv_pendrak", 108, 0x6A02},  // a property the plug-in does not know goes to the kernel unchecked
};
bool unreported(const std::string& plugin, INT32U fid, unsigned long code) {
  for (const Unreported& u : kUnreported)
    if (plugin == u.plugin && fid == u.fid && code == u.code) return true;
  return false;
}

// Each built plug-in with the first simulated board the host's table gives it.
std::vector<Target> targets() {
  std::vector<Target> out;
  for (const frametest::PluginRow& row : frametest::plugin_rows()) {
    if (access(lumtest::plugin_path(row.name).c_str(), R_OK) != 0) continue;
    for (const lumsim::ModelInfo& m : lumsim::models()) {
      const lum_board_type* b = lum_board_lookup(m.device_type);
      if (b != nullptr && row.name == b->plugin) {
        out.push_back({row.name, m.name, row});
        break;
      }
    }
  }
  return out;
}

// One fault to inject: the n-th use of a request code, or the n-th allocation.
struct Injection {
  bool allocation = false;
  unsigned long code = 0;
  int nth = 0;
  std::string what() const {
    char text[96];
    if (allocation)
      std::snprintf(text, sizeof text, "allocation %d", nth);
    else
      std::snprintf(text, sizeof text, "use %d of %s", nth, lumsim::request_name(code));
    return text;
  }
  bool may_pass() const { return !allocation && register_access(code); }
  void apply() const {
    if (allocation)
      lumsim::fail_allocations(1, nth - 1);
    else
      lumsim::inject({code, nth, -1, EIO, -1, ""});
  }
};

// The request faults of a call whose clean run made `log`: each request failing in turn.
std::vector<Injection> request_faults(const std::vector<lumsim::Request>& log) {
  std::vector<Injection> out;
  const size_t n = log.size();
  const size_t step = n > kMaxFaultsPerCall ? (n + kMaxFaultsPerCall - 1) / kMaxFaultsPerCall : 1;
  for (size_t k = 0; k < n; ++k) {
    if (k % step != 0 && k != n - 1) continue;
    int nth = 0;
    for (size_t j = 0; j <= k; ++j) nth += log[j].code == log[k].code;
    out.push_back({false, log[k].code, nth});
  }
  return out;
}

class FaultSweep : public ::testing::TestWithParam<Target> {
 protected:
  void SetUp() override { plug = &lumtest::plugin(GetParam().plugin); }
  void TearDown() override { lumsim::reset(); }

  // A fresh simulator with the board on kNode and the virtual clock running (waits cost nothing).
  void fresh_board() {
    lumsim::reset();
    std::string error;
    ASSERT_TRUE(lumsim::configure(std::string(kNode) + "=" + GetParam().model, &error)) << error;
    lumsim::use_virtual_clock(true);
  }
  INT32S open(PTR_T* handle) const {
    return plug->entry(0, reinterpret_cast<PTR_T>(handle), reinterpret_cast<PTR_T>(kNode));
  }
  INT32S close(PTR_T* handle) const { return plug->entry(1, reinterpret_cast<PTR_T>(handle), 0); }
  // Opens the fresh board and runs what the operation needs first; false if that fails.
  bool prepare(const sweep::Setup& s, PTR_T* handle) {
    fresh_board();
    if (open(handle) != 0) return false;
    if (s.before == sweep::Before::acquisition) {
      CallData start;
      sweep::acquisition_setup(start);
      if (plug->entry(57, *handle, start.param2) != 0) return false;
    }
    lumsim::clear_logs();
    return true;
  }
  // Nothing the plug-in took is still held (the board is closed).
  void expect_nothing_held(const std::string& where) const {
    EXPECT_EQ(lumsim::open_descriptors(), 0) << where << ": descriptor left open";
    // munlock does not nest: unlocking pages twice (a second terminate) is harmless, locked ones leak
    if (lumsim::lock_accounting()) {
      EXPECT_LE(lumsim::locked_bytes(), 0) << where << ": memory left locked";
    }
    for (const lumsim::Request& r : lumsim::unexpected_requests())
      ADD_FAILURE() << where << ": unexpected kernel request " << lumsim::request_name(r.code);
  }
  // The operation with `fid` once with `fault` applied, then once more without it.
  void faulted_call(INT32U fid, const sweep::Setup& s, const Injection& fault) {
    const std::string where = GetParam().plugin + " FID " + std::to_string(fid) + ", " + fault.what();
    PTR_T handle = 0;
    ASSERT_TRUE(prepare(s, &handle)) << where;
    CallData data;
    s.fill(data);
    fault.apply();
    const INT32S failed = plug->entry(fid, handle, data.param2);
    lumsim::clear_faults();
    const bool applied = !fault.allocation || failed != 0;
    if (fault.allocation && !applied) last_allocation_reached = true;
    const bool may_pass = fault.may_pass() || (!fault.allocation && unreported(GetParam().plugin, fid, fault.code));
    if (applied && !(may_pass && failed == 0)) {
      EXPECT_NE(failed, 0) << where << ": the failure was reported as success";
      CallData again;
      s.fill(again);
      EXPECT_EQ(plug->entry(fid, handle, again.param2), 0) << where << ": the next call failed";
    }
    stop(handle);
    EXPECT_EQ(close(&handle), 0) << where;
    expect_nothing_held(where);
  }
  // Ends a running acquisition, as a host does before it closes the board.
  void stop(PTR_T handle) const {
    for (INT32U fid : {65u, 129u})
      if (GetParam().row.served.count(fid)) {
        plug->entry(fid, handle, 0);
        return;
      }
  }

  const Plugin* plug = nullptr;
  bool last_allocation_reached = false;
};

TEST_P(FaultSweep, EveryRequestOfEveryOperationFailsCleanly) {
  std::string skipped;
  for (INT32U fid : GetParam().row.served) {
    if (fid == 0 || fid == 1) continue;  // swept by the tests below
    std::optional<sweep::Setup> s = sweep::setup_of(fid);
    if (!s) {
      skipped += " " + std::to_string(fid);
      continue;
    }
    // the clean run: its requests are the ones to fail
    PTR_T handle = 0;
    if (!prepare(*s, &handle)) {
      skipped += " " + std::to_string(fid) + "(no acquisition)";
      close(&handle);
      continue;
    }
    CallData data;
    s->fill(data);
    const INT32S rc = plug->entry(fid, handle, data.param2);
    const std::vector<lumsim::Request> log = lumsim::requests();
    stop(handle);
    EXPECT_EQ(close(&handle), 0);
    if (rc != 0) {
      skipped += " " + std::to_string(fid) + "(" + std::to_string(rc) + ")";
      continue;
    }
    for (const Injection& f : request_faults(log)) faulted_call(fid, *s, f);
    last_allocation_reached = false;
    for (int n = 1; n <= kMaxAllocations && !last_allocation_reached; ++n) faulted_call(fid, *s, {true, 0, n});
  }
  if (!skipped.empty()) std::printf("%s: no valid generic call (result) for FID%s\n", GetParam().plugin.c_str(), skipped.c_str());
}

TEST_P(FaultSweep, EveryRequestOfTheOpenFailsCleanly) {
  fresh_board();
  PTR_T handle = 0;
  ASSERT_EQ(open(&handle), 0);
  const std::vector<lumsim::Request> log = lumsim::requests();
  ASSERT_EQ(close(&handle), 0);

  struct OpenFault {
    std::function<void()> apply;
    std::string name;
    bool may_pass;  // a register access, or an allocation beyond the open's last
  };
  std::vector<OpenFault> faults = {{[] { lumsim::fail_open(kNode, ENOENT); }, "open of the node", false}};
  for (const Injection& f : request_faults(log)) faults.push_back({[f] { f.apply(); }, f.what(), f.may_pass()});
  for (int n = 1; n <= kMaxAllocations; ++n)
    faults.push_back({[n] { lumsim::fail_allocations(1, n - 1); }, Injection{true, 0, n}.what(), true});
  for (const OpenFault& f : faults) {
    const std::string where = GetParam().plugin + " open, " + f.name;
    fresh_board();
    f.apply();
    PTR_T h = kUntouched;
    const INT32S rc = open(&h);
    lumsim::clear_faults();
    if (rc == 0) {
      EXPECT_TRUE(f.may_pass) << where << ": the failure was reported as success";
      EXPECT_EQ(close(&h), 0) << where;
      expect_nothing_held(where);
      continue;
    }
    EXPECT_EQ(h, kUntouched) << where << ": a failed open wrote the handle";
    EXPECT_EQ(lumsim::open_descriptors(), 0) << where << ": descriptor left open";
    PTR_T again = 0;
    EXPECT_EQ(open(&again), 0) << where << ": the next open failed";
    EXPECT_EQ(close(&again), 0) << where;
    expect_nothing_held(where);
  }
}

TEST_P(FaultSweep, EveryRequestOfTheCloseGivesEverythingBack) {
  fresh_board();
  PTR_T handle = 0;
  ASSERT_EQ(open(&handle), 0);
  lumsim::clear_logs();
  ASSERT_EQ(close(&handle), 0);
  for (const Injection& f : request_faults(lumsim::requests())) {
    const std::string where = GetParam().plugin + " close, " + f.what();
    fresh_board();
    PTR_T h = 0;
    ASSERT_EQ(open(&h), 0) << where;
    f.apply();
    close(&h);  // whatever it answers, the board is given back
    lumsim::clear_faults();
    EXPECT_EQ(lumsim::open_descriptors(), 0) << where << ": descriptor left open";
    PTR_T again = 0;
    EXPECT_EQ(open(&again), 0) << where << ": the next open failed";
    EXPECT_EQ(close(&again), 0) << where;
    expect_nothing_held(where);
  }
}

std::string target_name(const ::testing::TestParamInfo<Target>& info) { return info.param.plugin; }

INSTANTIATE_TEST_SUITE_P(BuiltPlugins, FaultSweep, ::testing::ValuesIn(targets()), target_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FaultSweep);

}  // namespace
