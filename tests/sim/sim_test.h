// Shared fixture of the simulator tests: a fresh simulator, descriptors closed after each test.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lumdevice.h"
#include "lumsim.h"
#include "plain_model.h"

namespace simtest {

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override { lumsim::reset(); }
  void TearDown() override {
    for (int fd : fds_) close(fd);
    EXPECT_EQ(lumsim::open_descriptors(), 0);
    lumsim::reset();
  }

  void configure(const std::string& setup) {
    std::string error;
    ASSERT_TRUE(lumsim::configure(setup, &error)) << error;
  }
  // Opens a node and closes it at the end of the test (unless closed through close_fd).
  int open_node(const std::string& path = "/dev/lumdaq0") {
    int fd = open(path.c_str(), O_RDWR);
    if (fd >= 0) fds_.push_back(fd);
    return fd;
  }
  void close_fd(int fd);
  lumsim::PlainModel& plain(const std::string& path = "/dev/lumdaq0") {
    return *static_cast<lumsim::PlainModel*>(lumsim::board(path));
  }

 private:
  std::vector<int> fds_;
};

// One register request; returns ioctl's result.
int port_io(int fd, unsigned long code, int type, uint32_t port, uint32_t len, void* buf, uint32_t returned = 0);

}  // namespace simtest
