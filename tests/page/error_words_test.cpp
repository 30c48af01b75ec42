// Why the station could not test, in the operator's language, for the window and the page
// alike: each shape of the run's error, the system's own message kept as the system gave it.
#include "page/error_words.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "production/line_faults.h"
#include "tests/page/russian_station.h"

namespace kovit::page {
namespace {

using testing::RussianStation;

// Each row goes through RunErrorInWords on its own and the whole sentence is compared, so a
// changed comma or space fails as surely as a lost word. The last row is the fallback: a text that
// matches no known shape keeps its English words after the translated stage.
TEST(RunErrorInWords, EveryShapeOfTheRunsErrorsIsSaidInRussian) {
  // Must stand before the first call, as the translator and the default locale are in force only
  // while it lives; its end puts both back for the tests that follow.
  const RussianStation russian;
  const struct {
    // The stage, which becomes the words in brackets: "open" gives "открытие портов", while "step
    // 4" keeps its number as "шаг 4".
    const char* where;
    // Port names and whatever the system said after them must come through untouched, in either
    // language. Two errors joined by "; " are both translated, as in the "step 3" row.
    const char* text;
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
      {"end", "the relays may still be on: switching them off failed: cannot write to COM4: EIO",
       "станция не смогла испытать (выключение реле в конце): реле, возможно, остались "
       "включены: выключить их не удалось: не удаётся записать в COM4: EIO"},
      {"step 3",
       "the alarm module on COM3 stopped answering; the relays may still be on: switching them "
       "off failed: cannot write to COM4: EIO",
       "станция не смогла испытать (шаг 3): модуль аварий на COM3 перестал отвечать; реле, "
       "возможно, остались включены: выключить их не удалось: не удаётся записать в COM4: EIO"},
      {"step 2", "something the run never said",
       "станция не смогла испытать (шаг 2): something the run never said"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The 2 shows in no expected text: the step number comes from the stage's words alone.
    EXPECT_EQ(RunErrorInWords({c.where, c.text, 2}).toStdString(), c.shown);
  }
}

// The words of a slow or noisy line are the run's own, as it writes them today: a change
// there that the translation no longer recognises fails here, not on a Russian station.
TEST(RunErrorInWords, TheLinesFaultsAsTheRunWritesThemAreSaidInRussian) {
  const RussianStation russian;
  // The zero byte must be printed too, as two digits: "AA 00".
  const std::array<std::uint8_t, 2> echoed{0xAA, 0x00};
  const struct {
    // Owns its string, since these texts are built at run time and not literals.
    std::string text;
    // The last argument of LateReplyText picks the wording: 1 gives the singular without a count,
    // 2 gives "2 ответа" and the time of the last one. Microseconds become milliseconds with one
    // decimal and a comma: 60512 is "60,5", and 61000 keeps its zero as "61,0".
    const char* shown;
  } cases[] = {
      {production::LateReplyText("COM3", std::chrono::microseconds(60512),
                                 std::chrono::milliseconds(50), 1),
       "станция не смогла испытать (первый опрос): ответ модуля аварий на COM3 пришёл через "
       "60,5 мс после опроса, позже тайм-аута ответа 50 мс: ответы держит адаптер или его "
       "таймер задержки, либо сам модуль аварий отвечает поздно; модули не оценивались"},
      {production::LateReplyText("COM3", std::chrono::microseconds(61000),
                                 std::chrono::milliseconds(50), 2),
       "станция не смогла испытать (первый опрос): 2 ответа модуля аварий на COM3 пришли "
       "позже тайм-аута ответа 50 мс, последний — через 61,0 мс после опроса: ответы держит "
       "адаптер или его таймер задержки, либо сам модуль аварий отвечает поздно; модули не "
       "оценивались"},
      {production::UnaskedBytesText("COM3", echoed, false),
       "станция не смогла испытать (первый опрос): по линии к модулю аварий на COM3 пришли "
       "байты, которых не запрашивал ни один опрос (AA 00): адаптер, возвращающий "
       "отправленное (эхо), второе устройство или помехи на линии; модули не оценивались"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RunErrorInWords({"first poll", c.text, 0}).toStdString(), c.shown);
  }
}

}  // namespace
}  // namespace kovit::page
