// The printed page, made from a record and read back as text the way a person reads it.
#include "page/unit_page.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTranslator>
#include <algorithm>
#include <cmath>
#include <optional>

#include "record/matrix.h"
#include "testkit/run_program.h"
#include "tests/page/russian_station.h"
#include "tests/store/sample_runs.h"

namespace kovit::page {
namespace {

using testing::RussianStation;

// The page's text as pdftotext reads it, each run of spaces one space.
std::string PageText(const record::RunRecord& record) {
  QTemporaryDir folder;
  const QString pdf = folder.filePath("page.pdf");
  const auto bytes = UnitPagePdf(record);
  EXPECT_TRUE(bytes) << bytes.error().text.toStdString();
  if (!bytes) return {};
  QFile file(pdf);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  EXPECT_EQ(file.write(*bytes), bytes->size());
  file.close();
  const auto text = testing::RunProgram("/usr/bin/pdftotext", {"-layout", pdf.toStdString(), "-"});
  EXPECT_EQ(text.exit_status, 0) << text.err;
  std::string page;
  for (const char c : text.out) {
    if (c == ' ' && !page.empty() && page.back() == ' ') continue;
    page += c;
  }
  return page;
}

record::RunRecord Failed(const QString& id) {
  const record::Fault stuck{record::FaultKind::kStuckAt0, 3, 0, 4, "channel 3 stuck at 0"};
  return testing::SampleRun(id, "KV1-A-0042", "KV2-R-0077", record::Outcome::kFail,
                            QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate), {stuck});
}

record::RunRecord Errored(const QString& id, const std::string& why) {
  auto record = testing::SampleRun(id, "KV1-A-0043", "KV2-R-0078", record::Outcome::kError,
                                   QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate));
  record.result.steps.resize(3);
  record.result.error = record::RunError{"step 4", why, 5};
  return record;
}

// The page speaks the station's language: in a Russian station, Russian words and numbers;
// the record's own names and the system's message as they are.
TEST(UnitPage, InTheStationsLanguage) {
  if (!QFile::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "no pdftotext (poppler-utils)";
  auto failed = Failed("7d0c1e8a-ru");
  failed.company = "ООО «Ковит»";
  failed.part_number = "КВТ.468.001";
  failed.result.steps[5].channels[4].verdict = record::ChannelVerdict::kSlow;
  failed.result.steps[7].channels[5].verdict = record::ChannelVerdict::kMarginal;
  const struct {
    const char* name;
    record::RunRecord record;
    std::vector<const char*> shown;
    std::vector<const char*> english;
  } cases[] = {
      {"a unit that failed",
       failed,
       {"ООО «Ковит»", "КВТ.468.001", "Модуль аварий", "вход 3 залип в 0", "FAIL — брак",
        "первый несовпавший шаг", "Контролёр", "Подпись", "прочитано 1", "конец протокола",
        "Станция / оператор", "0,23 с, набор шаблонов: полный", "медленно: вход 5",
        "на грани: вход 6",
        // The settle time with the decimal comma; the limit, a whole number.
        "\n1 00 00 00 00000000 8,5 30 годен\n"},
       {"Alarm module", "end of report", "stuck at", "Inspector", "full", "slow", "marginal",
        "8.5"}},
      {"a station that could not test",
       Errored("7d0c1e8a-ru-err", "Input/output error"),
       {"ERROR — станция не смогла испытать",
        "станция не смогла испытать (шаг 4): Input/output error"},
       {"the station could not test", "ERROR\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string page;
    {
      const RussianStation russian;
      page = PageText(c.record);
    }
    for (const char* shown : c.shown) {
      EXPECT_NE(page.find(shown), std::string::npos) << "no '" << shown << "' on the page:\n"
                                                     << page;
    }
    for (const char* english : c.english) {
      EXPECT_EQ(page.find(english), std::string::npos) << "'" << english << "' in:\n" << page;
    }
  }
}

// A page says only what is known: no empty station and operator line, and no note that
// only the full pattern set has a matrix on a run of the full set.
TEST(UnitPage, LeavesOutWhatIsNotKnown) {
  if (!QFile::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "no pdftotext (poppler-utils)";
  auto record = Errored("7d0c1e8a-err", "the alarm module stopped answering");
  record.station.clear();
  record.operator_name.clear();
  const std::string page = PageText(record);
  EXPECT_EQ(page.find("Station / operator"), std::string::npos) << page;
  EXPECT_EQ(page.find("Part number"), std::string::npos) << page;
  EXPECT_EQ(page.find("full pattern set only"), std::string::npos) << page;
  EXPECT_NE(page.find("the run ended before every relay's step"), std::string::npos) << page;
  EXPECT_NE(page.find("the station could not test (step 4): the alarm module stopped answering"),
            std::string::npos)
      << page;
}

TEST(UnitPage, ShowsTheUnitsTheOutcomeAndEveryStep) {
  if (!QFile::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "no pdftotext (poppler-utils)";
  auto record = Failed("7d0c1e8a-page");
  record.company = "Kovit Ltd";
  record.part_number = "KVT.468.001";
  record.result.first_failing_step = 4;
  record.result.steps[3].read = 0x00;  // relay 3 on, input 3 never came
  record.result.steps[3].confirmed = false;
  record.result.steps[3].settle.reset();
  record.result.steps[3].channels[2].read = false;
  record.result.steps[3].channels[2].settle.reset();

  // Words as they stand in their rows, however wide the columns.
  const std::string page = PageText(record);
  for (const char* shown :
       {"Kovit Ltd", "Part number KVT.468.001", "KV1-A-0042", "KV2-R-0077", "FAIL — reject",
        "first failing step: 4", "input 3 stuck at 0", "line-1 / Operator", "kovit-production-test",
        "0.23 s, pattern set full", "record 7d0c1e8a-page", "end of report", "Inspector",
        "Signature", "read 1 read 0 not as expected"}) {
    EXPECT_NE(page.find(shown), std::string::npos) << "no '" << shown << "' on the page:\n" << page;
  }
  // The table: a row per step, pattern, expected, read (also as bits), settle, limit and
  // result.
  for (const char* row :
       {"\n1 00 00 00 00000000 8.5 30 pass\n", "\n4 04 04 00 00000000 -- 30 FAIL\n",
        "\n18 FF FF FF 11111111 8.5 30 pass\n"}) {
    EXPECT_NE(page.find(row), std::string::npos) << "no row '" << row << "':\n" << page;
  }
}

// Behind an adapter that holds each reply 16 ms every step's settle time reads past the
// 30 ms limit and passes ("32,4 / 30 / годен"): the page says, as the window and the command
// line do, that the adapter is over its latency limit (half the settle limit); under it, not.
TEST(UnitPage, SaysAnAdapterOverItsLatencyLimit) {
  if (!QFile::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "no pdftotext (poppler-utils)";
  auto slow =
      testing::SampleRun("7d0c1e8a-slow", "KV1-A-0044", "KV2-R-0079", record::Outcome::kPass,
                         QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate));
  slow.result.latency = {record::Micros(15900), record::Micros(16200), record::Micros(16600)};
  for (auto& step : slow.result.steps) step.settle = record::Micros(32400);
  auto quick = slow;
  quick.id = "7d0c1e8a-quick-adapter";
  quick.result.latency = {record::Micros(1100), record::Micros(1300), record::Micros(2100)};
  const struct {
    const char* name;
    const record::RunRecord* record;
    bool russian;
    const char* said;
  } cases[] = {
      {"slow, English", &slow, false,
       "The adapter's reply latency of 16.2 ms (15.9 to 16.6) is above the limit of 15 ms"},
      {"slow, Russian", &slow, true,
       "Задержка ответа адаптера 16,2 мс (от 15,9 до 16,6) больше предела 15 мс"},
      {"quick, English", &quick, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<RussianStation> station;
    if (c.russian) station.emplace();
    std::string page = PageText(*c.record);
    // Wrapped where the page's line ends.
    std::replace(page.begin(), page.end(), '\n', ' ');
    if (c.said) {
      EXPECT_NE(page.find(c.said), std::string::npos) << page;
    } else {
      EXPECT_EQ(page.find("latency of"), std::string::npos) << page;
    }
  }
}

std::string Described(const DrawnText& text) {
  const QRectF& b = text.box;
  return QString("'%1' (%2 px%3) in %4,%5 %6x%7")
      .arg(text.text)
      .arg(text.font.pixelSize())
      .arg(text.font.bold() ? " bold" : "")
      .arg(b.x())
      .arg(b.y())
      .arg(b.width())
      .arg(b.height())
      .toStdString();
}

bool Inside(const QRectF& inner, const QRectF& outer) {
  return outer.adjusted(-0.05, -0.05, 0.05, 0.05).contains(inner);
}

// Draws the page as a PDF and checks every text it drew against the PDF's own metrics: it
// lies inside its box, its box on the page, and no two boxes overlap. The texts drawn.
std::vector<DrawnText> ExpectEveryTextFits(const record::RunRecord& record) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  EXPECT_TRUE(buffer.open(QIODevice::WriteOnly));
  QPdfWriter pdf(&buffer);
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  std::vector<DrawnText> drawn;
  EXPECT_TRUE(DrawUnitPage(record, pdf, [&](const DrawnText& text) { drawn.push_back(text); }));
  const QRectF page(0, 0, 595, 842);
  for (const DrawnText& text : drawn) {
    const QRectF needed =
        QFontMetricsF(text.font, &pdf).boundingRect(text.box, text.flags, text.text);
    EXPECT_TRUE(Inside(needed, text.box))
        << Described(text) << " takes " << needed.width() << "x" << needed.height();
    EXPECT_TRUE(Inside(text.box, page)) << Described(text);
  }
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    for (std::size_t j = i + 1; j < drawn.size(); ++j) {
      const QRectF both = drawn[i].box.intersected(drawn[j].box);
      EXPECT_TRUE(both.width() < 0.05 || both.height() < 0.05)
          << Described(drawn[i]) << " runs into " << Described(drawn[j]);
    }
  }
  return drawn;
}

bool Shows(const std::vector<DrawnText>& drawn, const std::string& part) {
  return std::any_of(drawn.begin(), drawn.end(), [&](const DrawnText& text) {
    return text.text.contains(QString::fromStdString(part));
  });
}

bool ShowsWhole(const std::vector<DrawnText>& drawn, const char* text) {
  return std::any_of(drawn.begin(), drawn.end(),
                     [&](const DrawnText& drawn) { return drawn.text == QString(text); });
}

// Every text on the page fits its own box in English and in Russian, whatever the line
// names: a long company wraps or ends in "…", a serial number of the longest kind is never
// cut, and no column's heading runs into the next.
TEST(UnitPage, EveryTextFitsItsBox) {
  auto named = Failed("7d0c1e8a-4b1f-4e2a-9c3d-5e6f7a8b9c0d");
  named.company =
      "Общество с ограниченной ответственностью «Научно-производственное предприятие "
      "Ковит-Электроника и системы промышленной автоматики», Нижегородский филиал, цех № 4";
  named.part_number = "КВТ.468.001-02.ИСП.3 / KV-ALARM-RELAY-PAIR-ASSEMBLY-REV-C-2026-LONG";
  named.alarm_serial = std::string("KV1-ALARM-") + std::string(54, '7');
  named.relay_serial = std::string("KV2-RELAY-") + std::string(54, '9');
  named.alarm_revision = "C.3-2026-12-preproduction";
  named.relay_revision = "B.11-2026-11-preproduction";
  named.known_good = record::KnownGood::kAlarm;
  named.lot = "WO-2026-12-000451 / Партия 17 для заказчика «Энергосбыт-Центр-Северо-Запад»";
  named.station = "Линия сборки № 3, испытательная станция у окна, второй этаж";
  named.operator_name = "Константинопольская-Вознесенская Александра Владимировна";
  named.jig = "Стенд KV-JIG-0007, кассета для модулей аварий и реле, ревизия Д";
  named.result.latency = {record::Micros(1200), record::Micros(1350), record::Micros(2100)};
  named.result.steps[6].channels[5].verdict = record::ChannelVerdict::kChattering;
  // A unit with every kind of fault, each a line of its own.
  named.result.faults.insert(
      named.result.faults.end(),
      {{record::FaultKind::kStuckAt1, 1, 0, 2, "channel 1 stuck at 1"},
       {record::FaultKind::kBridgedOr, 4, 5, 7, "channels 4 and 5 bridged (wired-OR)"},
       {record::FaultKind::kBridgedAnd, 6, 7, 9, "channels 6 and 7 bridged (wired-AND)"},
       {record::FaultKind::kSwapped, 2, 8, 3, "channels 2 and 8 swapped"},
       {record::FaultKind::kWrongReading, 5, 0, 11, "channel 5 reads wrong from step 11"},
       {record::FaultKind::kSlow, 6, 0, 7, "channel 6 slow"},
       {record::FaultKind::kChattering, 7, 0, 8, "channel 7 chattering"}});
  for (auto& step : named.result.steps) step.channels[1].settled_after = record::Micros(27100);
  auto quick = Failed("7d0c1e8a-quick");
  quick.setup.patterns = record::PatternSet::kQuick;
  quick.result.steps.resize(4);
  const struct {
    const char* name;
    record::RunRecord record;
  } records[] = {
      {"long names", named},
      {"no company, a short run", quick},
      {"a long system message", Errored("7d0c1e8a-err",
                                        "the alarm module stopped answering: Input/output "
                                        "error while reading /dev/serial/by-id/usb-FTDI_FT232R_"
                                        "USB_UART_A10KZQ5J-if00-port0 after 3 of 3 retries, "
                                        "the line stayed silent for 500 ms each time")},
  };
  // What has room enough and so is never shortened: the title and the table's headings.
  const std::vector<const char*> whole[] = {
      {"KOVIT alarm module + relay module: production test", "Step", "Pattern", "Expected", "Read",
       "Inputs 8…1", "Settle, ms", "Limit, ms", "Result", "Slowest settle per input, ms",
       "end of report"},
      {"KOVIT: модуль аварий и модуль реле, заводское испытание", "Шаг", "Реле", "Ожидалось",
       "Прочитано", "Входы 8…1", "Установл., мс", "Предел, мс", "Итог",
       "Наибольшее время установления входов, мс", "конец протокола"}};
  for (const bool russian : {false, true}) {
    for (const auto& r : records) {
      SCOPED_TRACE(std::string(russian ? "Russian, " : "English, ") + r.name);
      std::optional<RussianStation> station;
      if (russian) station.emplace();
      const auto drawn = ExpectEveryTextFits(r.record);
      // Heard of from the top of the page to its foot.
      EXPECT_TRUE(Shows(drawn, "KOVIT"));
      EXPECT_TRUE(Shows(drawn, r.record.id.toStdString()));
      for (const char* text : whole[russian]) EXPECT_TRUE(ShowsWhole(drawn, text)) << text;
      // Whatever else gives way, a serial number stays whole.
      EXPECT_TRUE(Shows(drawn, r.record.alarm_serial));
      EXPECT_TRUE(Shows(drawn, r.record.relay_serial));
      if (!r.record.company.empty()) {
        EXPECT_TRUE(Shows(drawn, QString::fromStdString(r.record.company).left(30).toStdString()));
      }
    }
  }
}

}  // namespace
}  // namespace kovit::page

namespace kovit::page {
namespace {

// The bounds each input's bar says on the page, by input, as drawn beside the bars.
std::vector<QString> SettleBounds(const record::RunRecord& record) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  EXPECT_TRUE(buffer.open(QIODevice::WriteOnly));
  QPdfWriter pdf(&buffer);
  pdf.setPageSize(QPageSize(QPageSize::A4));
  std::vector<DrawnText> drawn;
  EXPECT_TRUE(DrawUnitPage(record, pdf, [&](const DrawnText& text) { drawn.push_back(text); }));
  // After the chart's heading and the matrix's legend: each input's number, then its bounds.
  const auto head = std::find_if(drawn.begin(), drawn.end(), [](const DrawnText& text) {
    return text.text == "Slowest settle per input, ms";
  });
  std::vector<QString> bounds;
  for (auto text = head; text != drawn.end() && text + 1 != drawn.end(); ++text) {
    if (text->text == QString::number(bounds.size() + 1) && bounds.size() < 8 &&
        text->box.left() > head->box.left() - 1) {
      bounds.push_back((text + 1)->text);
    }
  }
  return bounds;
}

// An input stuck at 0 reads 0 ms in the steps that ask it for 0, as if it were the fastest: it
// read wrong, and draws no time, on the page as in the window (both draw these bounds).
TEST(UnitPage, AnInputThatReadWrongDrawsNoTime) {
  auto stuck = Failed("7d0c1e8a-stuck");
  for (auto& step : stuck.result.steps) {
    auto& m = step.channels[2];
    m.read = false;
    if (m.expected) {
      m.verdict = record::ChannelVerdict::kWrong;
      m.settle.reset();
      m.settled_after.reset();
    } else {
      m.settle = record::Micros(100);
      m.settled_after = record::Micros(0);
    }
  }
  const std::vector<QString> bounds = SettleBounds(stuck);
  ASSERT_EQ(bounds.size(), 8u);
  EXPECT_EQ(bounds[2], "--");
  EXPECT_EQ(bounds[1], "7.4–8.5");
  EXPECT_EQ(record::SlowestSettle(stuck.result.steps).earliest[2], std::nullopt);
}

// The limit's line is dashed, as the legend beneath the bars says: on the page as a printer
// and a PDF reader draw it, at 200 dpi, a column of dashes, not one stroke (a cosmetic pen's
// dashes were the 1200 dpi device's pixels and ran together).
TEST(UnitPage, TheLimitsLineIsDashedAsItsLegendSays) {
  if (!QFile::exists("/usr/bin/pdftoppm")) GTEST_SKIP() << "no pdftoppm (poppler-utils)";
  const auto record =
      testing::SampleRun("7d0c1e8a-dashes", "KV1-A-0045", "KV2-R-0080", record::Outcome::kPass,
                         QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate));
  // Where the bars' bounds stand, in the page's points: the line runs just left of them.
  std::vector<DrawnText> drawn;
  {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    ASSERT_TRUE(DrawUnitPage(record, pdf, [&](const DrawnText& t) { drawn.push_back(t); }));
  }
  std::vector<QRectF> bounds;
  for (const DrawnText& text : drawn) {
    if (text.text == "7.4–8.5") bounds.push_back(text.box);
  }
  ASSERT_EQ(bounds.size(), 8u);
  QTemporaryDir folder;
  const auto pdf = UnitPagePdf(record);
  ASSERT_TRUE(pdf);
  QFile file(folder.filePath("page.pdf"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(*pdf), pdf->size());
  file.close();
  constexpr double kDpi = 200;
  const auto made =
      testing::RunProgram("/usr/bin/pdftoppm", {"-r", "200", "-gray", "-png", "-singlefile",
                                                folder.filePath("page.pdf").toStdString(),
                                                folder.filePath("page").toStdString()});
  ASSERT_EQ(made.exit_status, 0) << made.err;
  const QImage page(folder.filePath("page.png"));
  ASSERT_FALSE(page.isNull());
  const auto px = [](double points) { return static_cast<int>(std::lround(points * kDpi / 72)); };
  const int top = px(bounds.front().top());
  const int bottom = px(bounds.back().bottom());
  const int right = px(bounds.front().left());
  // The darkest column in the 20 points before the bounds is the line; along it, its dashes.
  int line = -1;
  int most = 0;
  for (int x = right - px(20); x < right; ++x) {
    int dark = 0;
    for (int y = top; y < bottom; ++y) dark += qGray(page.pixel(x, y)) < 128;
    if (dark > most) {
      most = dark;
      line = x;
    }
  }
  ASSERT_GT(most, (bottom - top) / 4) << "no line beside the bounds";
  int dashes = 0;
  bool inked = false;
  for (int y = top; y < bottom; ++y) {
    const bool dark = qGray(page.pixel(line, y)) < 128;
    dashes += dark && !inked;
    inked = dark;
  }
  EXPECT_GE(dashes, 10) << "at x " << line << ", " << most << " dark of " << bottom - top;
}

}  // namespace
}  // namespace kovit::page
