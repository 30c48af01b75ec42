#pragma once

#include <exception>
#include <functional>
#include <string>

namespace kovit::ui {

// Runs every event handler of the window, one at a time and to completion. An error
// thrown by a handler ends it and goes to the error display instead of into the event
// loop. While a handler, or a box it shows, is still open, further events are refused:
// a modal box spins a nested event loop, and a tick run inside it would nest, or stack
// box upon box while a port keeps failing.
class EventGuard {
 public:
  using ErrorDisplay = std::function<void(const std::string&)>;

  explicit EventGuard(ErrorDisplay show_error) : show_error_(std::move(show_error)) {}

  // False when the handler was not run because another one is still in progress. The
  // handler is called as it is, not through a std::function: the poll tick comes through
  // here up to a hundred times a second.
  template <typename Handler>
  bool Run(Handler&& handler) noexcept {
    if (busy_) return false;
    busy_ = true;
    try {
      handler();
    } catch (const std::exception& error) {
      ShowError(error.what());
    } catch (...) {
      ShowError("unexpected error");
    }
    busy_ = false;
    return true;
  }

  bool Busy() const { return busy_; }

 private:
  void ShowError(const char* text) noexcept;

  ErrorDisplay show_error_;
  bool busy_ = false;
};

}  // namespace kovit::ui
