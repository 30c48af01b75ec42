// Every report as a page, opened in a real browser (Debian's chromium, headless) at a
// desktop's width and a phone's: each chart there, no text running out of its box, no page
// wider than the screen. The browser measures with its own fonts, which is what a reader
// sees; the program only estimates. The checking script goes into the test's copy alone: the
// page itself carries none.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "page/html_page.h"
#include "page/svg_chart.h"
#include "record/record.h"
#include "testkit/run_program.h"
#include "tests/store/sample_runs.h"

namespace kovit::production {
namespace {

using record::Fault;
using record::FaultKind;
using record::Outcome;

// Run in the page at its end: what a reader would see cut or pushed out, as JSON.
constexpr const char* kLayoutCheck = R"(<script>(function () {
  const problems = [];
  const inside = (a, b) => a.left >= b.left - 1 && a.right <= b.right + 1 &&
                           a.top >= b.top - 1 && a.bottom <= b.bottom + 1;
  for (const svg of document.querySelectorAll('svg.chart')) {
    const box = svg.getBoundingClientRect();
    for (const t of svg.querySelectorAll('text')) {
      const room = parseFloat(t.dataset.fit);
      const used = t.getComputedTextLength();
      if (!(used <= room + 0.5)) {
        problems.push(svg.id + ': "' + t.textContent + '" takes ' + used.toFixed(1) + ' of ' + room);
      }
      if (!inside(t.getBoundingClientRect(), box)) {
        problems.push(svg.id + ': "' + t.textContent + '" runs out of the chart');
      }
    }
  }
  for (const e of document.querySelectorAll('h1, h2, p, section, figure')) {
    if (e.scrollWidth > e.clientWidth + 1) {
      problems.push(e.tagName + ' "' + e.textContent.slice(0, 40) + '" is wider than its box');
    }
  }
  const page = document.documentElement;
  if (page.scrollWidth > page.clientWidth + 1) {
    problems.push('the page is ' + page.scrollWidth + ' px wide on ' + page.clientWidth);
  }
  const result = JSON.stringify({width: page.clientWidth, problems: problems,
      charts: Array.from(document.querySelectorAll('svg.chart'), s => s.id),
      tables: document.querySelectorAll('table').length});
  if (window.parent !== window) window.parent.postMessage(result, '*');
  const out = document.createElement('pre');
  out.id = 'layout-check';
  out.textContent = result;
  document.body.append(out);
})();</script>)";

// A phone's screen: headless chromium keeps its window 500 px wide at least, so the page
// goes into a frame as wide as the phone's; the frame says what it found to this page.
constexpr const char* kPhone = R"(<!DOCTYPE html><html><body style="margin:0">
<iframe src="%1" style="width:390px;height:844px;border:0;display:block"></iframe>
<pre id="layout-check"></pre><script>addEventListener('message', e => {
  document.getElementById('layout-check').textContent = e.data; });</script></body></html>)";

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
  ASSERT_EQ(file.write(bytes), bytes.size());
}

struct Page {
  const char* name;
  std::vector<std::string> arguments;
  QStringList charts;
  int tables;
};

class HtmlReport : public ::testing::Test {
 protected:
  void SetUp() override {
    const QDateTime at = QDateTime::fromString("2026-12-01T08:00:00Z", Qt::ISODate);
    QDir().mkpath(folder_.filePath("records"));
    const Fault stuck{FaultKind::kStuckAt0, 3, 0, 2, "channel 3 stuck at 0"};
    const Fault bridge{FaultKind::kBridgedOr, 4, 5, 3, "channels 4 and 5 bridged (wired-OR)"};
    const Fault swap{FaultKind::kSwapped, 1, 2, 4, "channels 1 and 2 swapped"};
    // Three weeks of a line: every day a few units, some failing and passing at a retest;
    // a station named in words a page must not take for markup, and a long one.
    const char* stations[] = {"line-1", "line <2> & \"B\"", "line-3 of the far hall, by the door"};
    int n = 0;
    for (int day = 0; day < 21; ++day) {
      for (int unit = 0; unit < 4; ++unit) {
        const QString alarm = QString("KV1-%1-%2").arg(day).arg(unit);
        const QString relay = QString("KR1-%1-%2").arg(day).arg(unit);
        const bool fails = (day + unit) % 3 == 0;
        std::vector<Fault> faults;
        if (fails)
          faults = unit == 0   ? std::vector{stuck}
                   : unit == 1 ? std::vector{bridge}
                               : std::vector{swap, stuck};
        const QDateTime when = at.addDays(day).addSecs(unit * 600);
        auto first =
            testing::SampleRun(QString("h%1").arg(++n), alarm.toStdString(), relay.toStdString(),
                               fails ? Outcome::kFail : Outcome::kPass, when, faults);
        if (!fails && unit >= 2) {
          first.result.steps[0].channels[unit + 4].verdict = record::ChannelVerdict::kMarginal;
        }
        first.station = stations[unit % 3];
        first.jig = unit % 2 ? "J-2" : "J-1";
        first.lot = "L" + std::to_string(day / 7);
        records_.push_back(first);
        if (fails) {
          auto again = testing::SampleRun(QString("h%1").arg(++n), alarm.toStdString(),
                                          relay.toStdString(), Outcome::kPass, when.addSecs(300));
          again.station = stations[(unit + 1) % 3];
          records_.push_back(again);
        }
      }
    }
    // A jig's known-good relay module wearing: channel 5 steady at 10 and 10.5 ms for 25 runs,
    // then 13 ms, a warning in force at the last.
    for (int run = 1; run <= 36; ++run) {
      auto worn =
          testing::SampleRun(QString("kg%1").arg(run), QString("KV9-%1").arg(run).toStdString(),
                             "R-77", Outcome::kPass, at.addSecs(run * 1800));
      worn.station = "line-kg";
      worn.jig = "J-KG";
      worn.known_good = record::KnownGood::kRelay;
      const double ms = run <= 25 ? (run % 2 ? 10.0 : 10.5) : 13.0;
      for (auto& step : worn.result.steps) {
        step.channels[4].settled_after = std::chrono::microseconds(qRound64(ms * 1000));
      }
      records_.push_back(worn);
    }
    // A lot that shifts the product: channel 5 of its pairs at 10 and 10.5 ms, then 12 ms
    // from the 26th pair on; its chart stands beside its rule breaks.
    for (int run = 1; run <= 30; ++run) {
      auto pair = testing::SampleRun(
          QString("lot%1").arg(run), QString("KV8-%1").arg(run).toStdString(),
          QString("KR8-%1").arg(run).toStdString(), Outcome::kPass, at.addSecs(run * 1800 + 900));
      pair.station = "line-p";
      pair.lot = "L-SHIFT";
      const double ms = run <= 25 ? (run % 2 ? 10.0 : 10.5) : 12.0;
      for (auto& step : pair.result.steps) {
        step.channels[4].settled_after = std::chrono::microseconds(qRound64(ms * 1000));
      }
      records_.push_back(pair);
    }
    for (const auto& r : records_) {
      Write(folder_.filePath("records/" + r.id + ".json"), record::RecordJson(r));
    }
    store_ = folder_.filePath("results.sqlite").toStdString();
    const auto imported = testing::RunProgram(
        KOVIT_PRODUCTION_TEST,
        {"--import", folder_.filePath("records").toStdString(), "--store", store_});
    ASSERT_EQ(imported.exit_status, 0) << imported.err;
  }

  // The page the program writes for `arguments`, on a system set to `language` (a locale's
  // name, as LC_ALL takes it).
  QString Made(const Page& page, const char* language = "C.UTF-8") {
    std::vector<std::string> arguments = page.arguments;
    arguments.insert(arguments.end(), {"--since", "2026-12-01", "--until", "2026-12-21", "--format",
                                       "html", "--store", store_});
    const QByteArray before = qgetenv("LC_ALL");
    qputenv("LC_ALL", language);
    const auto made = testing::RunProgram(KOVIT_PRODUCTION_TEST, arguments);
    qputenv("LC_ALL", before);
    EXPECT_EQ(made.exit_status, 0) << made.err;
    const QString path = folder_.filePath(
        QString(page.name) + (QByteArray(language).startsWith("ru") ? "-ru" : "") + ".html");
    Write(path, QByteArray::fromStdString(made.out));
    // Kept where asked, to look at.
    const QString keep = qEnvironmentVariable("KOVIT_KEEP_REPORT_PAGES");
    if (!keep.isEmpty()) {
      const QString kept = keep + "/" + QFileInfo(path).fileName();
      QFile::remove(kept);
      QFile::copy(path, kept);
    }
    return path;
  }

  // Chromium's DOM of `path` after its scripts ran, in a window `width` wide.
  static QString Dom(const QString& browser, const QString& path, int width,
                     const QString& profile) {
    QProcess chromium;
    chromium.start(
        browser,
        {"--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run",
         "--user-data-dir=" + profile, QString("--window-size=%1,900").arg(width),
         "--virtual-time-budget=5000", "--dump-dom", QUrl::fromLocalFile(path).toString()});
    if (!chromium.waitForFinished(120'000)) return {};
    return QString::fromUtf8(chromium.readAllStandardOutput());
  }

  // What the layout check found, from the DOM.
  static QJsonObject Found(const QString& dom) {
    const qsizetype start = dom.indexOf("<pre id=\"layout-check\">");
    if (start < 0) return {};
    const qsizetype from = start + QString("<pre id=\"layout-check\">").size();
    QString text = dom.mid(from, dom.indexOf("</pre>", from) - from);
    text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
    return QJsonDocument::fromJson(text.toUtf8()).object();
  }

  QTemporaryDir folder_;
  std::vector<record::RunRecord> records_;
  std::string store_;
};

const std::vector<Page>& Pages() {
  static const std::vector<Page> pages{
      {"yield", {"--report", "yield"}, {"yield-by-day"}, 1},
      {"yield-by-jig", {"--report", "yield", "--by", "jig"}, {"yield-by-day"}, 1},
      {"channels",
       {"--report", "channels"},
       {"faults-pareto", "marginal-by-channel", "retests-by-station"},
       3},
      {"channels-by-lot",
       {"--report", "channels", "--by", "lot"},
       {"faults-pareto", "marginal-by-channel", "retests-by-station"},
       3},
      {"history", {"--report", "history", "--serial", "KV1-3-0"}, {}, 1},
      {"stations", {"--report", "stations"}, {}, 1},
      {"drift", {"--report", "drift", "--all"}, {"drift-1", "product-1"}, 2},
  };
  return pages;
}

// The page alone: nothing fetched, nothing run, the stations' words as words.
TEST_F(HtmlReport, EachPageStandsAloneAndKeepsTheStationsWordsAsText) {
  for (const Page& page : Pages()) {
    QFile file(Made(page));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.startsWith("<!DOCTYPE html>")) << page.name;
    EXPECT_TRUE(html.contains("<meta name=\"viewport\"")) << page.name;
    EXPECT_TRUE(html.contains("@media print")) << page.name;
    // Charts at their own size, scrolling where the screen is narrower.
    EXPECT_TRUE(html.contains("svg.chart{display:block;max-width:none}")) << page.name;
    EXPECT_TRUE(html.contains(".plot{overflow-x:auto;")) << page.name;
    for (const char* outside : {"<script", "src=", "href=", "url(", "@import"}) {
      EXPECT_FALSE(html.contains(outside)) << page.name << " holds " << outside;
    }
    EXPECT_FALSE(html.contains("line <2>")) << page.name;
    if (QString(page.name) == "stations") {
      EXPECT_TRUE(html.contains("line &lt;2&gt; &amp; &quot;B&quot;")) << qPrintable(html);
    }
  }
}

// On a system set to Russian the page is Russian: its language, its words and its numbers;
// on one set to anything else, English words in that system's numbers.
TEST_F(HtmlReport, ThePageSpeaksTheSystemsLanguage) {
  struct Case {
    const char* language;
    const char* lang;
    const char* title;
    const char* share;  // a station's first-pass yield on a day it passed every unit
  };
  for (const Case& c : {Case{"ru_RU.UTF-8", "ru", "Выход с первой попытки по дням", ">100,0 %<"},
                        Case{"C.UTF-8", "en", "First-pass yield by day", ">100.0 %<"},
                        Case{"de_DE.UTF-8", "en", "First-pass yield by day", ">100,0 %<"}}) {
    QFile file(Made(Pages()[0], c.language));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains(QString("<html lang=\"%1\">").arg(c.lang))) << c.language;
    EXPECT_TRUE(html.contains(c.title)) << c.language;
    EXPECT_TRUE(html.contains(c.share)) << c.language << "\n" << qPrintable(html.left(4000));
  }
}

// A fault's kind is a word on the page, in the reader's language, in its table and in its
// bar's name; the record's own name ("stuck_at_0") stays for the CSV a script reads.
TEST_F(HtmlReport, FaultKindsAreWordsInTheSystemsLanguage) {
  for (const auto& [language, words, bar] :
       {std::tuple{"ru_RU.UTF-8", "залип в 0", "канал 3: залип в 0"},
        std::tuple{"C.UTF-8", "stuck at 0", "channel 3: stuck at 0"}}) {
    QFile file(Made(Pages()[2], language));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains(QString(">%1</th>").arg(words))) << language;
    EXPECT_TRUE(html.contains(QString("<li>%1</li>").arg(bar))) << language << ": no bar says it";
    EXPECT_FALSE(html.contains("stuck_at_0")) << language;
  }
}

// Faults by lot: each bar numbered, its channel, its fault and its lot whole in the legend
// beneath, in either language (beneath the bars themselves a long fault's name was cut,
// "канал 5: замкнут с …", and at 15 bars every other bar had no name at all).
TEST_F(HtmlReport, TheParetoByLotNamesEachBarWholeWithItsLot) {
  for (const auto& [language, named] :
       {std::pair{"C.UTF-8", std::vector<const char*>{"<li>channel 3: stuck at 0 — L0</li>",
                                                      "<li>channel 4: bridged (wired-OR) — L0</li>",
                                                      "<li>channel 1: swapped — L2</li>"}},
        std::pair{"ru_RU.UTF-8",
                  std::vector<const char*>{"<li>канал 5: замкнут с другим (ИЛИ) — L1</li>",
                                           "<li>канал 3: залип в 0 — L2</li>"}}}) {
    QFile file(Made(Pages()[3], language));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    const qsizetype from = html.indexOf("<svg id=\"faults-pareto\"");
    ASSERT_GE(from, 0) << qPrintable(html);
    const qsizetype legend = html.indexOf("<ol class=\"legend\" id=\"faults-pareto-legend\">");
    ASSERT_GT(legend, from) << qPrintable(html);
    const QString items = html.mid(legend, html.indexOf("</ol>", legend) - legend);
    for (const char* item : named) {
      EXPECT_TRUE(items.contains(QString::fromUtf8(item))) << item << "\n" << qPrintable(items);
    }
  }
}

// Every cell that names something is a word on the page, in the reader's language: whose runs
// a chart watches, its rule and side, what a capability group measured and its mark. The text
// and CSV keep the names a script reads.
TEST_F(HtmlReport, NamesInCellsAreWordsInTheSystemsLanguage) {
  const Page capability{"capability", {"--report", "capability"}, {}, 1};
  struct Case {
    const Page* page;
    std::vector<const char*> russian;
    std::vector<const char*> english;
  };
  const std::vector<Case> cases{
      // Cells that name a row are <th>, the rest <td>.
      {&Pages()[6],
       {"<td>эталонный модуль реле</td>", ">станция line-p, партия L-SHIFT</th>", "<td>вверх</td>",
        "сигм"},
       {"<td>known-good relay</td>", ">station line-p, lot L-SHIFT</th>", "<td>up</td>",
        "sigma</td>"}},
      {&capability,
       {">пара модулей</th>", ">эталонный модуль реле</th>", "<td>полный</td>",
        "<td>дрейфует</td>"},
       {">pair</th>", ">known-good relay</th>", "<td>full</td>", "<td>drifting</td>"}},
  };
  for (const Case& c : cases) {
    const auto page = [&](const char* language) {
      QFile file(Made(*c.page, language));
      EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << c.page->name;
      return QString::fromUtf8(file.readAll());
    };
    const QString russian = page("ru_RU.UTF-8");
    const QString english = page("C.UTF-8");
    for (const char* word : c.russian) {
      EXPECT_TRUE(russian.contains(QString::fromUtf8(word))) << c.page->name << ": " << word;
    }
    for (const char* word : c.english) {
      EXPECT_TRUE(english.contains(word)) << c.page->name << ": " << word;
      EXPECT_FALSE(russian.contains(word))
          << c.page->name << ": " << word << " on the Russian page";
    }
  }
}

TEST_F(HtmlReport, EveryChartIsThereAndNoTextRunsOutOfItsBox) {
  const QString browser = QStandardPaths::findExecutable("chromium");
  if (browser.isEmpty()) GTEST_SKIP() << "no chromium to open the pages (tools/install-deps.sh)";
  QTemporaryDir profile;
  // Russian words run longer than English ones: both must fit.
  for (const char* language : {"C.UTF-8", "ru_RU.UTF-8"}) {
    for (const Page& page : Pages()) {
      SCOPED_TRACE(language);
      const QString made = Made(page, language);
      QFile file(made);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      QByteArray checked = file.readAll();
      checked.replace("</body>", QByteArray(kLayoutCheck) + "</body>");
      const QString copy = QString(made).replace(".html", "-checked.html");
      Write(copy, checked);
      const QString phone = QString(made).replace(".html", "-phone.html");
      Write(phone, QString(kPhone).arg(QUrl::fromLocalFile(copy).toString()).toUtf8());
      for (const auto& [where, width, path] :
           {std::tuple{"desktop", 1280, copy}, std::tuple{"phone", 500, phone}}) {
        const QJsonObject found = Found(Dom(browser, path, width, profile.path()));
        ASSERT_FALSE(found.isEmpty()) << page.name << " on a " << where << ": no layout check";
        if (QString(where) == "phone") {
          // The frame's scroll bar takes its width from the page (a phone's floats over it): a
          // narrower screen than the phone's, never a wider one.
          EXPECT_LE(found["width"].toInt(), 390) << page.name;
          EXPECT_GE(found["width"].toInt(), 360) << page.name;
        }
        QStringList charts;
        for (const auto id : found["charts"].toArray()) charts << id.toString();
        EXPECT_EQ(charts, page.charts) << page.name << " on a " << where;
        EXPECT_EQ(found["tables"].toInt(), page.tables) << page.name << " on a " << where;
        QStringList problems;
        for (const auto problem : found["problems"].toArray()) problems << problem.toString();
        EXPECT_TRUE(problems.isEmpty()) << page.name << " on a " << where << ":\n"
                                        << qPrintable(problems.join('\n'));
      }
    }
  }
}

// The charts other reports will draw, a control chart and a histogram against limits, on a
// page of their own: there and fitted too, long words and all, and a series long enough that
// its runs' numbers take six digits.
TEST_F(HtmlReport, TheControlChartAndTheHistogramFitOnAPage) {
  const QString browser = QStandardPaths::findExecutable("chromium");
  if (browser.isEmpty()) GTEST_SKIP() << "no chromium to open the pages (tools/install-deps.sh)";
  std::vector<double> values;
  for (int i = 0; i < 40; ++i) values.push_back(8.5 + std::sin(i * 0.7) * 1.2 + (i == 31 ? 3 : 0));
  const page::ChartWords words{"Settle time of channel 3 at the station of the far hall, by run",
                               "runs in the order they were made at the station",
                               "settle time, milliseconds", "nothing"};
  page::HtmlSection section{"Charts", {}, {}, {}, {}};
  section.charts.push_back(page::PointsWithLimitsSvg(
      "control", words, values,
      {8.5, 6.5, 10.5, 12.0, "centre line", "control limits", "the settle limit of the station"},
      {{31, "1", "one point beyond 3 sigma"}}, 99'971));
  section.charts.push_back(page::HistogramSvg("histogram", words, values, {6.5, 10.5}));
  QByteArray html = page::HtmlPage("Charts", {}, "en", {section}).toUtf8();
  html.replace("</body>", QByteArray(kLayoutCheck) + "</body>");
  const QString path = folder_.filePath("charts.html");
  Write(path, html);
  QTemporaryDir profile;
  const QJsonObject found = Found(Dom(browser, path, 1280, profile.path()));
  ASSERT_FALSE(found.isEmpty()) << "no layout check";
  EXPECT_EQ(found["charts"].toArray(), QJsonArray({"control", "histogram"}));
  EXPECT_TRUE(found["problems"].toArray().isEmpty()) << qPrintable(QJsonDocument(found).toJson());
}

// The check finds what it looks for: a label given less room than it takes, in the test's copy.
TEST_F(HtmlReport, TheLayoutCheckFindsATextTooWideForItsRoom) {
  const QString browser = QStandardPaths::findExecutable("chromium");
  if (browser.isEmpty()) GTEST_SKIP() << "no chromium to open the pages (tools/install-deps.sh)";
  QTemporaryDir profile;
  QFile file(Made(Pages()[2]));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray squeezed = file.readAll();
  const qsizetype label = squeezed.indexOf("data-fit=\"160.0\"");
  ASSERT_GE(label, 0) << "no label turned aslant";
  squeezed.replace(label, QByteArray("data-fit=\"160.0\"").size(), "data-fit=\"4.0\"");
  squeezed.replace("</body>", QByteArray(kLayoutCheck) + "</body>");
  const QString copy = folder_.filePath("squeezed.html");
  Write(copy, squeezed);
  const QJsonObject found = Found(Dom(browser, copy, 1280, profile.path()));
  ASSERT_EQ(found["problems"].toArray().size(), 1) << qPrintable(QJsonDocument(found).toJson());
  EXPECT_TRUE(found["problems"][0].toString().contains(" of 4"))
      << qPrintable(found["problems"][0].toString());
}

// A phone's screenshot of the channels page: the browser draws it whole.
TEST_F(HtmlReport, APhoneDrawsTheChannelsPage) {
  const QString browser = QStandardPaths::findExecutable("chromium");
  if (browser.isEmpty()) GTEST_SKIP() << "no chromium to open the pages (tools/install-deps.sh)";
  QTemporaryDir profile;
  const QString made = Made(Pages()[2]);
  const QString shot = folder_.filePath("phone.png");
  QProcess chromium;
  chromium.start(browser,
                 {"--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--no-first-run",
                  "--user-data-dir=" + profile.path(), "--window-size=390,844",
                  "--screenshot=" + shot, QUrl::fromLocalFile(made).toString()});
  ASSERT_TRUE(chromium.waitForFinished(120'000));
  QFile png(shot);
  ASSERT_TRUE(png.open(QIODevice::ReadOnly)) << "no screenshot";
  const QByteArray bytes = png.readAll();
  ASSERT_GT(bytes.size(), 24);
  EXPECT_TRUE(bytes.startsWith("\x89PNG"));
  // The image's width, from its header: the phone's.
  const auto width = (uchar(bytes[16]) << 24) | (uchar(bytes[17]) << 16) | (uchar(bytes[18]) << 8) |
                     uchar(bytes[19]);
  EXPECT_EQ(width, 390);
}

}  // namespace
}  // namespace kovit::production
