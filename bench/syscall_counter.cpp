#include "bench/syscall_counter.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>

namespace kovit::bench {

namespace {
thread_local bool counting = false;  // only the measuring thread counts
SyscallCounts counts;
}  // namespace

void StartCounting() {
  counts = {};
  counting = true;
}

SyscallCounts StopCounting() {
  counting = false;
  return counts;
}

}  // namespace kovit::bench

using kovit::bench::counting;
using kovit::bench::counts;

extern "C" {
ssize_t __real_write(int fd, const void* buffer, size_t size);
ssize_t __real_read(int fd, void* buffer, size_t size);
int __real_ioctl(int fd, unsigned long request, ...);
int __real_poll(pollfd* fds, nfds_t count, int timeout);
int __real_select(int n, fd_set* r, fd_set* w, fd_set* e, timeval* timeout);
int __real_nanosleep(const timespec* wait, timespec* left);
int __real_usleep(useconds_t microseconds);

ssize_t __wrap_write(int fd, const void* buffer, size_t size) {
  if (counting) ++counts.writes[fd];
  return __real_write(fd, buffer, size);
}
ssize_t __wrap_read(int fd, void* buffer, size_t size) {
  if (counting) ++counts.reads[fd];
  return __real_read(fd, buffer, size);
}
int __wrap_ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  if (counting) ++counts.ioctls[fd];
  return __real_ioctl(fd, request, argument);
}
int __wrap_poll(pollfd* fds, nfds_t count, int timeout) {
  if (counting) ++counts.waits;
  return __real_poll(fds, count, timeout);
}
int __wrap_select(int n, fd_set* r, fd_set* w, fd_set* e, timeval* timeout) {
  if (counting) ++counts.waits;
  return __real_select(n, r, w, e, timeout);
}
int __wrap_nanosleep(const timespec* wait, timespec* left) {
  if (counting) ++counts.waits;
  return __real_nanosleep(wait, left);
}
int __wrap_usleep(useconds_t microseconds) {
  if (counting) ++counts.waits;
  return __real_usleep(microseconds);
}
}
