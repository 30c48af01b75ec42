#include "ui/event_guard.h"

#include <exception>

namespace kovit::ui {

bool EventGuard::Run(const std::function<void()>& handler) noexcept {
  if (busy_) return false;
  busy_ = true;
  try {
    try {
      handler();
    } catch (const std::exception& error) {
      show_error_(error.what());
    } catch (...) {
      show_error_("unexpected error");
    }
  } catch (...) {
    // The error display itself failed; nothing is left to tell the operator with.
  }
  busy_ = false;
  return true;
}

}  // namespace kovit::ui
