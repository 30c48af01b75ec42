// Port operations and the way their failures reach the operator.
#include "core/tester.h"

#include <span>
#include <utility>

#include "serial/port_error.h"

namespace kovit::core {

namespace {

// Ends a tick whose error the operator has already seen; the tick catches it.
struct HeldBack {};

}  // namespace

void Tester::Timer1Timer() {
  struct InTick {
    bool& flag;
    explicit InTick(bool& in_tick) : flag(in_tick) { flag = true; }
    ~InTick() { flag = false; }
  } in_tick(in_tick_);
  gathered_count_ = 0;
  try {
    RunTick();
  } catch (const HeldBack&) {
    // The tick ends here, as it would with its error box.
  }
}

bool Tester::WriteTo(Line line, std::uint8_t byte) {
  const serial::PortHandle handle = Handle(line);
  // Within a tick the relay bytes are gathered and leave together, in the same order.
  if (in_tick_ && line == Line::kRelays) {
    if (handle == serial::kInvalidPortHandle) return false;
    // Never full, by the count in tester.h; were it, the bytes would still leave in order.
    if (gathered_count_ == gathered_relay_bytes_.size()) SendGatheredRelayBytes();
    gathered_relay_bytes_[gathered_count_++] = byte;
    return true;
  }
  report_about_ = {line, Operation::kWrite};
  bool written = false;
  try {
    written = link_.WriteToPort(Handle(line), byte);
  } catch (const serial::PortError& error) {
    EndWith(line, Operation::kWrite, error);
  }
  if (written) repeated_.Succeeded(line, Operation::kWrite);
  return written;
}

void Tester::SendGatheredRelayBytes() {
  report_about_ = {Line::kRelays, Operation::kWrite};
  const std::span<const std::uint8_t> bytes(gathered_relay_bytes_.data(),
                                            std::exchange(gathered_count_, 0));
  bool written = false;
  try {
    written = link_.WriteToPort(relays_port_, bytes);
  } catch (const serial::PortError& error) {
    EndWith(Line::kRelays, Operation::kWrite, error);
  }
  if (written) repeated_.Succeeded(Line::kRelays, Operation::kWrite);
}

void Tester::ReadLatest(Line line, int most, std::uint8_t& destination) {
  const serial::PortHandle handle = Handle(line);
  try {
    link_.ReadLatest(handle, most, destination);
  } catch (const serial::PortError& error) {
    EndWith(line, Operation::kRead, error);
  }
  if (handle != serial::kInvalidPortHandle) repeated_.Succeeded(line, Operation::kRead);
}

void Tester::EndWith(Line line, Operation operation, const serial::PortError& error) {
  report_about_ = {line, operation};
  if (ShouldShow(error.what())) throw error;
  throw HeldBack{};
}

void Tester::ShowMessage(const std::string& text) {
  if (ShouldShow(text)) view_.ShowMessage(text);
}

bool Tester::ShouldShow(const std::string& text) {
  const bool is_new = repeated_.Note(report_about_.line, report_about_.operation, text);
  return is_new || !in_tick_;
}

}  // namespace kovit::core
