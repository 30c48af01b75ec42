// What the operator types into the poll interval box, and the interval it sets.
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "tests/support/scripted_device.h"
#include "tests/ui/window_fixture.h"

namespace kovit::testing {
namespace {

// One typing case: the text, the key that follows it, and what the box and the timer hold before
// and after that key.
struct Typed {
  const char* name;
  QString text;         // typed over the whole box
  // Out-of-range text already counts as the nearest limit here: "5" gives the timer 10 before any
  // key follows.
  int while_it_stands;  // the timer's interval straight after typing
  Qt::Key then;         // Tab leaves the box, Up steps it
  QString text_after;   // the box's text afterwards
  int interval_after;   // and the timer's interval
};

// GoogleTest finds this by argument-dependent lookup and names the case in failures instead of
// dumping the struct's bytes.
void PrintTo(const Typed& typed, std::ostream* os) {
  *os << typed.name;
}

class IntervalBoxTest : public WindowTest, public ::testing::WithParamInterface<Typed> {
 protected:
  void SetUp() override { Open(device_, {}); }
  // No port is scripted, so Open() on it answers ENOENT; the cases need only the box and the
  // timer.
  ScriptedDevice device_;
};

TEST_P(IntervalBoxTest, TypedTextSetsTheTimer) {
  const Typed& typed = GetParam();
  auto* box = Control<QSpinBox>("seInterval");
  auto* timer = Control<QTimer>("Timer1");
  box->setFocus();
  WAIT_UNTIL(box->hasFocus());
  // Clearing is a step of its own, so that a case with no text really leaves the box empty.
  box->selectAll();
  QTest::keyClick(box, Qt::Key_Backspace);
  QTest::keyClicks(box, typed.text);
  EXPECT_EQ(timer->interval(), typed.while_it_stands);

  QTest::keyClick(box, typed.then);
  EXPECT_EQ(box->text(), typed.text_after);
  EXPECT_EQ(box->value(), typed.interval_after);
  EXPECT_EQ(timer->interval(), typed.interval_after);
  EXPECT_TRUE(timer->isActive());
}

// Stepping from out-of-range text lands on the limit, not one past it: "5" then Up gives 10, not
// 11, while "250" then Up gives 251. The last argument makes each case's name part of its test's
// name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, IntervalBoxTest,
    ::testing::Values(Typed{"InRange", "250", 250, Qt::Key_Tab, "250", 250},
                      Typed{"Lowest", "10", 10, Qt::Key_Tab, "10", 10},
                      Typed{"Highest", "100000", 100000, Qt::Key_Tab, "100000", 100000},
                      Typed{"BelowTheRange", "5", 10, Qt::Key_Tab, "10", 10},
                      Typed{"Zero", "0", 10, Qt::Key_Tab, "10", 10},
                      Typed{"AboveTheRange", "250000", 100000, Qt::Key_Tab, "100000", 100000},
                      Typed{"Emptied", "", 10, Qt::Key_Tab, "10", 10},
                      Typed{"AMinusSign", "-", 10, Qt::Key_Tab, "10", 10},
                      Typed{"Negative", "-40", 10, Qt::Key_Tab, "10", 10},
                      Typed{"LettersAreRefused", "abc", 10, Qt::Key_Tab, "10", 10},
                      Typed{"BelowTheRangeStepped", "5", 10, Qt::Key_Up, "10", 10},
                      Typed{"AboveTheRangeStepped", "250000", 100000, Qt::Key_Down, "100000",
                            100000},
                      Typed{"InRangeStepped", "250", 250, Qt::Key_Up, "251", 251}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kovit::testing
