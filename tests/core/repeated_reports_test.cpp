// A failure that lasts is reported once, not on every tick.
#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "serial/failure_texts.h"
#include "tests/core/tester_fixture.h"

namespace kovit::testing {
namespace {

using ReadStatus = serial::SerialDevice::ReadStatus;

class RepeatedReports : public TesterTest {
 protected:
  void SetUp() override { StartPolling(); }

  // Everything shown to the operator while `action` runs: messages and the error box.
  std::vector<std::string> Shown(const std::function<void()>& action) {
    view_.messages.clear();
    std::vector<std::string> shown;
    // Messages shown before the error come first in the result. Only a PortError counts as shown;
    // another exception fails the test.
    try {
      action();
    } catch (const serial::PortError& error) {
      shown = view_.messages;
      shown.push_back(error.what());
      return shown;
    }
    return view_.messages;
  }
  std::vector<std::string> ShownByTicks(int ticks) {
    std::vector<std::string> shown;
    for (int i = 0; i < ticks; ++i) {
      // Each tick has its own Shown, so a tick that ends in an error does not stop the ones after
      // it.
      for (auto& text : Shown([this] { tester_.Timer1Timer(); })) shown.push_back(text);
    }
    return shown;
  }
};

// These must stay above kFailures, which copies them: objects in one source file are initialised
// from top to bottom.
const std::string kWriteFailedEio = serial::texts::WriteFailed(EIO);
const std::string kWriteFailedEagain = serial::texts::WriteFailed(EAGAIN);

// A failure the device keeps up while it lasts: the write and the read failure it gives a
// handle, if any.
struct Failure {
  const char* tag;
  serial::PortHandle handle;
  int write_error;
  // Empty when reads go on working and only writes fail.
  std::optional<serial::SerialDevice::ReadResult> read_failure;
  std::vector<std::string> first_tick;  // what the first failing tick shows
  std::string report;                   // the report that must not repeat

  void Set(ScriptedDevice& device, bool broken) const {
    // Erasing first lets the same call repair the device, and leaves no old read failure behind
    // for a failure that has none.
    device.write_errors.erase(handle);
    device.read_failures.erase(handle);
    if (!broken) return;
    device.write_errors[handle] = write_error;
    if (read_failure) device.read_failures[handle] = *read_failure;
  }
};

const Failure kFailures[] = {
    {"PollWriteFails", kAlarm, EIO, std::nullopt, {kWriteFailedEio}, kWriteFailedEio},
    {"AlarmLineLost",
     kAlarm,
     EIO,
     serial::SerialDevice::ReadResult{ReadStatus::kStatusFailed, 0, EIO},
     {kWriteFailedEio, serial::texts::kStatusFailed},
     serial::texts::kStatusFailed},
    {"RelayModuleStopsReading",
     kRelay,
     EAGAIN,
     std::nullopt,
     {kWriteFailedEagain},
     kWriteFailedEagain},
};

// GoogleTest finds this overload by the argument's namespace and prints the tag instead of the raw
// bytes of the struct.
void PrintTo(const Failure& failure, std::ostream* os) {
  *os << failure.tag;
}

enum class RearmBy { kNothing, kATickThatWorks, kChoosingThePortAgain, kStopAndStart };

struct Rearm {
  const char* tag;
  RearmBy by;
  int shown_again;  // how often the report shows in the re-arm and the two ticks after it
};

const Rearm kRearms[] = {
    {"Nothing", RearmBy::kNothing, 0},
    {"ATickThatWorks", RearmBy::kATickThatWorks, 1},
    {"ChoosingThePortAgain", RearmBy::kChoosingThePortAgain, 1},
    {"StopAndStart", RearmBy::kStopAndStart, 1},
};

void PrintTo(const Rearm& rearm, std::ostream* os) {
  *os << rearm.tag;
}

class RepeatedReportsTable : public RepeatedReports,
                             public ::testing::WithParamInterface<std::tuple<Failure, Rearm>> {
 protected:
  void Check(const Failure& failure, const Rearm& rearm) {
    failure.Set(device_, true);
    // The report shows on the first tick, then five silent ticks prove that it is held back before
    // anything tries to re-arm it.
    EXPECT_EQ(ShownByTicks(1), failure.first_tick);
    EXPECT_EQ(ShownByTicks(5), std::vector<std::string>{}) << "a lasting failure repeats";

    std::vector<std::string> shown = RunRearm(failure, rearm.by);
    // The second tick would expose a report that repeats after re-arming. For a tick that works
    // the sum is 0 for the repaired tick, 1 for the first failing one and 0 for the next, so 1.
    for (auto& text : ShownByTicks(2)) shown.push_back(text);
    // Only this one text is counted, because a re-arm can bring back others with it, such as the
    // write failure that comes with a lost alarm line.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), failure.report), rearm.shown_again);
  }

  // Re-arms the report while the failure lasts, or not; returns what it showed itself.
  std::vector<std::string> RunRearm(const Failure& failure, RearmBy by) {
    switch (by) {
      case RearmBy::kNothing:
        return {};
      case RearmBy::kATickThatWorks: {
        // The device works for exactly one tick and then fails again in the same way.
        failure.Set(device_, false);
        auto shown = ShownByTicks(1);
        failure.Set(device_, true);
        return shown;
      }
      case RearmBy::kChoosingThePortAgain:
        return Shown([&] {
          // EAGAIN appears only in the relay row, so the report tells which port to choose. A
          // report shown by the choice itself is returned and counted with the ticks that follow.
          if (failure.report == kWriteFailedEagain) {
            tester_.cbRelaysPortChange(relay_line_.Path());
          } else {
            tester_.cbAlarmsPortChange(alarm_line_.Path());
          }
        });
      case RearmBy::kStopAndStart:
        return Shown([&] {
          // SetUp left the tester running, so the first click stops it and the second starts it.
          tester_.bStartClick();
          tester_.bStartClick();
        });
    }
    return {};
  }
};

// Three failures by four re-arms give twelve cases.
TEST_P(RepeatedReportsTable, EachFailureShowsOnceUntilSomethingRearmsIt) {
  const auto& [failure, rearm] = GetParam();
  Check(failure, rearm);
}

INSTANTIATE_TEST_SUITE_P(FailuresAndRearms, RepeatedReportsTable,
                         ::testing::Combine(::testing::ValuesIn(kFailures),
                                            ::testing::ValuesIn(kRearms)),
                         [](const auto& info) {
                           // Gives names such as AlarmLineLost_StopAndStart. GoogleTest accepts
                           // only letters, digits and underscores here, so the tags must keep to
                           // these.
                           return std::string(std::get<0>(info.param).tag) + "_" +
                                  std::get<1>(info.param).tag;
                         });

TEST_F(RepeatedReports, HeldBackReadErrorStillEndsTheTick) {
  device_.read_failures[kAlarm] = {ReadStatus::kReadFailed, 0, EIO};
  ASSERT_EQ(TickError(), serial::texts::kReadFailed);
  // Drops what the first tick wrote, so the relay check below sees the second tick alone.
  device_.written.clear();
  Reply(0x01);

  // No error comes out, so only the unchanged lamps and the silent relay port show that the tick
  // was cut short.
  EXPECT_EQ(TickError(), std::nullopt);
  EXPECT_EQ(view_.AlarmLampByte(), 0) << "lamps changed by a failed tick";
  EXPECT_TRUE(device_.written[kRelay].empty()) << "relays sent by a failed tick";
}

TEST_F(RepeatedReports, AWriteThatCannotStartEndsTheTickAndShowsOnce) {
  // The failure stays in place for both ticks, and the waiting reply must reach neither the lamps
  // nor the relays.
  device_.write_event_failures.insert(kAlarm);
  Reply(0x01);
  EXPECT_EQ(TickError(), serial::texts::kWriteEventFailed);
  EXPECT_EQ(TickError(), std::nullopt);
  EXPECT_EQ(view_.AlarmLampByte(), 0) << "the tick went on past an error";
  EXPECT_EQ(relay_line_.Received(), Bytes{});
}

TEST_F(RepeatedReports, ADifferentFailureShowsAtOnce) {
  device_.write_errors[kRelay] = EAGAIN;
  EXPECT_EQ(ShownByTicks(2), std::vector<std::string>{kWriteFailedEagain});
  // No working tick lies between the two errors: holding back applies to the same report, not to
  // the port as a whole.
  device_.write_errors[kRelay] = EIO;
  EXPECT_EQ(ShownByTicks(2), std::vector<std::string>{kWriteFailedEio});
}

TEST_F(RepeatedReports, TheOperatorsOwnActionAlwaysShowsItsReport) {
  device_.write_errors[kRelay] = EIO;
  ASSERT_EQ(ShownByTicks(2), std::vector<std::string>{kWriteFailedEio});
  view_.manual = true;
  // Removing the only assignment in manual mode unlocks the relays, so relay 2 can be switched by
  // hand.
  view_.selectors[1].reset();
  tester_.ApplyRelayLocks();

  EXPECT_EQ(Shown([this] { tester_.bbRelayClick(2); }), std::vector<std::string>{kWriteFailedEio});
  // The same report as the click before, and it shows again: a click is not held back as a tick
  // is.
  EXPECT_EQ(Shown([this] { tester_.bbRelayClick(2); }), std::vector<std::string>{kWriteFailedEio});
  EXPECT_EQ(ShownByTicks(2), std::vector<std::string>{}) << "the operator has just seen it";
}

}  // namespace
}  // namespace kovit::testing
