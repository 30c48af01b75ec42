/*
 * Tests how the guard runs event handlers: an exception goes to the display callback instead of
 * escaping, and a handler started while another is open is refused. A separate table covers the
 * full stop added to error texts.
 */
#include "ui/event_guard.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "ui/message_boxes.h"

namespace kovit::ui {
namespace {

TEST(ErrorBoxText, EndsASentenceWithAFullStop) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"error reading port", "error reading port."},
      {"error code 5", "error code 5."},
      {"already a sentence.", "already a sentence."},
      {"open failed!", "open failed!"},  // '!' sorts before '.'
      {"Really?", "Really?."},           // '?' sorts after it: the rule, not the grammar
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.text), QString(c.shown)) << c.text;
}

TEST(EventGuard, TurnsAnErrorIntoTheErrorDisplayAndGoesOn) {
  std::vector<std::string> shown;
  EventGuard guard([&](const std::string& text) { shown.push_back(text); });
  bool finished = false;

  EXPECT_TRUE(guard.Run([] { throw std::runtime_error("error reading port"); }));
  // Run() tells whether the event was accepted, not whether it succeeded, so a throwing one still
  // gives true. An int carries no message, hence the fixed text expected below.
  EXPECT_TRUE(guard.Run([] { throw 42; }));
  EXPECT_TRUE(guard.Run([&] { finished = true; }));

  EXPECT_EQ(shown, (std::vector<std::string>{"error reading port", "unexpected error"}));
  EXPECT_TRUE(finished);
  EXPECT_FALSE(guard.Busy());
}

TEST(EventGuard, RefusesAnEventWhileAnotherIsOpen) {
  int inner_runs = 0;
  // Starts as true, so the check for false also proves that the callback ran.
  bool nested_accepted = true;
  EventGuard* self = nullptr;
  // The error display stands for a modal box whose nested loop delivers another event.
  EventGuard guard([&](const std::string&) { nested_accepted = self->Run([&] { ++inner_runs; }); });
  self = &guard;

  guard.Run([&] {
    EXPECT_TRUE(guard.Busy());
    EXPECT_FALSE(guard.Run([&] { ++inner_runs; }));
    // Calls the display while this event still counts as open, so the nested Run() there is
    // refused as well.
    throw std::runtime_error("boom");
  });

  EXPECT_EQ(inner_runs, 0);
  EXPECT_FALSE(nested_accepted);
  EXPECT_TRUE(guard.Run([&] { ++inner_runs; }));
  EXPECT_EQ(inner_runs, 1);
}

}  // namespace
}  // namespace kovit::ui
