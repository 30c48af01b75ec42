#include "ui/event_guard.h"

namespace kovit::ui {

void EventGuard::ShowError(const char* text) noexcept {
  try {
    show_error_(text);
  } catch (...) {
    // The error display itself failed; nothing is left to tell the operator with.
  }
}

}  // namespace kovit::ui
