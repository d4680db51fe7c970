// Nodes and descriptors: what is simulated, what passes through to the system.
#include <errno.h>
#include <stdlib.h>

#include <cstring>

#include "sim_test.h"

// glibc's fortified headers can turn a two-argument open into a call to this function. It is
// declared here so that a test can call it by name.
extern "C" int __open_2(const char* path, int flags);

namespace simtest {
namespace {

using NodeTest = SimTest;

// A board stays open throughout, so the interception is active while ordinary files are created,
// opened in three ways, read and closed.
TEST_F(NodeTest, OrdinaryFilesPassThroughWhileBoardsAreOpen) {
  configure("/dev/lumdaq0=plain");
  ASSERT_GE(open_node(), 0);

  char name[] = "/tmp/lumsim_passXXXXXX";
  int w = mkstemp(name);
  ASSERT_GE(w, 0);
  ASSERT_EQ(write(w, "hello", 5), 5);
  ASSERT_EQ(close(w), 0);

  for (int variant = 0; variant < 3; ++variant) {
    int r = variant == 0 ? open(name, O_RDONLY) : variant == 1 ? open64(name, O_RDONLY) : openat(AT_FDCWD, name, O_RDONLY);
    ASSERT_GE(r, 0) << variant;
    char buf[8] = {};
    EXPECT_EQ(read(r, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(close(r), 0);
  }
  unlink(name);

  int n = open("/dev/null", O_WRONLY);
  ASSERT_GE(n, 0);
  EXPECT_EQ(write(n, "x", 1), 1);
  int dummy = 0;
  EXPECT_EQ(ioctl(n, LUM_IOC_DEVINFO, &dummy), -1);  // the real kernel refuses it
  EXPECT_EQ(close(n), 0);

  // Only the board's descriptor counts, and the ioctl on /dev/null must not appear in the
  // simulator's request log.
  EXPECT_EQ(lumsim::open_descriptors(), 1);
  EXPECT_TRUE(lumsim::requests().empty());
}

TEST_F(NodeTest, UnconfiguredNodesDoNotExist) {
  errno = 0;
  EXPECT_EQ(open("/dev/lumdaq0", O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(open(LUM_CONTROL_NODE, O_RDWR), -1) << "no control node without boards";
  configure("/dev/lumdaq0=plain");
  errno = 0;
  EXPECT_EQ(open("/dev/lumdaq1", O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(NodeTest, EveryOpenEntryPointReachesTheNode) {
  configure("/dev/lumdaq0=plain");
  int fds[] = {open("/dev/lumdaq0", O_RDWR), open64("/dev/lumdaq0", O_RDWR),
               openat(AT_FDCWD, "/dev/lumdaq0", O_RDWR), __open_2("/dev/lumdaq0", O_RDWR)};
  for (int fd : fds) EXPECT_GE(fd, 0);
  EXPECT_EQ(lumsim::open_descriptors("/dev/lumdaq0"), 4);
  // Closed by hand because these descriptors did not come from open_node, so TearDown does not
  // know them.
  for (int fd : fds) EXPECT_EQ(close(fd), 0);
  EXPECT_EQ(lumsim::open_descriptors(), 0);
}

// The failure is tied to one path. Passing 0 as the error takes it away again, after which the
// same node opens normally.
TEST_F(NodeTest, InjectedOpenFailure) {
  configure("/dev/lumdaq0=plain;/dev/lumdaq1=plain");
  lumsim::fail_open("/dev/lumdaq0", EACCES);
  errno = 0;
  EXPECT_EQ(open("/dev/lumdaq0", O_RDWR), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_GE(open_node("/dev/lumdaq1"), 0) << "other nodes are not affected";
  lumsim::fail_open("/dev/lumdaq0", 0);
  EXPECT_GE(open_node("/dev/lumdaq0"), 0);
}

TEST_F(NodeTest, ResetClosesSimulatedDescriptors) {
  configure("/dev/lumdaq0=plain");
  // Opened directly rather than through open_node: reset() closes the descriptor itself, and
  // TearDown would otherwise close the number once more.
  int fd = open("/dev/lumdaq0", O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(lumsim::open_descriptors(), 1);
  lumsim::reset();
  EXPECT_EQ(lumsim::open_descriptors(), 0);
  errno = 0;
  // fcntl asks the system whether the number is still open, which the simulator's own count cannot
  // prove.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

// Only boards with a usbid are listed, in the order of the setup and not of their paths: lumdaq0
// is left out, lumdaq3 comes first and lumdaq1 second.
TEST_F(NodeTest, ControlNodeListsTheUsbBoards) {
  configure("/dev/lumdaq0=plain;/dev/lumdaq3=plain,usbid=7,irq=4;/dev/lumdaq1=plain,type=0xD508,usbid=2");
  int fd = open_node(LUM_CONTROL_NODE);
  ASSERT_GE(fd, 0);
  std::vector<StruDevInfo> table(LUM_USB_DEVTABLE_ENTRIES);
  // The table starts as 0x77 bytes, so the later comparison with zero proves that the request
  // clears the unused entries.
  std::memset(table.data(), 0x77, table.size() * sizeof(StruDevInfo));
  ASSERT_EQ(ioctl(fd, LUM_IOC_USB_DEVTABLE, table.data()), 0);
  EXPECT_STREQ(table[0].device_node_name, "/dev/lumdaq3");
  EXPECT_EQ(table[0].board_id, 7u);
  EXPECT_EQ(table[0].irq, 4u);
  EXPECT_STREQ(table[1].device_node_name, "/dev/lumdaq1");
  EXPECT_EQ(table[1].board_id, 2u);
  const StruDevInfo zero{};
  for (size_t i = 2; i < table.size(); ++i) EXPECT_EQ(std::memcmp(&table[i], &zero, sizeof zero), 0) << i;

  // The control node serves nothing else, and boards do not serve the table.
  lum_devinfo info{};
  EXPECT_EQ(ioctl(fd, LUM_IOC_DEVINFO, &info), -1);
  EXPECT_EQ(errno, ENOTTY);
  int board = open_node("/dev/lumdaq0");
  EXPECT_EQ(ioctl(board, LUM_IOC_USB_DEVTABLE, table.data()), -1);
  EXPECT_EQ(errno, EINVAL);
  // One refusal came from the control node and one from the board; both are recorded as
  // unexpected.
  EXPECT_EQ(lumsim::unexpected_requests().size(), 2u);
}

}  // namespace
}  // namespace simtest
