/*
 * Checks how a jig's wiring turns the relays that are on into the inputs expected to read 1, and
 * how the text file describing that wiring is parsed. A parse gives either a wiring, which is then
 * asked in both directions and for whole bytes of relays, or an error with a line and a reason.
 * Relays a file does not mention keep the input of their own number, which is why a file of one
 * line can already be in conflict.
 */
#include "record/wiring.h"

#include <gtest/gtest.h>

namespace kovit::record {
namespace {

TEST(Wiring, DefaultDrivesEachInputFromItsOwnRelay) {
  const Wiring wiring;
  EXPECT_TRUE(wiring.IsDefault());
  for (const std::uint8_t relays : {0x00, 0x01, 0x80, 0x5A, 0xFF}) {
    EXPECT_EQ(wiring.Expected(relays), relays);
  }
}

// Covers a comment on a line of its own and one after an entry, two crossed relays and an inverted
// input. Relays 3 to 7 are not mentioned and stay as they are by default.
TEST(Wiring, FileMapsAndInvertsInputs) {
  const auto parsed = ParseWiring(
      "# the jig of line 2\n"
      "relay 1 input 2\n"
      "relay 2 input 1   # crossed on the jig\n"
      "relay 8 input 8 inverted\n");
  ASSERT_TRUE(parsed) << parsed.error().reason;
  const Wiring& w = *parsed;
  EXPECT_EQ(w.InputOf(1), 2);
  EXPECT_EQ(w.RelayOf(1), 2);
  EXPECT_TRUE(w.Inverted(8));
  // Relay 1 closes input 2; input 8 is normally closed, so it reads 1 while relay 8 is off.
  EXPECT_EQ(w.Expected(0x01), 0x82);
  // Relay 8 on makes its inverted input read 0, and the other relays are off, so no bit is left.
  EXPECT_EQ(w.Expected(0x80), 0x00);
}

TEST(Wiring, WrongFileIsRefusedWithItsLineAndReason) {
  const struct {
    const char* text;
    int line;
    const char* reason;
  } cases[] = {
      {"relay 1 input 9\n", 1, "'9' is no input (1 to 8)"},
      {"\nrelay 0 input 1\n", 2, "'0' is no relay (1 to 8)"},
      {"relay 1 input 2 backwards\n", 1,
       "expected 'relay R input I' or 'relay R input I inverted'"},
      {"relay 1\n", 1, "expected 'relay R input I' or 'relay R input I inverted'"},
      {"relay 1 input 2\nrelay 1 input 3\n", 2, "relay 1 was already wired on line 1"},
      {"relay 1 input 2\nrelay 3 input 2\n", 2, "input 2 is already driven on line 1"},
      // Relay 2 keeps its own input 2, which relay 1 took as well.
      {"relay 1 input 2\n", 1, "input 2 is also relay 2's own: wire relay 2 elsewhere too"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParseWiring(c.text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().line, c.line);
    EXPECT_EQ(parsed.error().reason, c.reason);
  }
}

// Windows' Notepad saves UTF-8 with a byte-order mark before the first line; line endings
// may be CR LF.
TEST(Wiring, FileSavedOnWindowsIsReadAsWritten) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBFrelay 1 input 2\nrelay 2 input 1\n"},
      {"byte-order mark and CR LF", "\xEF\xBB\xBFrelay 1 input 2\r\nrelay 2 input 1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = ParseWiring(c.text);
    ASSERT_TRUE(parsed) << Describe(parsed.error()).toStdString();
    // The entry on the first line is the one a byte-order mark would spoil if it were taken as
    // part of the word "relay".
    EXPECT_EQ(parsed->InputOf(1), 2);
    EXPECT_EQ(parsed->InputOf(2), 1);
  }
}

}  // namespace
}  // namespace kovit::record
