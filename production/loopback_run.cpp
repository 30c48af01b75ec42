#include "production/loopback_run.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <array>
#include <span>
#include <thread>

#include "production/diagnosis.h"
#include "production/line_faults.h"
#include "serial/failure_texts.h"
#include "serial/system_serial.h"

namespace kovit::production {

using namespace kovit::record;  // the run fills in the model's types throughout

namespace {

using serial::PortHandle;
using serial::SerialDevice;
using Status = SerialDevice::ReadStatus;

// The most of what a line carried unasked that its ERROR shows; one more is read, to say
// whether there was more.
constexpr std::size_t kBytesShown = 16;

std::string SystemText(int code) {
  return code == 0 ? std::string() : serial::SystemErrorText(code);
}

class Run {
 public:
  Run(SerialDevice& device, const JigSetup& setup, const std::atomic<bool>& stop,
      const StepReport& report, const LatencyReport& latency_report)
      : device_(device),
        setup_(setup),
        stop_(stop),
        report_(report),
        latency_report_(latency_report) {}

  RunResult Go() {
    result_.started = std::chrono::system_clock::now();
    result_.utc_offset_s = QDateTime::currentDateTime().offsetFromUtc();
    result_.zone = QTimeZone::systemTimeZoneId().toStdString();
    if (Open()) {
      Sequence();
      SwitchEverythingOff();
    }
    Close();
    result_.ended = std::chrono::system_clock::now();
    if (!round_trips_.empty()) {
      std::nth_element(round_trips_.begin(), round_trips_.begin() + round_trips_.size() / 2,
                       round_trips_.end());
      result_.resolution = round_trips_[round_trips_.size() / 2];
    }
    Judge();
    return std::move(result_);
  }

 private:
  struct Failure {
    std::string text;
    int code = 0;
  };

  bool Open() {
    for (auto [port, handle, name] : {std::tuple{&setup_.alarm_port, &alarm_, "alarm"},
                                      std::tuple{&setup_.relay_port, &relay_, "relay"}}) {
      const auto opened = device_.Open(*port);
      if (opened.handle == serial::kInvalidPortHandle) {
        return Fail("open", {std::string("cannot open the ") + name + " module's port " + *port +
                                 ": " + SystemText(opened.error),
                             opened.error});
      }
      *handle = opened.handle;
      const auto configured = device_.Configure(*handle);
      if (configured.status != SerialDevice::ConfigureStatus::kDone) {
        const std::string text = configured.status == SerialDevice::ConfigureStatus::kGetStateFailed
                                     ? serial::texts::GetStateFailed(configured.error)
                                     : serial::texts::SetStateFailed(configured.error);
        return Fail("open", {std::string("cannot set up the ") + name + " module's port " + *port +
                                 ": " + text + " (" + SystemText(configured.error) + ")",
                             configured.error});
      }
    }
    return true;
  }

  void Sequence() {
    if (!Write(relay_, protocol::kAllRelaysOff, "start")) return;
    if (!FirstPoll()) return;
    const auto patterns = Patterns(setup_.patterns);
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      if (Stopped()) return;
      StepResult step = Step(static_cast<int>(i + 1), patterns[i]);
      if (result_.error || aborted_) return;
      result_.steps.push_back(step);
      if (report_) report_(result_.steps.back(), static_cast<int>(patterns.size()));
    }
  }

  // The alarm module must answer before anything is judged: silence is a station's
  // problem, not a unit's.
  bool FirstPoll() {
    probing_ = true;
    const auto until = Clock::now() + setup_.limits.step;
    while (Clock::now() < until) {
      if (Stopped()) return false;
      const auto reply = Poll("first poll");
      if (!reply.ok) return false;
      if (reply.byte) return MeasureLatency();
    }
    // A relay module on the alarm port took the polls as relay states (relays 2, 4, 6 and
    // 8 on): both ports hear all-off before the run ends.
    off_on_both_ = true;
    return Fail("first poll", {"no reply from the alarm module on " + setup_.alarm_port +
                                   ": the modules may be unpowered, or the two ports swapped",
                               0});
  }

  // A few polls with nothing moving: the adapter's share of every reply.
  bool MeasureLatency() {
    constexpr int kPolls = 5;
    round_trips_.clear();
    for (int i = 0; i < kPolls; ++i) {
      if (Stopped()) return false;
      if (!Poll("first poll").ok) return false;
    }
    probing_ = false;
    if (round_trips_.empty()) return true;
    KeepLatency(round_trips_);
    if (latency_report_) latency_report_(result_.latency);
    return true;
  }

  void KeepLatency(std::vector<Micros> trips) {
    std::sort(trips.begin(), trips.end());
    result_.latency = {trips.front(), trips[trips.size() / 2], trips.back()};
  }

  struct Reply {
    bool ok = true;  // false: the run has ended with an error
    std::optional<std::uint8_t> byte;
    Clock::time_point sent;  // the poll: the module samples its inputs after this
    Clock::time_point at;    // the reply: the module sampled them before this
  };

  static Reply Broken() { return {false, {}, {}, {}}; }

  // One poll and the wait for its reply: the one byte that arrives while the poll is
  // outstanding. A byte that arrives while none is, is never a reply: it is the late reply
  // of a poll that went unanswered, or the line's own.
  Reply Poll(const std::string& where) {
    if (!TakeUnasked(where)) return Broken();
    if (!Write(alarm_, protocol::kPollRequest, where)) return Broken();
    const auto sent = Clock::now();
    last_sent_ = sent;
    std::array<std::uint8_t, kBytesShown + 1> buffer{};
    const auto got = device_.ReadWithin(alarm_, buffer, setup_.limits.reply);
    const auto at = Clock::now();
    if (!ReadWent(got, where)) return Broken();
    if (got.status != Status::kRead) return Unanswered(where, sent);
    // An echo of the poll cannot be told by its value (0xAA is an input state too), only by
    // the count: two bytes for one poll.
    if (got.count > 1) {
      Unasked(where, buffer, got.count);
      return Broken();
    }
    unanswered_ = false;
    round_trips_.push_back(std::chrono::duration_cast<Micros>(at - sent));
    return {true, buffer[0], sent, at};
  }

  // The poll's time-out passed: its reply may still come, and is waited for with no poll
  // outstanding, so that it is never taken for the next poll's.
  Reply Unanswered(const std::string& where, Clock::time_point sent) {
    unanswered_ = true;
    std::array<std::uint8_t, kBytesShown + 1> buffer{};
    const auto late = device_.ReadWithin(alarm_, buffer, setup_.limits.reply);
    const auto at = Clock::now();
    if (!ReadWent(late, where)) return Broken();
    if (late.status == Status::kRead) {
      if (late.count > 1) {
        Unasked(where, buffer, late.count);
        return Broken();
      }
      if (!LateReply(where, std::chrono::duration_cast<Micros>(at - sent))) return Broken();
    }
    return {true, std::nullopt, sent, at};
  }

  // What waits before a poll goes out. Right after an unanswered poll one byte is its late
  // reply; anything else is the line's.
  bool TakeUnasked(const std::string& where) {
    std::array<std::uint8_t, kBytesShown + 1> buffer{};
    const auto waiting = device_.ReadUpTo(alarm_, buffer);
    if (!ReadWent(waiting, where)) return false;
    if (waiting.status != Status::kRead) return true;
    if (waiting.count == 1 && unanswered_) {
      return LateReply(where, std::chrono::duration_cast<Micros>(Clock::now() - last_sent_));
    }
    return Unasked(where, buffer, waiting.count);
  }

  bool Unasked(const std::string& where, std::span<const std::uint8_t> buffer, int count) {
    const auto shown = std::min<std::size_t>(static_cast<std::size_t>(count), kBytesShown);
    return Fail(where, {UnaskedBytesText(setup_.alarm_port, buffer.first(shown),
                                         static_cast<std::size_t>(count) > kBytesShown),
                        0});
  }

  // A reply after the time-out says the latency is near it: one while the latency is
  // measured, or a second in the run, and no reply can be trusted to be its poll's.
  bool LateReply(const std::string& where, Micros latency) {
    unanswered_ = false;  // that poll has had its answer
    ++late_replies_;
    if (!probing_ && late_replies_ < 2) return true;
    if (probing_) {
      std::vector<Micros> trips = round_trips_;
      trips.push_back(latency);
      KeepLatency(std::move(trips));
    }
    return Fail(where,
                {LateReplyText(setup_.alarm_port, latency, setup_.limits.reply, late_replies_), 0});
  }

  bool ReadWent(const SerialDevice::ReadManyResult& read, const std::string& where) {
    switch (read.status) {
      case Status::kRead:
      case Status::kNothingWaiting:
        return true;
      case Status::kEventFailed:
        return Fail(where, {serial::texts::kReadEventFailed, read.error});
      case Status::kStatusFailed:
        return Fail(where, {std::string(serial::texts::kStatusFailed) + " " + setup_.alarm_port +
                                ": " + SystemText(read.error),
                            read.error});
      case Status::kReadFailed:
        return Fail(where, {std::string(serial::texts::kReadFailed) + " " + setup_.alarm_port +
                                ": " + SystemText(read.error),
                            read.error});
    }
    return true;
  }

  StepResult Step(int index, std::uint8_t relays) {
    StepResult step;
    step.index = index;
    step.relays = relays;
    step.expected = setup_.wiring.Expected(relays);
    const std::string where = "step " + std::to_string(index);
    for (int c = 0; c < protocol::kChannels; ++c) {
      step.channels[c].expected = protocol::TestBit(step.expected, c);
    }
    const auto commanded = Clock::now();
    if (!Write(relay_, relays, where)) return step;

    std::array<bool, protocol::kChannels> matching{};
    std::array<bool, protocol::kChannels> matched_once{};
    std::array<Clock::time_point, protocol::kChannels> run_start{};
    // The send of the last poll that saw each channel's old level, and its value when the
    // channel's final run of matching reads began: the earliest it can have settled.
    std::array<Clock::time_point, protocol::kChannels> last_old{};
    std::array<Clock::time_point, protocol::kChannels> run_after{};
    last_old.fill(commanded);
    int run = 0;
    Clock::time_point whole_run_start;
    const auto until = commanded + setup_.limits.step;
    while (Clock::now() < until) {
      if (Stopped()) return step;
      ++step.polls;
      const Reply reply = Poll(where);
      if (!reply.ok) return step;
      if (!reply.byte) continue;
      ++step.replies;
      step.read = *reply.byte;
      for (int c = 0; c < protocol::kChannels; ++c) {
        ChannelMeasurement& m = step.channels[c];
        m.read = protocol::TestBit(*reply.byte, c);
        const bool match = m.read == m.expected;
        if (match && !matching[c]) {
          run_start[c] = reply.at;
          run_after[c] = last_old[c];
        }
        if (!match) last_old[c] = reply.sent;
        if (!match && matching[c]) ++m.chatter;
        matched_once[c] = matched_once[c] || match;
        matching[c] = match;
      }
      // The inputs still showing the last step's reading prove nothing about this step's
      // relays: they may not have moved yet (two swapped channels read a walking bit's next
      // step before their relays move).
      const bool unmoved = last_read_ && *reply.byte == *last_read_;
      if (*reply.byte == step.expected && !unmoved) {
        if (run++ == 0) whole_run_start = reply.at;
      } else {
        run = 0;
      }
      if (run >= setup_.limits.confirm_reads) {
        step.confirmed = true;
        step.settle = std::chrono::duration_cast<Micros>(whole_run_start - commanded);
        break;
      }
    }
    for (int c = 0; c < protocol::kChannels; ++c) {
      if (matching[c]) {
        step.channels[c].settle = std::chrono::duration_cast<Micros>(run_start[c] - commanded);
        step.channels[c].settled_after =
            std::chrono::duration_cast<Micros>(run_after[c] - commanded);
      }
    }
    step.duration = std::chrono::duration_cast<Micros>(Clock::now() - commanded);
    last_read_ = step.read;
    if (step.replies == 0) {
      Fail(where, {"the alarm module on " + setup_.alarm_port + " stopped answering", 0});
    }
    return step;
  }

  bool Write(PortHandle port, std::uint8_t byte, const std::string& where) {
    const auto written = device_.WriteByte(port, byte);
    if (written.status == SerialDevice::WriteStatus::kWritten) {
      result_.wrote_to_ports = true;
      return true;
    }
    return Fail(where, WriteFailure(port, written));
  }

  Failure WriteFailure(PortHandle port, const SerialDevice::WriteResult& written) const {
    const std::string& name = port == alarm_ ? setup_.alarm_port : setup_.relay_port;
    return {written.status == SerialDevice::WriteStatus::kEventFailed
                ? std::string(serial::texts::kWriteEventFailed)
                : "cannot write to " + name + ": " + SystemText(written.error),
            written.error};
  }

  // A run that cannot be sure its relays are off is no PASS, whatever its steps measured:
  // the unit may go on to packing with its relays on.
  void SwitchEverythingOff() {
    std::vector<PortHandle> ports{relay_};
    if (off_on_both_) ports.push_back(alarm_);
    for (const PortHandle port : ports) {
      const auto written = device_.WriteByte(port, protocol::kAllRelaysOff);
      if (written.status == SerialDevice::WriteStatus::kWritten) continue;
      const Failure failure = WriteFailure(port, written);
      const std::string left_on = "the relays may still be on: switching them off failed: ";
      if (result_.error) {
        result_.error->text += "; " + left_on + failure.text;
      } else {
        relays_left_on_ = true;
        Fail("end", {left_on + failure.text, failure.code});
      }
    }
  }

  void Close() {
    for (PortHandle port : {alarm_, relay_}) {
      if (port != serial::kInvalidPortHandle) device_.Close(port);
    }
  }

  bool Stopped() {
    aborted_ = aborted_ || stop_.load();
    return aborted_;
  }

  // Records the first failure that ends the run; always false, for the caller to return.
  bool Fail(const std::string& where, Failure failure) {
    if (!result_.error) result_.error = RunError{where, failure.text, failure.code};
    return false;
  }

  void Judge() {
    for (StepResult& step : result_.steps) {
      for (int c = 0; c < protocol::kChannels; ++c) {
        step.channels[c].verdict = Verdict(step, c, setup_.limits);
      }
    }
    if (result_.error && !relays_left_on_) {
      result_.outcome = Outcome::kError;
      return;
    }
    result_.outcome = Measured();
    // Kept beside the ERROR, never shown as the verdict; the faults stay the verdict's.
    if (relays_left_on_) {
      result_.measured_outcome = result_.outcome;
      result_.outcome = Outcome::kError;
      result_.faults.clear();
      result_.first_failing_step = 0;
    }
  }

  // The outcome the steps alone show.
  Outcome Measured() {
    if (aborted_) return Outcome::kAborted;
    result_.faults = Diagnose(result_.steps, setup_.limits);
    for (const StepResult& step : result_.steps) {
      if (!step.confirmed) {
        result_.first_failing_step = step.index;
        break;
      }
    }
    for (const Fault& fault : result_.faults) {
      if (result_.first_failing_step == 0 || fault.first_step < result_.first_failing_step) {
        result_.first_failing_step = fault.first_step;
      }
    }
    return result_.first_failing_step == 0 ? Outcome::kPass : Outcome::kFail;
  }

  SerialDevice& device_;
  const JigSetup& setup_;
  const std::atomic<bool>& stop_;
  const StepReport& report_;
  const LatencyReport& latency_report_;
  PortHandle alarm_ = serial::kInvalidPortHandle;
  PortHandle relay_ = serial::kInvalidPortHandle;
  bool off_on_both_ = false;
  bool relays_left_on_ = false;  // the only error: the all-off at the end failed
  bool probing_ = false;         // the first poll and the latency's measure
  bool unanswered_ = false;      // the last poll went unanswered within its time-out
  int late_replies_ = 0;
  Clock::time_point last_sent_;
  std::optional<std::uint8_t> last_read_;  // the previous step's last reply
  bool aborted_ = false;
  std::vector<Micros> round_trips_;
  RunResult result_;
};

}  // namespace

RunResult RunLoopback(serial::SerialDevice& device, const JigSetup& setup,
                      const std::atomic<bool>& stop, const StepReport& report,
                      const LatencyReport& latency_report) {
  return Run(device, setup, stop, report, latency_report).Go();
}

}  // namespace kovit::production
