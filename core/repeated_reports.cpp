/*
 * Remembers the last text noted for each line and operation, so that Note can tell a repeated
 * failure from a new one until a reset empties the slot.
 */
#include "core/repeated_reports.h"

namespace kovit::core {

namespace {

std::size_t Index(Line line) {
  return line == Line::kAlarms ? 0 : 1;
}
std::size_t Index(Operation operation) {
  return static_cast<std::size_t>(operation);
}

}  // namespace

bool RepeatedReports::Note(Line line, Operation operation, const std::string& text) {
  auto& last = last_shown_[Index(line)][Index(operation)];
  // An empty slot equals no text, so the first report after a reset is new.
  if (last == text) return false;
  last = text;
  return true;
}

void RepeatedReports::Succeeded(Line line, Operation operation) {
  last_shown_[Index(line)][Index(operation)].reset();
}

void RepeatedReports::Forget(Line line) {
  for (auto& last : last_shown_[Index(line)]) last.reset();
}

void RepeatedReports::ForgetAll() {
  Forget(Line::kAlarms);
  Forget(Line::kRelays);
}

}  // namespace kovit::core
