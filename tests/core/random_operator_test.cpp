// Long random sequences of everything an operator and the modules can do, checked after
// every step against a small model of what the tester must show and send.
#include <array>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "core/tester.h"
#include "core/texts.h"
#include "protocol/module_protocol.h"
#include "tests/support/scripted_device.h"
#include "tests/support/tester_rig.h"

namespace kovit::testing {
namespace {

using protocol::TestBit;
using ReadStatus = serial::SerialDevice::ReadStatus;

constexpr serial::PortHandle kAlarm = 3;
constexpr serial::PortHandle kRelay = 4;

// What the tester must hold, derived the simple way.
struct Model {
  bool running = false;
  bool manual = true;
  // Slot 0 is unused, so inputs 1 to 8 index directly.
  std::array<int, 9> assigned{};  // input -> relay, 0 = none
  std::uint8_t relays = 0;
  std::uint8_t alarms = 0;
  bool alarm_open = false;
  bool relay_open = false;

  // Automatic mode locks every relay. In manual mode one assigned input is enough to lock it, and
  // several inputs may share a relay.
  bool Locked(int relay) const {
    if (!manual) return true;
    for (int input = 1; input <= 8; ++input) {
      if (assigned[input] == relay) return true;
    }
    return false;
  }
  // Any active input switches its relay on. With inputs 2 and 5 both on relay 3, an alarm byte of
  // 0x10 has only bit 4 set, yet input 5 still turns relay 3 on. A relay without inputs is never
  // wanted on.
  bool Desired(int relay) const {
    for (int input = 1; input <= 8; ++input) {
      if (assigned[input] == relay && TestBit(alarms, input - 1)) return true;
    }
    return false;
  }
};

class RandomOperator {
 public:
  explicit RandomOperator(unsigned seed) : random_(seed) {
    // Only these two names open; "gone" is absent, so choosing it fails.
    device_.opens = {{"alarm", {kAlarm, 0}}, {"relay", {kRelay, 0}}};
  }

  // One random action; returns what it did, for the failure report.
  std::string Step() {
    // Pick gives 0 to 10. Cases 0 to 7 get one share each and the default gets 8, 9 and 10, so
    // about three steps in eleven are ticks.
    switch (Pick(11)) {
      case 0: {
        const int relay = 1 + Pick(8);
        // Asks the view, not the model, as an operator could only press an enabled button. Check
        // has already compared the two after the step before.
        if (!view_.relay_buttons[relay]) return "click on locked relay " + std::to_string(relay);
        tester_.bbRelayClick(relay);
        model_.relays ^= static_cast<std::uint8_t>(1u << (relay - 1));
        return "switch relay " + std::to_string(relay);
      }
      case 1: {
        // The tester is not called in this case; the step passes without an action.
        if (model_.running) return "assignment refused while running";
        const int input = 1 + Pick(8);
        const int relay = 1 + Pick(8);
        // The handler receives only the input number, so the chosen relay must be in the view
        // before the call.
        view_.selectors[input] = relay;
        model_.assigned[input] = relay;
        tester_.cbARChange(input);
        return "assign input " + std::to_string(input) + " to relay " + std::to_string(relay);
      }
      case 2: {
        if (model_.running) return "removal refused while running";
        const int input = 1 + Pick(8);
        // The selector is left alone here: the lock check after this step shows whether the tester
        // dropped the assignment.
        tester_.cbARContextPopup(input);
        model_.assigned[input] = 0;
        return "remove input " + std::to_string(input);
      }
      case 3:
        view_.manual = model_.manual = !model_.manual;
        tester_.cbManualClick();
        return model_.manual ? "manual" : "automatic";
      case 4:
        tester_.bStartClick();
        model_.running = !model_.running;
        // Starting clears both bytes, while stopping leaves them as they were.
        if (model_.running) model_.relays = model_.alarms = 0;
        return model_.running ? "start" : "stop";
      case 5: {
        const bool good = Pick(4) != 0;
        tester_.cbAlarmsPortChange(good ? "alarm" : "gone");
        model_.alarm_open = good;
        pending_.clear();  // the new port starts purged
        return good ? "choose alarm port" : "choose a vanished alarm port";
      }
      case 6: {
        const bool good = Pick(4) != 0;
        tester_.cbRelaysPortChange(good ? "relay" : "gone");
        model_.relay_open = good;
        // Cleared for a failed choice as well, since the relay state is dropped either way.
        model_.relays = 0;
        return good ? "choose relay port" : "choose a vanished relay port";
      }
      case 7: {
        const int count = Pick(4);
        for (int i = 0; i < count; ++i) {
          const auto byte = static_cast<std::uint8_t>(Pick(256));
          pending_.push_back(byte);
          // Bytes sent to a closed port go into pending_ alone. They are never counted as read,
          // because Tick needs an open port and the choice that opens one empties the queue first.
          if (model_.alarm_open) device_.reads[kAlarm].push_back({ReadStatus::kRead, byte, 0});
        }
        return "module sends " + std::to_string(count) + " bytes";
      }
      default:
        Tick();
        return "tick";
    }
  }

  // Checks every rule; returns the broken ones.
  std::string Check(bool after_tick) const {
    std::ostringstream broken;
    for (int relay = 1; relay <= 8; ++relay) {
      if (!model_.manual && view_.relay_buttons[relay])
        broken << "relay " << relay << " switchable in automatic mode; ";
      // A button must be enabled exactly when its relay is not locked, so equal values are the
      // error.
      if (model_.manual && view_.relay_buttons[relay] == model_.Locked(relay)) {
        broken << "relay " << relay << " lock does not match its assignments; ";
      }
    }
    const auto& state = tester_.State();
    if (view_.RelayLampByte() != state.RelayByte)
      broken << "relay lamps disagree with the relay byte; ";
    if (state.RelayByte != model_.relays) broken << "relay byte differs from the model; ";
    if (state.AlarmByte != model_.alarms) broken << "alarm byte differs from the model; ";
    if (state.Running != (model_.running ? 1 : 0)) broken << "running flag; ";
    // Relays catch up with alarms, assignments and the mode only on a tick, so between ticks a
    // locked relay may rightly lag behind its inputs. Unlocked relays are left out because the
    // operator sets them.
    if (after_tick && model_.running && model_.relay_open) {
      const auto& sent = device_.written.at(kRelay);
      if (sent.empty() || sent.back() != state.RelayByte)
        broken << "last relay byte is not the state; ";
      for (int relay = 1; relay <= 8; ++relay) {
        if (model_.Locked(relay) && TestBit(state.RelayByte, relay - 1) != model_.Desired(relay)) {
          broken << "locked relay " << relay << " does not follow its inputs; ";
        }
      }
    }
    return broken.str();
  }

  bool LastWasTick() const { return last_was_tick_; }
  std::string Act() {
    const std::string what = Step();
    // The tick is recognised by its text, so no other action may return "tick", and rewording it
    // would switch off the checks made after a tick.
    last_was_tick_ = what == "tick";
    return what;
  }

 private:
  // Needs n of at least 1. The standard leaves the mapping of this distribution to the library, so
  // a seed repeats its sequence only with the same one.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  void Tick() {
    tester_.Timer1Timer();
    if (!model_.running) return;
    if (model_.alarm_open) {
      // Each byte replaces the one before it: if a tick takes 0x01 and then 0x04, the model holds
      // 0x04. Bytes beyond the limit wait for the next tick.
      for (int i = 0; i < core::kReadsPerTick && !pending_.empty(); ++i) {
        model_.alarms = pending_.front();
        pending_.erase(pending_.begin());
      }
    }
    // With the relay port closed the relay byte stays as it is, even when an input changes.
    if (model_.relay_open) {
      for (int relay = 1; relay <= 8; ++relay) {
        if (!model_.Locked(relay)) continue;
        if (model_.Desired(relay))
          protocol::SetBit(model_.relays, relay - 1);
        else
          protocol::ClearBit(model_.relays, relay - 1);
      }
    }
  }

  std::mt19937 random_;
  TesterRig<ScriptedDevice> rig_{{"alarm", "relay"}};
  ScriptedDevice& device_ = rig_.device;
  FakeView& view_ = rig_.view;
  core::Tester& tester_ = rig_.tester;
  Model model_;
  std::vector<std::uint8_t> pending_;  // replies the alarm module has sent, not yet read
  bool last_was_tick_ = false;
};

TEST(RandomOperator, EveryRuleHoldsAfterEveryStep) {
  constexpr unsigned kSeeds = 200;
  constexpr int kSteps = 2000;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    // A fresh tester and model for each seed, so a failure can be replayed from its seed alone.
    RandomOperator run(seed);
    std::vector<std::string> recent;
    for (int step = 0; step < kSteps; ++step) {
      recent.push_back(run.Act());
      if (recent.size() > 8) recent.erase(recent.begin());
      const std::string broken = run.Check(run.LastWasTick());
      if (!broken.empty()) {
        std::ostringstream last;
        for (const auto& action : recent) last << "\n  " << action;
        // Ends the whole test at the first broken rule; once model and tester differ, later steps
        // would only report the same fault again.
        FAIL() << "seed " << seed << ", step " << step << ": " << broken
               << "\nlast actions:" << last.str();
      }
    }
  }
}

}  // namespace
}  // namespace kovit::testing
