/*
 * Counts calls to write, read and ioctl by standing between the caller and the C library. The
 * linker's --wrap option sends each call to its __wrap_ function, which adds one if the current
 * thread is counting and then passes the call on through __real_. Starting again zeroes the count.
 */
#include "bench/syscall_counter.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdarg>

namespace kovit::bench {

namespace {
thread_local bool counting = false;  // only the measuring thread counts
thread_local int calls = 0;
}  // namespace

void StartCounting() {
  calls = 0;
  counting = true;
}

int StopCounting() {
  counting = false;
  return calls;
}

}  // namespace kovit::bench

using kovit::bench::calls;
using kovit::bench::counting;

extern "C" {
ssize_t __real_write(int fd, const void* buffer, size_t size);
ssize_t __real_read(int fd, void* buffer, size_t size);
int __real_ioctl(int fd, unsigned long request, ...);

ssize_t __wrap_write(int fd, const void* buffer, size_t size) {
  if (counting) ++calls;
  return __real_write(fd, buffer, size);
}
ssize_t __wrap_read(int fd, void* buffer, size_t size) {
  if (counting) ++calls;
  return __real_read(fd, buffer, size);
}
int __wrap_ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  // Variable arguments cannot be forwarded as they are, so the third one is taken out as a pointer
  // and passed on by value.
  void* argument = va_arg(args, void*);
  va_end(args);
  if (counting) ++calls;
  return __real_ioctl(fd, request, argument);
}
}
