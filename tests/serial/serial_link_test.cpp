/*
 * Drives a SerialLink over a scripted device and a recording message sink, so both the port's
 * answers and the operator's messages can be checked. Each test scripts the device for one port,
 * calls the link, then looks at the result, the destination byte and the messages shown. Two kinds
 * of failure are told apart: a failed write or configuration becomes a message and the call
 * returns, while a write that cannot start or a failed read throws PortError and shows nothing.
 */
#include "serial/serial_link.h"

#include <gtest/gtest.h>

#include "serial/port_error.h"
#include "tests/support/scripted_device.h"

namespace kovit::serial {
namespace {

using Status = SerialDevice::ReadStatus;

struct Messages : MessageSink {
  std::vector<std::string> shown;
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
};

class SerialLinkTest : public ::testing::Test {
 protected:
  static constexpr PortHandle kPort = 7;
  testing::ScriptedDevice device_;
  Messages messages_;
  // Declared last because members are built in order: the device and the sink must exist before
  // the link is given them.
  SerialLink link_{device_, messages_};
};

TEST_F(SerialLinkTest, InvalidHandleShortCutsWithoutTouchingThePort) {
  std::uint8_t destination = 0x5A;
  EXPECT_FALSE(link_.WriteToPort(kInvalidPortHandle, 1));
  EXPECT_FALSE(link_.ReadFromPort(kInvalidPortHandle, destination));
  EXPECT_EQ(destination, 0x5A);
  EXPECT_EQ(device_.read_calls, 0);
  EXPECT_TRUE(device_.written.empty());
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(SerialLinkTest, FailedWriteIsAMessageAndTheCallerGoesOn) {
  device_.write_errors[kPort] = 5;
  // Starts true, so the false checked below can only come from the call.
  bool written = true;
  EXPECT_NO_THROW(written = link_.WriteToPort(kPort, 0x12));
  EXPECT_FALSE(written);
  EXPECT_EQ(messages_.shown, std::vector<std::string>{"Can not write to port: 5"});
}

TEST_F(SerialLinkTest, WriteThatCannotStartEndsTheHandler) {
  device_.write_event_failures.insert(kPort);
  try {
    link_.WriteToPort(kPort, 0x12);
    ADD_FAILURE() << "no error";
  } catch (const PortError& error) {
    EXPECT_STREQ(error.what(), "error creating write event");
  }
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(SerialLinkTest, ReadKeepsDestinationWhenNothingWaits) {
  // One scripted byte only: the first read takes 0x21, the second finds nothing and must leave it
  // in place.
  device_.reads[kPort] = {{Status::kRead, 0x21, 0}};
  std::uint8_t destination = 0;
  EXPECT_TRUE(link_.ReadFromPort(kPort, destination));
  EXPECT_EQ(destination, 0x21);
  EXPECT_FALSE(link_.ReadFromPort(kPort, destination));
  EXPECT_EQ(destination, 0x21);
}

TEST_F(SerialLinkTest, ReadFailuresEndTheHandlerWithTheirText) {
  const struct {
    Status status;
    const char* text;
  } cases[] = {
      {Status::kEventFailed, "error creating read event"},
      {Status::kStatusFailed, "error clearing port"},
      {Status::kReadFailed, "error reading port"},
  };
  for (const auto& c : cases) {
    device_.reads[kPort] = {{c.status, 0, 5}};
    // Differs from the scripted byte 0, so a failed read that stored its byte would show.
    std::uint8_t destination = 0x33;
    try {
      link_.ReadFromPort(kPort, destination);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const PortError& error) {
      EXPECT_STREQ(error.what(), c.text);
    }
    EXPECT_EQ(destination, 0x33);
  }
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(SerialLinkTest, ConfigurationFailuresAreMessagesWithTheCode) {
  const struct {
    SerialDevice::ConfigureStatus status;
    const char* text;
  } cases[] = {
      {SerialDevice::ConfigureStatus::kGetStateFailed, "Can not get port state: 25"},
      {SerialDevice::ConfigureStatus::kSetStateFailed, "Can not set new port settings: 25"},
  };
  for (const auto& c : cases) {
    // The whole list is compared, so the first case's message would fail the second.
    messages_.shown.clear();
    device_.configure_result = {c.status, 25};
    EXPECT_NO_THROW(link_.ConfigurePort(kPort));
    EXPECT_EQ(messages_.shown, std::vector<std::string>{c.text});
  }
}

}  // namespace
}  // namespace kovit::serial
