#include "record/serial_number.h"

#include <gtest/gtest.h>

namespace kovit::record {
namespace {

TEST(SerialNumber, NamesFilesSafelyOrIsRefused) {
  const struct {
    std::string serial;
    bool good;
  } cases[] = {
      {"KV1-2026.0001_a", true},
      {std::string(64, '7'), true},
      {std::string(65, '7'), false},
      {"", false},
      {".", false},
      {"..", false},
      {"../etc", false},
      {"a/b", false},
      {"a\\b", false},
      {"two words", false},
      {"tab\there", false},
      {"line\n", false},
      {"semi;colon", false},
      {"\xD0\x9A\xD0\x92", false},  // letters, but not ones a file name is safe with everywhere
      // Names Windows opens as devices, with or without an extension, in any case.
      {"CON", false},
      {"con", false},
      {"CON.1", false},
      {"COM1.txt", false},
      {"com9", false},
      {"LPT1", false},
      {"Lpt3.json", false},
      {"PRN", false},
      {"aux.a.b", false},
      {"NUL", false},
      {"COM10", true},
      {"COM0", true},
      {"CONSOLE", true},
      {"KV-CON", true},
      {"NUL_1", true},
      // A leading or trailing dot (Windows drops a trailing one; a leading one hides the file).
      {".hidden", false},
      {"A-0001.", false},
      {"A.0001", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    EXPECT_EQ(!SerialNumberProblem(c.serial).has_value(), c.good);
  }
}

}  // namespace
}  // namespace kovit::record
