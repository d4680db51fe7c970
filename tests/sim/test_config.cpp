// Configuration (LUMDAQ_SIM and configure()) and the virtual clock.
#include <errno.h>
#include <stdlib.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>

#include <string>

#include "sim_test.h"

namespace simtest {
namespace {

using ConfigTest = SimTest;

// Spaces around separators and empty entries between semicolons are skipped, and numbers may be
// decimal or 0x hexadecimal: irq=0x0B reads back as 11.
TEST_F(ConfigTest, EntriesAndKeys) {
  configure(" /dev/lumdaq0 = plain , switch = 0x3 ;;/dev/lumdaq5=plain,iolength=16,irq=0x0B;");
  EXPECT_EQ(lumsim::device_paths(), (std::vector<std::string>{"/dev/lumdaq0", "/dev/lumdaq5"}));
  int fd = open_node("/dev/lumdaq5");
  lum_devinfo info{};
  ASSERT_EQ(ioctl(fd, LUM_IOC_DEVINFO, &info), 0);
  EXPECT_EQ(info.iolength, 16u);
  EXPECT_EQ(info.irq, 11u);
  EXPECT_NE(lumsim::board("/dev/lumdaq0"), nullptr);
  EXPECT_EQ(lumsim::board("/dev/lumdaq1"), nullptr);
}

// A bad setup is refused whole. In the fifth case the valid lumdaq1 entry comes before the bad
// one, yet the path list must still be empty afterwards.
TEST_F(ConfigTest, BadEntriesAreNamedAndAddNothing) {
  struct Case {
    const char* setup;
    const char* entry;  // must appear in the message
    const char* reason;
  };
  // The numeric cases cover text, a 0x prefix with no digits, and 0x100000000, which is one more
  // than 32 bits can hold.
  const Case cases[] = {
      {"/dev/lumdaq0", "/dev/lumdaq0", "path=model"},
      {"/dev/lumdaq0=", "/dev/lumdaq0=", "no model"},
      {"dev/lumdaq0=plain", "dev/lumdaq0=plain", "absolute"},
      {"/dev/lumdaq0=nosuch", "/dev/lumdaq0=nosuch", "unknown model 'nosuch'"},
      {"/dev/lumdaq1=plain;/dev/lumdaq0=plain,colour=3", "/dev/lumdaq0=plain,colour=3", "unknown key 'colour'"},
      {"/dev/lumdaq0=plain,irq", "/dev/lumdaq0=plain,irq", "key=value"},
      {"/dev/lumdaq0=plain,irq=eleven", "/dev/lumdaq0=plain,irq=eleven", "bad number for 'irq'"},
      {"/dev/lumdaq0=plain,iobase=0x", "/dev/lumdaq0=plain,iobase=0x", "bad number"},
      {"/dev/lumdaq0=plain,switch=0x100000000", "switch=0x100000000", "bad number"},
      {"/dev/lumdaq0=plain;/dev/lumdaq0=plain", "/dev/lumdaq0=plain", "twice"},
      {"/dev/lumdaq254=plain", "/dev/lumdaq254=plain", "control node"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    std::string error;
    EXPECT_FALSE(lumsim::configure(c.setup, &error));
    EXPECT_NE(error.find(c.entry), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(lumsim::device_paths().empty());
  }
  // The refusals above leave the simulator usable. A path taken by an earlier call is refused just
  // like one repeated within a single setup.
  configure("/dev/lumdaq0=plain");
  std::string error;
  EXPECT_FALSE(lumsim::configure("/dev/lumdaq0=plain", &error)) << "already configured";
  lumsim::DeviceConfig cfg;
  cfg.path = "/dev/lumdaq2";
  cfg.model = "nosuch";
  EXPECT_FALSE(lumsim::add_device(cfg, &error));
  EXPECT_NE(error.find("nosuch"), std::string::npos);
}

// Runs this test program again with LUMDAQ_SIM set; returns the exit status and stderr.
int run_child(const std::string& env, const std::string& filter, std::string* err) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    // Standard output joins stderr in the pipe, so err also receives the gtest report that the
    // callers search.
    dup2(pipefd[1], 2);
    dup2(pipefd[1], 1);
    close(pipefd[0]);
    setenv("LUMDAQ_SIM", env.c_str(), 1);
    std::string f = "--gtest_filter=" + filter;
    execl("/proc/self/exe", "sim_tests", f.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit avoids running the exit handlers and flushing the buffers
    // that fork copied from the parent.
    _exit(127);
  }
  // read reports the end only when no write end is open, so keeping this one would leave the loop
  // below waiting forever.
  close(pipefd[1]);
  char chunk[512];
  ssize_t n;
  while ((n = read(pipefd[0], chunk, sizeof chunk)) > 0) err->append(chunk, size_t(n));
  close(pipefd[0]);
  int status = 0;
  // Waiting comes after the pipe is drained: a child blocked on a full pipe could not exit while
  // the parent sat here.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The filter selects the whole program, this test included, so the child has to end before any
// test runs. Status 2 also differs from the 1 that gtest returns for failed tests.
TEST(ConfigEnvironment, BadVariableEndsTheProcessWithStatus2) {
  std::string out;
  EXPECT_EQ(run_child("/dev/lumdaq0=plain;/dev/lumdaq1=bogus,irq=3", "*", &out), 2);
  EXPECT_NE(out.find("LUMDAQ_SIM"), std::string::npos) << out;
  EXPECT_NE(out.find("/dev/lumdaq1=bogus,irq=3"), std::string::npos) << out;
  EXPECT_NE(out.find("unknown model 'bogus'"), std::string::npos) << out;
}

// Status 0 would also come from a skipped test or a filter that matches nothing, so the report
// must say that one test passed.
TEST(ConfigEnvironment, GoodVariableConfiguresAtLoad) {
  std::string out;
  EXPECT_EQ(run_child("/dev/lumdaq3=plain,switch=9", "ConfigEnvironment.InChild", &out), 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

// Only meaningful in the child of GoodVariableConfiguresAtLoad.
TEST(ConfigEnvironment, InChild) {
  if (!getenv("LUMDAQ_SIM")) GTEST_SKIP() << "runs in a child with LUMDAQ_SIM set";
  EXPECT_EQ(lumsim::device_paths(), (std::vector<std::string>{"/dev/lumdaq3"}));
  EXPECT_TRUE(lumsim::realtime()) << "tools get real-time acquisitions";
  int fd = open(LUM_CONTROL_NODE, O_RDWR);
  EXPECT_GE(fd, 0);
  close(fd);
  fd = open("/dev/lumdaq3", O_RDWR);
  lum_devinfo info{};
  EXPECT_EQ(ioctl(fd, LUM_IOC_DEVINFO, &info), 0);
  EXPECT_EQ(info.switchID, 9u);
  close(fd);
}

uint64_t usec(const struct timeval& tv) { return uint64_t(tv.tv_sec) * 1000000u + uint64_t(tv.tv_usec); }
uint64_t nsec(const struct timespec& ts) { return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec); }

// Readings can be compared exactly because virtual time stands still between calls. The sleeps and
// the explicit advance add up to 5,000,250 microseconds, which each clock and the board's own
// count must show.
TEST_F(ConfigTest, VirtualClockAdvancesOnlyBySleeps) {
  configure("/dev/lumdaq0=plain");
  lumsim::use_virtual_clock(true);
  struct timeval tv0, tv1;
  struct timespec m0, m1, r0, r1;
  gettimeofday(&tv0, nullptr);
  clock_gettime(CLOCK_MONOTONIC, &m0);
  clock_gettime(CLOCK_REALTIME, &r0);
  uint64_t v0 = lumsim::now_usec();

  EXPECT_EQ(usleep(1500000), 0);
  struct timespec half{0, 500000000};
  EXPECT_EQ(nanosleep(&half, nullptr), 0);
  EXPECT_EQ(sleep(3), 0u);
  lumsim::advance_clock(250);

  gettimeofday(&tv1, nullptr);
  clock_gettime(CLOCK_MONOTONIC, &m1);
  clock_gettime(CLOCK_REALTIME, &r1);
  const uint64_t total_us = 1500000 + 500000 + 3000000 + 250;
  EXPECT_EQ(usec(tv1) - usec(tv0), total_us);
  EXPECT_EQ(nsec(m1) - nsec(m0), total_us * 1000);
  EXPECT_EQ(nsec(r1) - nsec(r0), total_us * 1000);
  EXPECT_EQ(lumsim::now_usec() - v0, total_us);
  EXPECT_EQ(plain().elapsed_usec, total_us) << "the board saw every advance";
  EXPECT_EQ(plain().last_now_usec, lumsim::now_usec());

  // tv_nsec has to stay below 1,000,000,000, so this is the smallest value that is too large.
  struct timespec bad{0, 1000000000};
  errno = 0;
  EXPECT_EQ(nanosleep(&bad, nullptr), -1);
  EXPECT_EQ(errno, EINVAL);

  lumsim::use_virtual_clock(false);
  // Read again after the switch, so that both readings come from the real clock. The check below
  // is a lower bound because a real sleep may last longer than asked.
  clock_gettime(CLOCK_MONOTONIC, &m0);
  usleep(2000);
  clock_gettime(CLOCK_MONOTONIC, &m1);
  EXPECT_GE(nsec(m1) - nsec(m0), 2000000u) << "off: real sleeps";
}

}  // namespace
}  // namespace simtest
