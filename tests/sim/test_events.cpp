// Events: per-descriptor enablement and queues, eventfd readability, wait failures.
#include <errno.h>
#include <poll.h>
#include <sys/select.h>

#include <thread>

#include "sim_test.h"

namespace simtest {
namespace {

class EventTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    configure("/dev/lumdaq0=plain");
    fd = open_node();
    ASSERT_GE(fd, 0);
  }
  void enable(int f, uint32_t type, bool on = true) {
    PT_EnableEvent e{type, uint16_t(on ? 1 : 0), 1};
    ASSERT_EQ(ioctl(f, LUM_IOC_ENABLE_EVENT, &e), 0);
  }
  // Pops one event and returns its type. asked goes in as the record's type, and the same field
  // comes back with the answer.
  uint32_t check(int f, uint32_t asked = 0) {
    PT_CheckEvent c{asked, 0};
    EXPECT_EQ(ioctl(f, LUM_IOC_CHECK_EVENT, &c), 0);
    return c.EventType;
  }
  // The zero timeout makes this a question about the present moment, not a wait.
  static bool readable(int f) {
    struct pollfd p{f, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
  }
  int fd = -1;
};

// An event raised while its type is disabled is lost, not kept: enabling the type later does not
// bring it back. One check then takes the only queued event, and readability goes with it.
TEST_F(EventTest, OnlyEnabledEventsMakeTheDescriptorReadable) {
  lumsim::raise_event("/dev/lumdaq0", EVT_AI_GENERAL);
  EXPECT_FALSE(readable(fd));
  EXPECT_EQ(check(fd), EVT_NONE);

  enable(fd, EVT_AI_GENERAL);
  lumsim::raise_event("/dev/lumdaq0", EVT_AI_GENERAL);
  EXPECT_TRUE(readable(fd));
  EXPECT_EQ(check(fd), EVT_AI_GENERAL);
  EXPECT_FALSE(readable(fd));

  // Disabling drops what is queued.
  lumsim::raise_event("/dev/lumdaq0", EVT_AI_GENERAL);
  enable(fd, EVT_AI_GENERAL, false);
  EXPECT_FALSE(readable(fd));
  EXPECT_TRUE(lumsim::pending_events("/dev/lumdaq0").empty());
}

// The type passed in does not filter the answer. The repeated high-half event is queued twice
// rather than merged, so the descriptor stays readable until the fourth check.
TEST_F(EventTest, CheckPopsTheOldestWhateverTypeIsAsked) {
  for (uint32_t t : {EVT_AI_GENERAL, EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY, EVT_NONE}) enable(fd, t);
  for (uint32_t t : {EVT_AI_HIGH_HALF_READY, EVT_AI_GENERAL, EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY})
    lumsim::raise_event("/dev/lumdaq0", t);
  EXPECT_EQ(check(fd, EVT_AI_LOW_HALF_READY), EVT_AI_HIGH_HALF_READY);
  EXPECT_EQ(check(fd, EVT_AI_LOW_HALF_READY), EVT_AI_GENERAL);
  EXPECT_EQ(check(fd, 0), EVT_AI_LOW_HALF_READY);
  EXPECT_TRUE(readable(fd));
  EXPECT_EQ(check(fd, EVT_NONE), EVT_AI_HIGH_HALF_READY);
  EXPECT_FALSE(readable(fd));
  EXPECT_EQ(check(fd), EVT_NONE);
}

TEST_F(EventTest, QueuesBelongToTheDescriptor) {
  int other = open_node();
  enable(other, EVT_AI_GENERAL);
  lumsim::raise_event("/dev/lumdaq0", EVT_AI_GENERAL);
  EXPECT_FALSE(readable(fd));
  EXPECT_TRUE(readable(other));
  close_fd(other);
  // pending_events looks at the node, so an empty list shows that the unread event went away with
  // its descriptor.
  EXPECT_TRUE(lumsim::pending_events("/dev/lumdaq0").empty());
}

// Both overrun events go, the one ahead of the general event and the one behind it, while the
// general event stays queued and readable.
TEST_F(EventTest, ClearFlagDropsQueuedEventsOfItsType) {
  enable(fd, EVT_AI_OVERRUN);
  enable(fd, EVT_AI_GENERAL);
  lumsim::raise_event("/dev/lumdaq0", EVT_AI_OVERRUN);
  lumsim::raise_event("/dev/lumdaq0", EVT_AI_GENERAL);
  lumsim::raise_event("/dev/lumdaq0", EVT_AI_OVERRUN);
  uint32_t flag = EVT_AI_OVERRUN;
  ASSERT_EQ(ioctl(fd, LUM_IOC_CLEAR_FLAG, &flag), 0);
  EXPECT_EQ(lumsim::pending_events("/dev/lumdaq0"), (std::vector<uint32_t>{EVT_AI_GENERAL}));
  EXPECT_EQ(check(fd), EVT_AI_GENERAL);
  EXPECT_FALSE(readable(fd));

  uint32_t unknown = 0x1234;
  errno = 0;
  EXPECT_EQ(ioctl(fd, LUM_IOC_CLEAR_FLAG, &unknown), -1);
  EXPECT_EQ(errno, EINVAL);
  // A 16-bit variable is enough: only the low 16 bits are read.
  uint16_t narrow = EVT_AI_LOW_HALF_READY;
  EXPECT_EQ(ioctl(fd, LUM_IOC_CLEAR_FLAG, &narrow), 0);
  // The flag itself as the argument.
  EXPECT_EQ(ioctl(fd, LUM_IOC_CLEAR_FLAG, (unsigned long)EVT_AI_HIGH_HALF_READY), 0);
}

// rc and seen are written by the waiter and read only after join, so they need no lock. The order
// of select and raise does not matter either, because an event stays readable until it is popped.
TEST_F(EventTest, AWaitInOneThreadSeesAnEventRaisedInAnother) {
  enable(fd, EVT_AI_GENERAL);
  int rc = -2;
  uint32_t seen = 0;
  std::thread waiter([&] {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    // Thirty seconds is only a ceiling that keeps a lost event from hanging the test.
    struct timeval tv{30, 0};
    rc = select(fd + 1, &set, nullptr, nullptr, &tv);
    if (rc == 1) seen = check(fd);
  });
  // The other thread keeps issuing requests meanwhile.
  for (int i = 0; i < 100; ++i) {
    uint8_t v;
    ASSERT_EQ(port_io(fd, LUM_IOC_PORT_READ, 1, 0, 1, &v), 0);
  }
  lumsim::raise_event("/dev/lumdaq0", EVT_AI_GENERAL);
  waiter.join();
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(seen, EVT_AI_GENERAL);
}

// A failure is armed for one node and used up by the first wait that includes a descriptor of it.
// The poll on the other node leaves it armed, select on fd takes it, and the next poll on fd finds
// nothing ready and returns 0.
TEST_F(EventTest, InjectedWaitFailuresHitTheNextWaitOnly) {
  // This adds a second node beside the one from SetUp; configure() does not replace earlier
  // boards.
  configure("/dev/lumdaq1=plain");
  int other = open_node("/dev/lumdaq1");
  for (int e : {EBADF, EINTR, ENOMEM, EINVAL, EIO}) {
    SCOPED_TRACE(e);
    lumsim::fail_next_wait("/dev/lumdaq0", e);
    struct pollfd p{other, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "another node waits normally";
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    struct timeval tv{0, 0};
    errno = 0;
    EXPECT_EQ(select(fd + 1, &set, nullptr, nullptr, &tv), -1);
    EXPECT_EQ(errno, e);
    struct pollfd q{fd, POLLIN, 0};
    EXPECT_EQ(poll(&q, 1, 0), 0);
  }
  // The loop consumed its failures through select; this one checks that poll takes them too.
  lumsim::fail_next_wait("/dev/lumdaq0", EINTR);
  struct pollfd q{fd, POLLIN, 0};
  errno = 0;
  EXPECT_EQ(poll(&q, 1, 0), -1);
  EXPECT_EQ(errno, EINTR);
}

}  // namespace
}  // namespace simtest
