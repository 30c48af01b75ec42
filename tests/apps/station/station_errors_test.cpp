// Why the station could not test, in the operator's language, each shape of the run's error,
// the system's own message kept as the system gave it.
#include "apps/station/station_errors.h"

#include <gtest/gtest.h>

namespace kovit::station {
namespace {

// Runs a table of stage and message pairs through RunErrorInWords and compares each whole
// sentence, so one changed word, space or bracket fails its row.
TEST(RunErrorInWords, EveryShapeOfTheRunsErrorsIsSaidInRussian) {
  const struct {
    // The stage is put into words apart from the message: "step 4" keeps its number as "шаг 4",
    // while "start" becomes "выключение реле в начале".
    const char* where;
    const char* text;
    // The last row pins the fallback: a message of no known shape comes through unchanged behind
    // the translated stage.
    const char* shown;
  } cases[] = {
      {"open", "cannot open the alarm module's port /dev/pts/9: No such file or directory",
       "станция не смогла испытать (открытие портов): не удаётся открыть порт модуля аварий "
       "/dev/pts/9: No such file or directory"},
      {"open", "cannot open the relay module's port COM7: Отказано в доступе.",
       "станция не смогла испытать (открытие портов): не удаётся открыть порт модуля реле "
       "COM7: Отказано в доступе."},
      {"first poll",
       "no reply from the alarm module on COM3: the modules may be unpowered, or the two ports "
       "swapped",
       "станция не смогла испытать (первый опрос): нет ответа модуля аварий на COM3: модули, "
       "возможно, без питания или порты перепутаны"},
      {"step 4", "the alarm module on COM3 stopped answering",
       "станция не смогла испытать (шаг 4): модуль аварий на COM3 перестал отвечать"},
      {"start", "cannot write to COM4: I/O error",
       "станция не смогла испытать (выключение реле в начале): не удаётся записать в COM4: I/O "
       "error"},
      {"step 2", "something the run never said",
       "станция не смогла испытать (шаг 2): something the run never said"},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so the trace tells which row failed.
    SCOPED_TRACE(c.text);
    // toStdString gives UTF-8, so the Cyrillic literals must be compiled as UTF-8 to match.
    EXPECT_EQ(RunErrorInWords({c.where, c.text, 2}).toStdString(), c.shown);
  }
}

}  // namespace
}  // namespace kovit::station
