// Fixture of the frame unit tests: a plain register file on /dev/lumdaq0, opened directly
// (these tests call the frame's functions with a descriptor, not through a plug-in).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "lumsim.h"

template <class Base = ::testing::Test>
class PlainNode : public Base {
 protected:
  void SetUp() override {
    lumsim::reset();
    ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=plain", nullptr));
    fd = open("/dev/lumdaq0", O_RDWR);
    ASSERT_GE(fd, 0);
  }
  void TearDown() override {
    close(fd);
    lumsim::reset();
  }
  int fd = -1;
};
