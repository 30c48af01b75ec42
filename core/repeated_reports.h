#pragma once

#include <array>
#include <optional>
#include <string>

namespace kovit::core {

// The two module lines, as reports are kept apart by line.
enum class Line { kAlarms, kRelays };
// What was tried on a line. A line whose writes fail while its reads work (or the
// reverse) must not let one re-arm the other, or the two reports would alternate.
enum class Operation { kConfigure, kWrite, kRead };

// A lost adapter fails the same way on every tick; shown on every tick at a short
// interval, its boxes would follow each other so fast that Стоп and the port lists could
// never be reached. So a tick's report is shown once while its failure lasts: again only
// after the same operation on that line has worked, the line's port has been chosen
// again, or the tester has been started again.
class RepeatedReports {
 public:
  // Notes a report that is being shown; true when it is new for its line and operation.
  bool Note(Line line, Operation operation, const std::string& text);
  void Succeeded(Line line, Operation operation);
  void Forget(Line line);
  void ForgetAll();

 private:
  std::array<std::array<std::optional<std::string>, 3>, 2> last_shown_;
};

}  // namespace kovit::core
