// A failure that lasts is reported once, not on every tick.
#include <algorithm>
#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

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
      for (auto& text : Shown([this] { tester_.Timer1Timer(); })) shown.push_back(text);
    }
    return shown;
  }
};

const std::string kWriteFailedEio = "Can not write to port: " + std::to_string(EIO);
const std::string kWriteFailedEagain = "Can not write to port: " + std::to_string(EAGAIN);

struct Failure {
  const char* tag;
  std::function<void(ScriptedDevice&, bool broken)> set;
  std::vector<std::string> first_tick;  // what the first failing tick shows
  std::string report;                   // the report that must not repeat
};

const Failure kFailures[] = {
    {"PollWriteFails",
     [](ScriptedDevice& device, bool broken) {
       if (broken) {
         device.write_errors[kAlarm] = EIO;
       } else {
         device.write_errors.erase(kAlarm);
       }
     },
     {kWriteFailedEio},
     kWriteFailedEio},
    {"AlarmLineLost",
     [](ScriptedDevice& device, bool broken) {
       if (broken) {
         device.write_errors[kAlarm] = EIO;
         device.read_failures[kAlarm] = {ReadStatus::kStatusFailed, 0, EIO};
       } else {
         device.write_errors.erase(kAlarm);
         device.read_failures.erase(kAlarm);
       }
     },
     {kWriteFailedEio, "error clearing port"},
     "error clearing port"},
    {"RelayModuleStopsReading",
     [](ScriptedDevice& device, bool broken) {
       if (broken) {
         device.write_errors[kRelay] = EAGAIN;
       } else {
         device.write_errors.erase(kRelay);
       }
     },
     {kWriteFailedEagain},
     kWriteFailedEagain},
};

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
    failure.set(device_, true);
    EXPECT_EQ(ShownByTicks(1), failure.first_tick);
    EXPECT_EQ(ShownByTicks(5), std::vector<std::string>{}) << "a lasting failure repeats";

    std::vector<std::string> shown = RunRearm(failure, rearm.by);
    for (auto& text : ShownByTicks(2)) shown.push_back(text);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), failure.report), rearm.shown_again);
  }

  // Re-arms the report while the failure lasts, or not; returns what it showed itself.
  std::vector<std::string> RunRearm(const Failure& failure, RearmBy by) {
    switch (by) {
      case RearmBy::kNothing:
        return {};
      case RearmBy::kATickThatWorks: {
        failure.set(device_, false);
        auto shown = ShownByTicks(1);
        failure.set(device_, true);
        return shown;
      }
      case RearmBy::kChoosingThePortAgain:
        return Shown([&] {
          if (failure.report == kWriteFailedEagain) {
            tester_.cbRelaysPortChange(relay_line_.Path());
          } else {
            tester_.cbAlarmsPortChange(alarm_line_.Path());
          }
        });
      case RearmBy::kStopAndStart:
        return Shown([&] {
          tester_.bStartClick();
          tester_.bStartClick();
        });
    }
    return {};
  }
};

TEST_P(RepeatedReportsTable, EachFailureShowsOnceUntilSomethingRearmsIt) {
  const auto& [failure, rearm] = GetParam();
  Check(failure, rearm);
}

INSTANTIATE_TEST_SUITE_P(FailuresAndRearms, RepeatedReportsTable,
                         ::testing::Combine(::testing::ValuesIn(kFailures),
                                            ::testing::ValuesIn(kRearms)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).tag) + "_" +
                                  std::get<1>(info.param).tag;
                         });

TEST_F(RepeatedReports, HeldBackReadErrorStillEndsTheTick) {
  device_.read_failures[kAlarm] = {ReadStatus::kReadFailed, 0, EIO};
  ASSERT_EQ(TickError(), "error reading port");
  device_.written.clear();
  Reply(0x01);

  EXPECT_EQ(TickError(), std::nullopt);
  EXPECT_EQ(view_.AlarmLampByte(), 0) << "lamps changed by a failed tick";
  EXPECT_TRUE(device_.written[kRelay].empty()) << "relays sent by a failed tick";
}

TEST_F(RepeatedReports, ADifferentFailureShowsAtOnce) {
  device_.write_errors[kRelay] = EAGAIN;
  EXPECT_EQ(ShownByTicks(2), std::vector<std::string>{kWriteFailedEagain});
  device_.write_errors[kRelay] = EIO;
  EXPECT_EQ(ShownByTicks(2), std::vector<std::string>{kWriteFailedEio});
}

TEST_F(RepeatedReports, TheOperatorsOwnActionAlwaysShowsItsReport) {
  device_.write_errors[kRelay] = EIO;
  ASSERT_EQ(ShownByTicks(2), std::vector<std::string>{kWriteFailedEio});
  view_.manual = true;
  view_.selectors[1].reset();
  tester_.ApplyRelayLocks();

  EXPECT_EQ(Shown([this] { tester_.bbRelayClick(2); }), std::vector<std::string>{kWriteFailedEio});
  EXPECT_EQ(Shown([this] { tester_.bbRelayClick(2); }), std::vector<std::string>{kWriteFailedEio});
  EXPECT_EQ(ShownByTicks(2), std::vector<std::string>{}) << "the operator has just seen it";
}

}  // namespace
}  // namespace kovit::testing
