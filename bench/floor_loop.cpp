// The floor for the tick: a plain C loop on a timerfd making a tick's calls and nothing
// else. It speaks the window probes' protocol (ready, mark/ok, report) so that its
// figures are gathered the same way.
#include <fcntl.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/measured_stretch.h"
#include "bench/probes.h"
#include "bench/syscall_counter.h"
#include "serial/module_protocol.h"
#include "serial/posix_serial_device.h"

namespace kovit::bench {

namespace {

int OpenRaw(const char* path) {
  const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  termios settings{};
  tcgetattr(fd, &settings);
  serial::ApplyModuleLineSettings(settings);
  tcsetattr(fd, TCSANOW, &settings);
  return fd;
}

}  // namespace

int RunFloorLoop(char* argv[]) {
  const int alarm = OpenRaw(argv[2]);
  const int relay = OpenRaw(argv[3]);
  const int interval_ms = std::atoi(argv[4]);
  if (alarm < 0 || relay < 0) return 1;
  const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  itimerspec period{};
  period.it_interval.tv_sec = interval_ms / 1000;
  period.it_interval.tv_nsec = (interval_ms % 1000) * 1000000L;
  period.it_value = period.it_interval;
  timerfd_settime(timer, 0, &period, nullptr);
  std::printf("ready timerfd\n");
  std::fflush(stdout);

  MeasuredStretch stretch(interval_ms);
  unsigned char state = 0;
  int calls = 0;
  for (;;) {
    pollfd waits[2] = {{timer, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) continue;
    if (waits[0].revents & POLLIN) {
      stretch.Stamp();
      std::uint64_t expiries = 0;
      if (read(timer, &expiries, sizeof expiries) < 0) continue;
      // The tick's calls, counted the way the window's are. Input 1 drives relay 1, so
      // that the loop's latency is measured the same way too.
      StartCounting();
      const unsigned char request = protocol::kPollRequest;
      if (write(alarm, &request, 1) < 0) return 1;
      unsigned char reply[5];
      const ssize_t got = read(alarm, reply, sizeof reply);
      if (got > 0) state = reply[got - 1];
      const unsigned char relays[2] = {static_cast<unsigned char>(state & 1),
                                       static_cast<unsigned char>(state & 1)};
      if (write(relay, relays, sizeof relays) < 0) return 1;
      calls += StopCounting();
    }
    if (waits[1].revents & (POLLIN | POLLHUP)) {
      char line[64];
      if (std::fgets(line, sizeof line, stdin) == nullptr) return 0;
      if (std::strncmp(line, "mark", 4) == 0) {
        stretch.Mark();
        calls = 0;
        std::printf("ok\n");
      } else if (std::strncmp(line, "report", 6) == 0) {
        stretch.Report(calls, 0);
      }
      std::fflush(stdout);
    }
  }
}

}  // namespace kovit::bench
