/*
 * Plays both modules on one background thread. Run waits in ppoll for bytes, a wake-up or the next
 * deadline, then serves the lines, applies due script steps and sends due replies. The public
 * methods run on the callers' threads and share the state under mutex_; those that change what Run
 * waits for also call Wake. Log, SendToTester and the serving helpers take no lock themselves and
 * expect the caller to hold it. The constructor starts the thread once the lines, links and pipe
 * exist, and the destructor joins it before they go.
 */
#include "tools/simulator/module_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "serial/posix_serial_device.h"

namespace kovit::simulator {

namespace {

// At this many entries Log drops the oldest half in one go, 50000 of 100000, so the cost of moving
// the rest does not fall on each byte.
constexpr std::size_t kTrafficKept = 100000;

void SetNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Each folder of links names the simulator that made it, so that one left behind by a
// simulator that was killed can be told from a live one's.
constexpr const char* kOwnerFile = "owner";

// Folders whose simulator is gone: their links point at pseudo-terminals the system hands
// out again, so a stale path would open someone else's line. They go before a new folder
// is made.
void SweepStaleFolders() {
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error)) {
    const std::string name = entry.path().filename().string();
    // Six characters of prefix and the six mkdtemp fills in make twelve.
    if (name.rfind("kovit-", 0) != 0 || name.size() != 12) continue;
    std::ifstream owner_file(entry.path() / kOwnerFile);
    long owner = 0;
    if (!(owner_file >> owner) || owner <= 0) continue;
    // Signal 0 only asks whether the process exists. ESRCH alone proves it gone; EPERM, for one,
    // means it runs under another user.
    if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
    std::filesystem::remove_all(entry.path(), error);
  }
}

std::string MakePtyDirectory() {
  SweepStaleFolders();
  std::string pattern = (std::filesystem::temp_directory_path() / "kovit-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create the simulator's folder");
  std::ofstream(std::filesystem::path(pattern) / kOwnerFile) << ::getpid() << "\n";
  return pattern;
}

// A whole number in decimal or 0x hex, with nothing after it.
std::optional<unsigned long long> WholeNumber(const std::string& word) {
  // strtoull would accept a sign and turn -1 into a huge value.
  if (word.empty() || word[0] == '-' || word[0] == '+') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(word.c_str(), &end, 0);
  if (errno != 0 || end == word.c_str() || *end != '\0') return std::nullopt;
  return value;
}

}  // namespace

// Reads one step a line, as in '250 0x0F' for inputs 15 at 250 ms; text after # and empty lines
// are skipped. The first bad line throws std::invalid_argument with its number, so a script is
// taken whole or not at all.
std::vector<ScriptStep> ParseScript(const std::string& text) {
  std::vector<ScriptStep> steps;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.empty()) continue;
    const auto fail = [&](const std::string& what) {
      throw std::invalid_argument("line " + std::to_string(number) + ": " + what);
    };
    if (fields.size() != 2) fail("expected 'milliseconds inputs', found '" + line + "'");
    const auto at = WholeNumber(fields[0]);
    if (!at || *at > 24ull * 3600 * 1000) fail("'" + fields[0] + "' is no time in milliseconds");
    const auto inputs = WholeNumber(fields[1]);
    if (!inputs || *inputs > 0xFF) fail("'" + fields[1] + "' is no inputs byte (0 to 255)");
    steps.push_back({std::chrono::milliseconds(*at), static_cast<std::uint8_t>(*inputs)});
  }
  // Steps with equal times keep their order in the text, so the later line has the last word.
  std::stable_sort(steps.begin(), steps.end(),
                   [](const ScriptStep& a, const ScriptStep& b) { return a.at < b.at; });
  return steps;
}

// An empty name makes a pseudo-terminal, anything else opens that port; failure throws. Replug
// comes through here too, with an empty name.
ModuleSimulator::Endpoint ModuleSimulator::OpenEndpoint(const std::string& device) {
  Endpoint endpoint;
  if (!device.empty()) {
    // A real port on a bench wired with a null-modem cable: opened and set up exactly as
    // the tester opens its own, held exclusively.
    serial::PosixSerialDevice port;
    const auto opened = port.Open(device);
    if (opened.handle == serial::kInvalidPortHandle) {
      throw std::runtime_error("cannot open " + device + ": " + std::strerror(opened.error));
    }
    // Owned before Configure runs, so that a throw below closes the port.
    endpoint.fd = Descriptor(static_cast<int>(opened.handle));
    endpoint.device = device;
    const auto configured = port.Configure(opened.handle);
    if (configured.status != serial::SerialDevice::ConfigureStatus::kDone) {
      throw std::runtime_error("cannot configure " + device + ": " +
                               std::strerror(configured.error));
    }
    return endpoint;
  }
  int module_end = -1;
  int tester_end = -1;
  char name[128] = {};
  if (::openpty(&module_end, &tester_end, name, nullptr, nullptr) != 0) {
    throw std::runtime_error(std::string("cannot make a pseudo-terminal: ") + std::strerror(errno));
  }
  endpoint.fd = Descriptor(module_end);
  // Holding the tester's end open keeps the line alive while no tester has it open; without it,
  // reads on the module's end would fail once a tester closed.
  endpoint.keep_open = Descriptor(tester_end);
  // The module's end of a cable is raw: nothing it sends is echoed back to it.
  termios settings{};
  ::tcgetattr(tester_end, &settings);
  ::cfmakeraw(&settings);
  ::tcsetattr(tester_end, TCSANOW, &settings);
  // Reads and writes happen under mutex_, so a full or empty line must return at once rather than
  // hold up the other threads.
  SetNonBlocking(module_end);
  ::fcntl(tester_end, F_SETFD, FD_CLOEXEC);
  endpoint.device = name;
  endpoint.pty = true;
  return endpoint;
}

ModuleSimulator::LinkFolder::~LinkFolder() {
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string ModuleSimulator::LinkFolder::Link(const char* name, const std::string& device) const {
  const std::string link = folder_ + "/" + name;
  std::filesystem::create_symlink(device, link);
  return link;
}

std::string ModuleSimulator::PathOf(const Endpoint& endpoint, const std::string& asked,
                                    const LinkFolder& links, const char* name) {
  // Pseudo-terminals get stable names of their own, so that a line pulled and plugged in
  // again comes back under the same name, as a USB adapter does.
  return endpoint.pty ? links.Link(name, endpoint.device) : asked;
}

// Neither end blocks: the reader drains until the pipe is empty, and a writer that finds it full
// may give up, since the bytes inside already wake Run.
std::pair<Descriptor, Descriptor> ModuleSimulator::WakePipe() {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  return {Descriptor(ends[0]), Descriptor(ends[1])};
}

ModuleSimulator::ModuleSimulator(const Ports& ports)
    : alarm_(OpenEndpoint(ports.alarm)),
      relay_(OpenEndpoint(ports.relay)),
      links_(alarm_.pty || relay_.pty ? LinkFolder(MakePtyDirectory()) : LinkFolder()),
      alarm_path_(PathOf(alarm_, ports.alarm, links_, "alarm")),
      relay_path_(PathOf(relay_, ports.relay, links_, "relay")),
      wake_(WakePipe()) {
  thread_ = std::thread([this] { Run(); });
}

ModuleSimulator::~ModuleSimulator() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  Wake();
  thread_.join();
  // The lines, the links and their folder go with the members that hold them.
}

void ModuleSimulator::Wake() {
  const char nudge = 1;
  [[maybe_unused]] const auto ignored = ::write(wake_.second.get(), &nudge, 1);
}

void ModuleSimulator::SetInputs(std::uint8_t inputs) {
  std::lock_guard lock(mutex_);
  if (inputs != inputs_) inputs_changed_at_ = Clock::now();
  inputs_ = inputs;
}

std::uint8_t ModuleSimulator::Inputs() const {
  std::lock_guard lock(mutex_);
  return inputs_;
}

void ModuleSimulator::SetAlarmBehaviour(const AlarmBehaviour& behaviour) {
  std::lock_guard lock(mutex_);
  behaviour_ = behaviour;
}

// From then on an answered poll overwrites inputs_ with the jig's reading, whatever SetInputs or a
// script put there.
void ModuleSimulator::PlaceOnJig(const JigSettings& settings) {
  std::lock_guard lock(mutex_);
  jig_.emplace(settings);
  // A new jig starts with its relays off, so the byte last received is replayed: relays that are
  // on travel and count one operation.
  jig_->Command(relays_, Clock::now());
}

void ModuleSimulator::RunScript(std::vector<ScriptStep> steps) {
  {
    std::lock_guard lock(mutex_);
    script_ = std::move(steps);
    script_next_ = 0;
    script_start_ = Clock::now();
  }
  Wake();
}

std::uint8_t ModuleSimulator::Relays() const {
  std::lock_guard lock(mutex_);
  return relays_;
}

std::vector<std::pair<Clock::time_point, std::uint8_t>> ModuleSimulator::RelayBytes(
    std::size_t first) const {
  std::lock_guard lock(mutex_);
  if (first >= relay_bytes_.size()) return {};
  return {relay_bytes_.begin() + static_cast<std::ptrdiff_t>(first), relay_bytes_.end()};
}

std::size_t ModuleSimulator::RelayByteCount() const {
  std::lock_guard lock(mutex_);
  return relay_bytes_.size();
}

void ModuleSimulator::ClearHistory() {
  std::lock_guard lock(mutex_);
  relay_bytes_.clear();
  relay_bytes_.shrink_to_fit();
  traffic_.clear();
}

std::vector<Traffic> ModuleSimulator::TakeTraffic() {
  std::lock_guard lock(mutex_);
  return std::exchange(traffic_, {});
}

Clock::time_point ModuleSimulator::InputsChangedAt() const {
  std::lock_guard lock(mutex_);
  return inputs_changed_at_;
}

std::size_t ModuleSimulator::PollsAnswered() const {
  std::lock_guard lock(mutex_);
  return polls_answered_;
}

std::size_t ModuleSimulator::AlarmBytesReceived() const {
  std::lock_guard lock(mutex_);
  return alarm_bytes_received_;
}

std::size_t ModuleSimulator::AlarmBytesSent() const {
  std::lock_guard lock(mutex_);
  return alarm_bytes_sent_;
}

void ModuleSimulator::SendOnAlarmLine(const std::vector<std::uint8_t>& bytes) {
  std::lock_guard lock(mutex_);
  // Goes out at once, ahead of replies still waiting for their time.
  SendToTester(bytes.data(), bytes.size(), Clock::now());
}

// Hands the work to Run, which is the thread that polls the descriptors, and waits until the
// request is cleared. That happens for a line that cannot be unplugged as well, so the wait ends;
// called from Run's own thread it would not.
void ModuleSimulator::Unplug(Line line) {
  std::unique_lock lock(mutex_);
  unplug_request_ = line;
  lock.unlock();
  Wake();
  lock.lock();
  unplugged_.wait(lock, [this] { return !unplug_request_.has_value(); });
}

void ModuleSimulator::DoUnplug(Line line) {
  Endpoint& endpoint = line == Line::kAlarm ? alarm_ : relay_;
  if (!endpoint.pty || !endpoint.fd.open()) return;
  std::filesystem::remove(line == Line::kAlarm ? alarm_path_ : relay_path_);
  endpoint.fd.Reset();
  endpoint.keep_open.Reset();
  if (line == Line::kAlarm) pending_.clear();
}

bool ModuleSimulator::CanUnplug(Line line) const {
  std::lock_guard lock(mutex_);
  return (line == Line::kAlarm ? alarm_ : relay_).pty;
}

void ModuleSimulator::Replug(Line line) {
  {
    std::lock_guard lock(mutex_);
    Endpoint& endpoint = line == Line::kAlarm ? alarm_ : relay_;
    if (!endpoint.pty || endpoint.fd.open()) return;
    // The system may give the new terminal another name, so the link is made again under the old
    // path. The endpoint is replaced only after both steps worked; a throw leaves it unplugged.
    Endpoint fresh = OpenEndpoint("");
    std::filesystem::create_symlink(fresh.device, line == Line::kAlarm ? alarm_path_ : relay_path_);
    endpoint = std::move(fresh);
  }
  Wake();
}

void ModuleSimulator::Log(Clock::time_point at, Line line, Direction direction, std::uint8_t byte) {
  if (traffic_.size() >= kTrafficKept)
    traffic_.erase(traffic_.begin(), traffic_.begin() + kTrafficKept / 2);
  traffic_.push_back({at, line, direction, byte});
}

void ModuleSimulator::ServeAlarm(Clock::time_point now) {
  std::uint8_t chunk[256];
  // A failed read gives -1 and the loop is skipped; bytes beyond 256 stay for the next round.
  const ssize_t got = ::read(alarm_.fd.get(), chunk, sizeof chunk);
  for (ssize_t i = 0; i < got; ++i) {
    Log(now, Line::kAlarm, Direction::kToModule, chunk[i]);
    ++alarm_bytes_received_;
    if (behaviour_.echo) SendToTester(&chunk[i], 1, now);
    if (chunk[i] != protocol::kPollRequest || behaviour_.silent) continue;
    // With a limit of 3 the first three polls are answered and later ones left without a reply.
    if (behaviour_.answer_polls && polls_answered_ >= *behaviour_.answer_polls) continue;
    if (jig_) inputs_ = jig_->Read(now);
    PendingReply reply{now + behaviour_.reply_delay, {}};
    // The level is fixed when the poll arrives, not when the reply is due. Two extra replies make
    // 1 + 2 = 3 copies, with the garbage after them.
    reply.bytes.assign(1 + behaviour_.extra_replies, inputs_);
    reply.bytes.insert(reply.bytes.end(), behaviour_.garbage.begin(), behaviour_.garbage.end());
    pending_.push_back(std::move(reply));
    ++polls_answered_;
    if (behaviour_.flip_after_reply != 0) {
      // Changed only after the reply is built: with 0x0F and a flip of 0x01, this reply says 0x0F
      // and the next 0x0E unless something else sets the inputs.
      inputs_ ^= behaviour_.flip_after_reply;
      inputs_changed_at_ = now;
    }
  }
}

void ModuleSimulator::ServeRelay(Clock::time_point now) {
  std::uint8_t chunk[256];
  const ssize_t got = ::read(relay_.fd.get(), chunk, sizeof chunk);
  for (ssize_t i = 0; i < got; ++i) {
    Log(now, Line::kRelay, Direction::kToModule, chunk[i]);
    relays_ = chunk[i];
    relay_bytes_.emplace_back(now, chunk[i]);
    if (jig_) jig_->Command(chunk[i], now);
  }
}

void ModuleSimulator::SendDueReplies(Clock::time_point now) {
  // Only the front is looked at, so replies leave in the order of their polls even if a later one
  // has a shorter delay.
  while (!pending_.empty() && pending_.front().due <= now) {
    const auto& bytes = pending_.front().bytes;
    SendToTester(bytes.data(), bytes.size(), now);
    pending_.pop_front();
  }
}

void ModuleSimulator::SendToTester(const std::uint8_t* bytes, std::size_t count,
                                   Clock::time_point now) {
  const ssize_t sent = alarm_.fd.open() ? ::write(alarm_.fd.get(), bytes, count) : -1;
  // Only what the line took is logged and counted.
  for (ssize_t i = 0; i < sent; ++i) {
    Log(now, Line::kAlarm, Direction::kFromModule, bytes[i]);
    ++alarm_bytes_sent_;
  }
}

void ModuleSimulator::ApplyDueScript(Clock::time_point now) {
  // A late round catches up on each step that is due, and the change is stamped with the round's
  // time, not the planned one.
  while (script_next_ < script_.size() && script_start_ + script_[script_next_].at <= now) {
    if (script_[script_next_].inputs != inputs_) inputs_changed_at_ = now;
    inputs_ = script_[script_next_].inputs;
    ++script_next_;
  }
}

Clock::time_point ModuleSimulator::NextDeadline() const {
  // max() stands for nothing to wait for, and Run then polls without a timeout.
  Clock::time_point next = Clock::time_point::max();
  if (!pending_.empty()) next = pending_.front().due;
  if (script_next_ < script_.size())
    next = std::min(next, script_start_ + script_[script_next_].at);
  return next;
}

void ModuleSimulator::Run() {
  for (;;) {
    pollfd fds[3] = {{wake_.first.get(), POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
    // Replies are timed to the microsecond, closer than poll()'s milliseconds allow.
    timespec timeout{};
    bool timed = false;
    {
      // Held only to read the state: the wait itself runs unlocked, or the public methods would
      // stall for its length.
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      // An unplugged line has -1 here, which poll skips.
      fds[1].fd = alarm_.fd.get();
      fds[2].fd = relay_.fd.get();
      const auto next = NextDeadline();
      if (next != Clock::time_point::max()) {
        const auto left = std::max(Clock::duration::zero(), next - Clock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        // An overdue deadline waits zero; 2.5 s splits into 2 s and 500000000 ns.
        timeout = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        timed = true;
      }
    }
    ::ppoll(fds, 3, timed ? &timeout : nullptr, nullptr);
    const auto now = Clock::now();
    // A real port that failed keeps reporting it; do not spin on it.
    const short failed = POLLERR | POLLHUP | POLLNVAL;
    if (((fds[1].revents & failed) && !(fds[1].revents & POLLIN)) ||
        ((fds[2].revents & failed) && !(fds[2].revents & POLLIN))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(mutex_);
    if (fds[0].revents & POLLIN) {
      char drain[64];
      while (::read(wake_.first.get(), drain, sizeof drain) > 0) {
      }
    }
    if (unplug_request_) {
      DoUnplug(*unplug_request_);
      unplug_request_.reset();
      unplugged_.notify_all();
    }
    // Descriptors may have been swapped by Unplug/Replug while polling.
    if (fds[1].fd == alarm_.fd.get() && alarm_.fd.open() && (fds[1].revents & POLLIN)) {
      ServeAlarm(now);
    }
    if (fds[2].fd == relay_.fd.get() && relay_.fd.open() && (fds[2].revents & POLLIN)) {
      ServeRelay(now);
    }
    // Polls were read first, so one arriving in the same round as a script step still gets the old
    // inputs. Replies go last, which lets one with no delay leave in this round.
    ApplyDueScript(now);
    SendDueReplies(now);
  }
}

}  // namespace kovit::simulator
