#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/module_protocol.h"
#include "tools/simulator/descriptor.h"
#include "tools/simulator/jig.h"

namespace kovit::simulator {

using Clock = std::chrono::steady_clock;

enum class Line { kAlarm, kRelay };
enum class Direction { kToModule, kFromModule };

// One byte that crossed a line, seen from the module's side.
struct Traffic {
  Clock::time_point at;
  Line line;
  Direction direction;
  std::uint8_t byte;
};

// How the alarm module answers a poll; the defaults are a healthy module.
struct AlarmBehaviour {
  // From sending the poll to sending the reply: by default what the poll and the reply
  // take on a real line, which a pseudo-terminal does not delay.
  std::chrono::microseconds reply_delay = 2 * protocol::kByteTime;
  bool silent = false;                // answers nothing
  int extra_replies = 0;              // sends its state this many more times per poll
  std::vector<std::uint8_t> garbage;  // sent after each reply
  // Inputs flipped by this mask once a poll is answered, so that every reply differs
  // from the one before: an input changing on every poll.
  std::uint8_t flip_after_reply = 0;
  // Stops answering for good once it has answered this many polls.
  std::optional<std::size_t> answer_polls{};
  // The line sends back every byte the tester sends on it, as a two-wire RS-485 converter
  // does: each poll comes back ahead of its reply.
  bool echo = false;
};

// A timed change of the alarm inputs, relative to when the script starts.
struct ScriptStep {
  std::chrono::milliseconds at;
  std::uint8_t inputs;
};

// Reads "milliseconds inputs" lines (inputs in hex or decimal, '#' starts a comment).
// Throws std::invalid_argument naming the line and what is wrong with it.
std::vector<ScriptStep> ParseScript(const std::string& text);

// Plays the two modules on the far end of two serial lines: the alarm module answers
// every 0xAA with its input byte, the relay module takes every byte as its new state.
// By default the lines are pseudo-terminals it creates; the tester opens AlarmPath() and
// RelayPath(). Runs on its own thread; every method may be called from any thread.
class ModuleSimulator {
 public:
  struct Ports {
    std::string alarm;  // a serial device to play on; empty = create a pseudo-terminal
    std::string relay;
  };

  ModuleSimulator() : ModuleSimulator(Ports{}) {}
  explicit ModuleSimulator(const Ports& ports);
  ~ModuleSimulator();
  ModuleSimulator(const ModuleSimulator&) = delete;
  ModuleSimulator& operator=(const ModuleSimulator&) = delete;

  // The path the tester opens for each module: fixed for the simulator's life, whatever
  // Unplug and Replug do to the line behind it (a pseudo-terminal's is a link of its own).
  const std::string& AlarmPath() const { return alarm_path_; }
  const std::string& RelayPath() const { return relay_path_; }

  void SetInputs(std::uint8_t inputs);
  std::uint8_t Inputs() const;
  void SetAlarmBehaviour(const AlarmBehaviour& behaviour);
  void RunScript(std::vector<ScriptStep> steps);
  // The two modules sit on a jig: the alarm inputs follow the relays through its wiring,
  // rather than being set.
  void PlaceOnJig(const JigSettings& settings);

  std::uint8_t Relays() const;
  // The bytes the relay module received, in order, with when each arrived, from the
  // `first`-th on.
  std::vector<std::pair<Clock::time_point, std::uint8_t>> RelayBytes(std::size_t first = 0) const;
  std::size_t RelayByteCount() const;
  // Forgets the relay bytes and traffic gathered so far, for runs that go on for hours.
  void ClearHistory();
  // Takes the traffic log gathered since the last call.
  std::vector<Traffic> TakeTraffic();
  // When the inputs last changed.
  Clock::time_point InputsChangedAt() const;
  std::size_t PollsAnswered() const;
  // Bytes that crossed the alarm line, each way, since the start: what a test waits on.
  std::size_t AlarmBytesReceived() const;
  std::size_t AlarmBytesSent() const;
  // The alarm line carries these bytes to the tester at once, unasked: noise, or a second
  // device on the line. Sent when this returns.
  void SendOnAlarmLine(const std::vector<std::uint8_t>& bytes);

  // Pulls or reconnects the cable of one line (pseudo-terminals only): the tester's side
  // sees the device fail until it is chosen again after Replug.
  // Unplug returns once the line is dead for the tester.
  void Unplug(Line line);
  void Replug(Line line);
  // Only a pseudo-terminal line can be pulled; a real port's cable is pulled by hand.
  bool CanUnplug(Line line) const;

 private:
  struct Endpoint {
    Descriptor fd;         // the module's end
    Descriptor keep_open;  // the tester's end, held so the line never hangs up
    std::string device;    // a pseudo-terminal's own name (/dev/pts/N), or the real port
    bool pty = false;
  };
  // The folder of a pseudo-terminal's stable link, made by the simulator and removed with it.
  class LinkFolder {
   public:
    LinkFolder() = default;  // none: no line is a pseudo-terminal
    explicit LinkFolder(std::string folder) : folder_(std::move(folder)) {}
    ~LinkFolder();
    LinkFolder(const LinkFolder&) = delete;
    LinkFolder& operator=(const LinkFolder&) = delete;
    // Links `name` in the folder to `device`; the link's path.
    std::string Link(const char* name, const std::string& device) const;

   private:
    std::string folder_;
  };
  struct PendingReply {
    Clock::time_point due;
    std::vector<std::uint8_t> bytes;
  };

  static Endpoint OpenEndpoint(const std::string& device);
  static std::string PathOf(const Endpoint& endpoint, const std::string& asked,
                            const LinkFolder& links, const char* name);
  static std::pair<Descriptor, Descriptor> WakePipe();
  void SendToTester(const std::uint8_t* bytes, std::size_t count, Clock::time_point now);
  void Run();
  void Wake();
  void ServeAlarm(Clock::time_point now);
  void ServeRelay(Clock::time_point now);
  void SendDueReplies(Clock::time_point now);
  void ApplyDueScript(Clock::time_point now);
  Clock::time_point NextDeadline() const;
  void DoUnplug(Line line);
  void Log(Clock::time_point at, Line line, Direction direction, std::uint8_t byte);

  // Made in this order, and undone in the reverse order by their own destructors, so that a
  // constructor that throws half-way leaves no descriptor open and no link behind.
  Endpoint alarm_;
  Endpoint relay_;
  LinkFolder links_;
  const std::string alarm_path_;
  const std::string relay_path_;
  std::pair<Descriptor, Descriptor> wake_;  // read end, write end

  mutable std::mutex mutex_;
  std::uint8_t inputs_ = 0;
  Clock::time_point inputs_changed_at_ = Clock::now();
  AlarmBehaviour behaviour_;
  std::optional<Jig> jig_;
  std::deque<PendingReply> pending_;
  std::vector<ScriptStep> script_;
  std::size_t script_next_ = 0;
  Clock::time_point script_start_;
  std::uint8_t relays_ = 0;
  std::vector<std::pair<Clock::time_point, std::uint8_t>> relay_bytes_;
  std::vector<Traffic> traffic_;
  std::size_t polls_answered_ = 0;
  std::size_t alarm_bytes_received_ = 0;
  std::size_t alarm_bytes_sent_ = 0;
  bool stopping_ = false;
  // Asked of the simulator's thread: a descriptor that thread is polling only really
  // closes, and hangs the line up, once that thread lets go of it.
  std::optional<Line> unplug_request_;
  std::condition_variable unplugged_;

  std::thread thread_;
};

}  // namespace kovit::simulator
