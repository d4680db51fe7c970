// Learns the identity of the board behind a device node, the way every plug-in's open does.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lumhost.h"

extern "C" int lum_probe_device(const char* node, lum_devinfo* info) {
  if (!node || !info) return -EINVAL;
  int fd = ::open(node, O_RDWR | O_CLOEXEC);
  if (fd < 0) return -errno;
  std::memset(info, 0, sizeof *info);
  int result = 0;
  if (::ioctl(fd, LUM_IOC_DEVINFO, info) < 0) result = errno ? -errno : -EIO;
  ::close(fd);
  return result;
}
