/*
 * Shared helpers behind the fixture: one ends a descriptor's life in the middle of a test, the
 * other turns plain arguments into a zero-filled port record and returns ioctl's answer.
 */
#include "sim_test.h"

#include <algorithm>
#include <cstring>

namespace simtest {

void SimTest::close_fd(int fd) {
  // Taken off the list first, or TearDown would close the same number a second time.
  fds_.erase(std::remove(fds_.begin(), fds_.end(), fd), fds_.end());
  EXPECT_EQ(close(fd), 0);
}

int port_io(int fd, unsigned long code, int type, uint32_t port, uint32_t len, void* buf, uint32_t returned) {
  PT_PortOperation op;
  std::memset(&op, 0, sizeof op);
  op.PortType = type;
  op.PortNumber = port;
  op.DataBuffer = buf;
  op.DataLength = len;
  op.ReturnedLength = returned;
  return ioctl(fd, code, &op);
}

}  // namespace simtest
