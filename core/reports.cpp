// Port operations and the way their failures reach the operator.
#include "core/tester.h"
#include "serial/port_error.h"

namespace kovit::core {

bool Tester::WriteTo(Line line, std::uint8_t byte) {
  const serial::PortHandle handle = Handle(line);
  report_about_ = {line, Operation::kWrite};
  const bool written = link_.WriteToPort(handle, byte);
  if (written) repeated_.Succeeded(line, Operation::kWrite);
  return written;
}

bool Tester::ReadFrom(Line line, std::uint8_t& destination) {
  const serial::PortHandle handle = Handle(line);
  try {
    link_.ReadFromPort(handle, destination);
  } catch (const serial::PortError& error) {
    report_about_ = {line, Operation::kRead};
    if (ShouldShow(error.what())) throw;
    return false;
  }
  if (handle != serial::kInvalidPortHandle) repeated_.Succeeded(line, Operation::kRead);
  return true;
}

void Tester::ShowMessage(const std::string& text) {
  if (ShouldShow(text)) view_.ShowMessage(text);
}

bool Tester::ShouldShow(const std::string& text) {
  const bool is_new = repeated_.Note(report_about_.line, report_about_.operation, text);
  return is_new || !in_tick_;
}

}  // namespace kovit::core
