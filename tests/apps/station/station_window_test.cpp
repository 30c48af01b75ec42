// The station window as the line's operator works it, with the keyboard and a scanner that
// types the serial number and Enter, against the jig simulator on pseudo-terminals.
#include "apps/station/station_window.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>

#include "apps/station/close_on_signals.h"
#include "apps/station/result_views.h"
#include "apps/station/run_worker.h"
#include "apps/station/station_texts.h"
#include "record/record_reader.h"
#include "serial/posix_serial_device.h"
#include "store/results_store.h"
#include "tests/apps/station/station_rig.h"
#include "tests/store/sample_runs.h"
#include "tests/support/wait.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::station {
namespace {

TEST_F(Station, TwoScansRunAGoodPairToAPassBanner) {
  Open();
  EXPECT_EQ(Text("prompt"), "Серийный номер модуля аварий:");
  Scan("KV1-0001");
  EXPECT_EQ(Text("prompt"), "Серийный номер модуля реле:");
  EXPECT_FALSE(window_->Running()) << "a run started before both serials were scanned";
  QElapsedTimer scanned;
  scanned.start();
  Scan("KV2-0001");
  WAIT_UNTIL(window_->RunsFinished() == 1);
  // The operator's figure: from the last scan to the banner (relays of 8 and 4 ms here).
  RecordProperty("last_scan_to_banner_ms", static_cast<int>(scanned.elapsed()));
  std::printf("last scan to banner: %lld ms\n", static_cast<long long>(scanned.elapsed()));

  EXPECT_TRUE(Text("banner").startsWith("PASS")) << Text("banner").toStdString();
  EXPECT_EQ(
      Text("units"),
      "Модуль аварий: KV1-0001    Модуль реле: KV2-0001    Набор шаблонов: полный (18 шагов)");
  auto* matrix = Control<MatrixView>("matrix");
  for (int relay = 1; relay <= 8; ++relay) {
    EXPECT_TRUE(matrix->Known(relay));
    for (int input = 1; input <= 8; ++input) {
      EXPECT_FALSE(matrix->Cell(relay, input).Faulty());
      EXPECT_EQ(matrix->Cell(relay, input).read, relay == input);
    }
  }
  const QStringList paths = Text("paths").split('\n');
  ASSERT_EQ(paths.size(), 3) << Text("paths").toStdString();
  for (const QString& path : paths) EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
  EXPECT_TRUE(paths[2].endsWith(".pdf"));
  // Ready for the next unit, and the line's figures count this one.
  EXPECT_EQ(QApplication::focusWidget(), Control("serial"));
  EXPECT_EQ(Text("prompt"), "Серийный номер модуля аварий:");
  EXPECT_TRUE(Text("today").startsWith("Сегодня: испытаний 1, годных 1, брак 0"))
      << Text("today").toStdString();
  // Russian numbers take the decimal comma.
  EXPECT_TRUE(Text("today").endsWith(" 100,0 %")) << Text("today").toStdString();
  ASSERT_EQ(Control<QListWidget>("recent")->count(), 1);
  EXPECT_TRUE(Control<QListWidget>("recent")->item(0)->text().contains("KV1-0001 / KV2-0001"));
  EXPECT_EQ(simulator_.Relays(), protocol::kAllRelaysOff);
}

TEST_F(Station, InjectedFaultFailsNamingTheChannelAndMarkingItsCell) {
  simulator::JigSettings jig;
  jig.stuck = {{3, false}};
  Open(jig);
  RunPair("KV1-0002", "KV2-0002");
  // The first fault in words in the banner, read from across the line.
  EXPECT_EQ(Text("banner"), "FAIL — брак: вход 3 залип в 0");
  EXPECT_TRUE(Text("diagnosis").contains("вход 3 залип в 0")) << Text("diagnosis").toStdString();
  EXPECT_FALSE(Text("diagnosis").contains("channel")) << "English in the Russian window";
  EXPECT_TRUE(Control<MatrixView>("matrix")->Cell(3, 3).Faulty());
  EXPECT_FALSE(Control<MatrixView>("matrix")->Cell(2, 2).Faulty());
}

TEST_F(Station, StopMidRunAbortsWithTheRelaysOff) {
  simulator::JigSettings jig;
  jig.stuck = {{8, true}};  // every step that wants input 8 off waits out its limit
  Open(jig);
  Scan("KV1-0003");
  Scan("KV2-0003");
  WAIT_UNTIL(window_->Running() && Control<QProgressBar>("progress")->value() >= 2);
  EXPECT_EQ(QApplication::focusWidget(), Control("stop")) << "Стоп is not where the keys are";
  QTest::keyClick(Control("stop"), Qt::Key_Space);
  WAIT_UNTIL(window_->RunsFinished() == 1);
  EXPECT_TRUE(Text("banner").startsWith("ABORTED")) << Text("banner").toStdString();
  EXPECT_EQ(window_->LastRecord().result.outcome, record::Outcome::kAborted);
  WAIT_EQ(simulator_.Relays(), protocol::kAllRelaysOff);
  // An aborted run was no attempt at the unit: the day has none, and no yield yet.
  EXPECT_TRUE(Text("today").startsWith("Сегодня: испытаний 0,")) << Text("today").toStdString();
  EXPECT_TRUE(Text("today").endsWith("первого раза —")) << Text("today").toStdString();
}

// The system ends the station mid-run (a shut-down, a closed session, kill -TERM): the run
// is ABORTED with the relays off and its record kept, as when the operator stops it.
TEST_F(Station, TerminationMidRunAbortsWithTheRelaysOffAndTheRecordKept) {
  simulator::JigSettings jig;
  jig.stuck = {{8, true}};
  Open(jig);
  CloseOnTerminationSignals(*window_);
  Scan("KV1-0010");
  Scan("KV2-0010");
  WAIT_UNTIL(window_->Running() && Control<QProgressBar>("progress")->value() >= 2);
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  WAIT_UNTIL(!window_->isVisible());
  EXPECT_FALSE(window_->Running());
  WAIT_EQ(simulator_.Relays(), protocol::kAllRelaysOff);
  const QDir records(folder_.filePath("records"));
  const QStringList json = records.entryList({"KV1-0010_KV2-0010_*.json"}, QDir::Files);
  ASSERT_EQ(json.size(), 1) << "no record of the run the system ended";
  QFile file(records.filePath(json.front()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto record = record::RecordFromJson(file.readAll());
  ASSERT_TRUE(record) << record.error().text.toStdString();
  EXPECT_EQ(record->result.outcome, record::Outcome::kAborted);
}

// The set-up runs a loop of its own: a signal then closes it and the window both, rather
// than the window alone behind a dialog the program would wait on for ever.
TEST_F(Station, TerminationWhileTheSetUpIsOpenClosesItAndTheWindow) {
  Open();
  CloseOnTerminationSignals(*window_);
  QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
  bool still_open = false;
  // Should the dialog stay, it is closed by hand so that the test fails rather than hangs.
  QTimer rescue;
  rescue.setSingleShot(true);
  QObject::connect(&rescue, &QTimer::timeout, [&still_open] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      still_open = true;
      modal->close();
    }
  });
  rescue.start(std::chrono::seconds(20));
  window_->OpenSettings();
  EXPECT_FALSE(still_open) << "the set-up stayed open after SIGTERM";
  WAIT_UNTIL(!window_->isVisible());
}

// A unit whose records were not kept shows no PASS: ERROR with the reason, the unit asked for
// again, and today's figures do not count it.
TEST_F(Station, PassWhoseRecordsWereNotKeptIsAnErrorAndNotCounted) {
  Open();
  // The records folder cannot be made: a file stands where it would be.
  QFile(folder_.filePath("records")).open(QIODevice::WriteOnly);
  RunPair("KV1-0011", "KV2-0011");
  EXPECT_TRUE(Text("banner").startsWith("ERROR")) << Text("banner").toStdString();
  EXPECT_TRUE(Text("diagnosis").contains("Протокол не сохранён"))
      << Text("diagnosis").toStdString();
  EXPECT_TRUE(Text("diagnosis").contains("cannot make the folder"))
      << Text("diagnosis").toStdString();
  EXPECT_TRUE(Text("paths").isEmpty()) << Text("paths").toStdString();
  EXPECT_TRUE(Text("today").startsWith("Сегодня: испытаний 0, годных 0"))
      << Text("today").toStdString();
  EXPECT_EQ(Control<QListWidget>("recent")->count(), 0);
  EXPECT_EQ(QApplication::focusWidget(), Control("serial"));
  EXPECT_EQ(Text("prompt"), "Серийный номер модуля аварий:");
}

TEST_F(Station, BadSerialIsRefusedAtOnceAndStartsNothing) {
  Open();
  // A scan one character too long is refused whole, never cut to fit; names Windows keeps
  // for devices could never name a record there.
  const QString too_long(65, QChar('7'));
  for (const QString& bad :
       {QString("a/b"), QString("two words"), QString("../x"), too_long, QString("COM1.txt"),
        QString("CON.1"), QString("nul"), QString(".KV1"), QString("KV1.")}) {
    SCOPED_TRACE(bad.toStdString());
    Scan(bad);
    EXPECT_EQ(Text("serial_problem"), SerialRule());
    EXPECT_EQ(Text("prompt"), "Серийный номер модуля аварий:");
    Control<QLineEdit>("serial")->clear();
  }
  EXPECT_FALSE(window_->Running());
  EXPECT_EQ(simulator_.AlarmBytesReceived(), 0u);
}

// A retest shows, large, every earlier attempt of both modules of the pair.
TEST_F(Station, RetestedUnitsShowEveryEarlierAttemptOfBothModules) {
  Open();
  RunPair("KV1-0004", "KV2-0004");
  RunPair("KV1-0004", "KV2-0008");
  Scan("KV1-0004");
  EXPECT_TRUE(Text("retest").contains("KV1-0004 — попыток 2")) << Text("retest").toStdString();
  Scan("KV2-0004");
  WAIT_UNTIL(window_->RunsFinished() == 3);
  Scan("KV1-0004");
  // Shown for the whole pair once the second module is scanned too.
  Scan("KV2-0008");
  WAIT_UNTIL(window_->RunsFinished() == 4);
  const QString shown = Text("retest");
  EXPECT_TRUE(shown.contains("KV1-0004 — попыток 3")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("KV2-0008 — попыток 1")) << shown.toStdString();
  EXPECT_EQ(shown.count("PASS"), 4) << shown.toStdString();
  EXPECT_GT(Control<QLabel>("retest")->font().pointSizeF(),
            Control<QLabel>("units")->font().pointSizeF());
  EXPECT_EQ(Control<QListWidget>("recent")->count(), 4);
}

// After the set number of failed attempts a unit is refused and goes to repair; the
// refusal is kept in the store.
TEST_F(Station, UnitThatFailedTooOftenIsRefusedForRepair) {
  simulator::JigSettings jig;
  jig.stuck = {{3, false}};
  Open(jig, "", [](QSettings& s) {
    s.setValue("units/max_failed_attempts", 2);
    s.setValue("test/patterns", "quick");
  });
  RunPair("KV1-0020", "KV2-0020");
  RunPair("KV1-0020", "KV2-0021");
  const std::size_t polls = simulator_.AlarmBytesReceived();
  Scan("KV1-0020");
  EXPECT_EQ(Text("banner"), "В РЕМОНТ: KV1-0020");
  EXPECT_TRUE(Text("diagnosis").contains("не прошёл испытание 2 раз"))
      << Text("diagnosis").toStdString();
  EXPECT_EQ(Text("prompt"), "Серийный номер модуля аварий:");
  EXPECT_FALSE(window_->Running());
  EXPECT_EQ(simulator_.AlarmBytesReceived(), polls);
  auto store = store::ResultsStore::Open(folder_.filePath("store/results.sqlite"),
                                         store::ResultsStore::Mode::kExisting);
  ASSERT_TRUE(store);
  QSqlQuery refusals((*store)->Database());
  ASSERT_TRUE(refusals.exec("SELECT serial, failed_attempts FROM refusals"));
  ASSERT_TRUE(refusals.next());
  EXPECT_EQ(refusals.value(0).toString(), "KV1-0020");
  EXPECT_EQ(refusals.value(1).toInt(), 2);
}

// A station set to ask for its reference pair tests no unit before the pair has passed;
// the reference run is kept, marked, and left out of the yield.
TEST_F(Station, ReferencePairMustPassBeforeUnitsAreTested) {
  Open({}, "", [](QSettings& s) {
    s.setValue("reference/required", true);
    s.setValue("reference/alarm_serial", "REF-A");
    s.setValue("reference/relay_serial", "REF-R");
  });
  EXPECT_TRUE(Text("prompt").startsWith("Эталонная пара")) << Text("prompt").toStdString();
  Scan("KV1-0030");
  EXPECT_TRUE(Text("serial_problem").contains("REF-A")) << Text("serial_problem").toStdString();
  EXPECT_FALSE(window_->Running());
  Control<QLineEdit>("serial")->clear();
  RunPair("REF-A", "REF-R");
  EXPECT_TRUE(window_->LastRecord().reference);
  EXPECT_TRUE(Text("banner").startsWith("ЭТАЛОН: PASS")) << Text("banner").toStdString();
  EXPECT_EQ(Text("prompt"), "Серийный номер модуля аварий:");
  RunPair("KV1-0030", "KV2-0030");
  EXPECT_FALSE(window_->LastRecord().reference);
  // Today's figures count the unit, not the reference pair.
  EXPECT_TRUE(Text("today").startsWith("Сегодня: испытаний 1, годных 1"))
      << Text("today").toStdString();
}

TEST_F(Station, FailedReferencePairKeepsTheStationFromTesting) {
  simulator::JigSettings jig;
  jig.stuck = {{2, true}};
  Open(jig, "", [](QSettings& s) {
    s.setValue("test/patterns", "quick");
    s.setValue("reference/required", true);
    s.setValue("reference/alarm_serial", "REF-A");
    s.setValue("reference/relay_serial", "REF-R");
  });
  RunPair("REF-A", "REF-R");
  EXPECT_TRUE(Text("banner").startsWith("ЭТАЛОН: FAIL")) << Text("banner").toStdString();
  EXPECT_TRUE(Text("prompt").startsWith("Эталонная пара")) << Text("prompt").toStdString();
}

// An adapter that holds replies past the latency limit is said before the unit's first
// step, and stays said; a relay near its limit passes, marked, in words.
TEST_F(Station, SlowAdapterIsReportedAndAMarginalRelayMarked) {
  simulator::JigSettings jig;
  // At 84 % of a 400 ms limit: a busy machine's delays only add to it, and stay far below.
  jig.slow = {{6, std::chrono::milliseconds(336)}};
  simulator::AlarmBehaviour adapter;
  adapter.reply_delay = std::chrono::milliseconds(20);
  simulator_.SetAlarmBehaviour(adapter);
  Open(jig, "", [](QSettings& s) {
    s.setValue("test/latency_limit_ms", 10);
    s.setValue("test/settle_ms", 400);
  });
  Scan("KV1-0040");
  Scan("KV2-0040");
  WAIT_UNTIL(Control<QLabel>("latency")->isVisible());
  EXPECT_TRUE(Text("latency").contains("больше предела 10 мс")) << Text("latency").toStdString();
  WAIT_UNTIL(window_->RunsFinished() == 1);
  EXPECT_TRUE(Text("banner").startsWith("PASS")) << Text("banner").toStdString();
  EXPECT_TRUE(Text("diagnosis").contains("вход 6 на грани")) << Text("diagnosis").toStdString();
  EXPECT_TRUE(Control<QLabel>("latency")->isVisible());
}

// A printer that is not there is said; the run's outcome and records stay.
TEST_F(Station, PrinterThatFailsIsReportedAndTheRecordStays) {
  QPrinter probe;
  QPainter painter;
  if (probe.isValid() && painter.begin(&probe)) {
    painter.end();
    GTEST_SKIP() << "this machine has a printer; the test would print a page";
  }
  Open();
  settings_->setValue("records/print", true);
  window_ = std::make_unique<StationWindow>(device_, ports_, *settings_);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  RunPair("KV1-0007", "KV2-0007");
  EXPECT_TRUE(Text("banner").startsWith("PASS"));
  EXPECT_TRUE(Text("diagnosis").contains("Печать не удалась")) << Text("diagnosis").toStdString();
  const QStringList paths = Text("paths").split('\n');
  ASSERT_EQ(paths.size(), 3);
  for (const QString& path : paths) EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

TEST_F(Station, KnownGoodUnitOnTheJigTakesOneScan) {
  Open({}, "alarm");
  EXPECT_EQ(Text("prompt"), "Серийный номер модуля реле:");
  Scan("KV2-0005");
  WAIT_UNTIL(window_->RunsFinished() == 1);
  EXPECT_EQ(window_->LastRecord().alarm_serial, "GOLDEN-1");
  EXPECT_EQ(window_->LastRecord().known_good, record::KnownGood::kAlarm);
}

// The known-good relay module GOLDEN-1 on jig J-3 had a baseline of 25 runs with relay 5 at
// 8.0 and 8.5 ms in turn, then 7 runs at 60 ms; on the simulator its relay 5 now takes 60 ms
// too. After this run its relay 5 is beyond 3 sigma and the median of the last 8 runs is 60
// ms, past 8.24 + max(3 x 0.44, 5 % of 200) = 18.24: the station says so, large, in its
// operator's language, with relay 5's operations (4 a quick run, 33 runs: 132), keeps it with
// the run, and the unit still passes. The jig serviced in the set-up starts the baseline again:
// the next run, as slow, gives no warning.
TEST_F(Station, AWearingKnownGoodModuleIsSaidAndTheJigServicedStartsAgain) {
  const QString store_file = folder_.filePath("store/results.sqlite");
  ASSERT_TRUE(QDir().mkpath(folder_.filePath("store")));
  {
    auto store = store::ResultsStore::Open(store_file, store::OpenMode::kCreate);
    ASSERT_TRUE(store) << store.error().text.toStdString();
    const QDateTime first = QDateTime::currentDateTime().addSecs(-3 * 3600);
    for (int n = 1; n <= 32; ++n) {
      auto run = testing::SampleRun(QString("earlier-%1").arg(n), "KV1-" + std::to_string(n),
                                    "GOLDEN-1", record::Outcome::kPass, first.addSecs(60 * n));
      run.known_good = record::KnownGood::kRelay;
      run.jig = "J-3";
      run.setup.patterns = record::PatternSet::kQuick;
      run.setup.limits.settle = std::chrono::milliseconds(200);
      const double relay5_ms = n > 25 ? 60 : n % 2 == 1 ? 8.0 : 8.5;
      for (auto& step : run.result.steps) {
        step.channels[4].settled_after = std::chrono::microseconds(qRound64(relay5_ms * 1000));
        step.channels[4].settle = std::chrono::microseconds(qRound64((relay5_ms + 1) * 1000));
      }
      ASSERT_TRUE((*store)->Add(run, ""));
    }
  }
  simulator::JigSettings jig;
  jig.slow = {{5, std::chrono::milliseconds(60)}};
  Open(jig, "relay", [](QSettings& s) {
    s.setValue("station/jig", "J-3");
    s.setValue("test/patterns", "quick");
  });
  auto* warning = Control<QLabel>("jig_warning");
  EXPECT_FALSE(warning->isVisible());
  Scan("KV1-0100");
  WAIT_UNTIL(window_->RunsFinished() == 1);
  EXPECT_EQ(window_->LastRecord().result.outcome, record::Outcome::kPass);
  EXPECT_TRUE(Text("banner").contains("PASS")) << Text("banner").toStdString();
  // The warning that stands holds the jig: its notice says why and what frees it.
  auto* hold = Control<QLabel>("jig_hold");
  ASSERT_TRUE(hold->isVisible());
  EXPECT_FALSE(warning->isVisible()) << "the warning said twice beside its hold";
  EXPECT_EQ(hold->text(),
            "Стенд J-3 остановлен: заведомо исправный модуль реле GOLDEN-1, реле 5 медленнее "
            "обычного. Замените модуль или обслужите стенд и отметьте это в настройке.");
  // As large as the adapter's warning: what the operator reads from across the line.
  EXPECT_GT(hold->font().pointSizeF(), Control<QLabel>("diagnosis")->font().pointSizeF());
  ExpectEveryTextToFit();
  // No unit is tested on it until it is marked serviced.
  Scan("KV1-0099");
  EXPECT_EQ(Text("serial_problem"), "KV1-0099 не принят: стенд остановлен");
  EXPECT_FALSE(window_->Running());
  {
    auto store = store::ResultsStore::Open(store_file, store::OpenMode::kAsItIs);
    ASSERT_TRUE(store);
    QSqlDatabase database = (*store)->Database();
    const auto kept = store::JigWarningsOf(database, window_->LastRecord().id);
    ASSERT_TRUE(kept) << kept.error().text.toStdString();
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->front().channel, 5);
    EXPECT_EQ(kept->front().module, "GOLDEN-1");
  }

  // The set-up, as the operator gives it after servicing the jig.
  bool ticked = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&ticked] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    if (auto* serviced = dialog->findChild<QCheckBox*>("jig_serviced")) {
      serviced->setChecked(true);
      ticked = true;
    }
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    // A set-up that stays open after OK fails the test, never hangs it.
    if (QApplication::activeModalWidget() == dialog) dialog->reject();
  });
  answer.start(20);
  window_->OpenSettings();
  answer.stop();
  ASSERT_TRUE(ticked);
  // The window is the active one again once the set-up has closed.
  window_->activateWindow();
  WAIT_UNTIL(QApplication::focusWidget() == Control("serial"));
  Scan("KV1-0101");
  WAIT_UNTIL(window_->RunsFinished() == 2);
  EXPECT_EQ(window_->LastRecord().result.outcome, record::Outcome::kPass);
  EXPECT_FALSE(warning->isVisible()) << warning->text().toStdString();
  EXPECT_FALSE(hold->isVisible()) << hold->text().toStdString();
  auto store = store::ResultsStore::Open(store_file, store::OpenMode::kAsItIs);
  ASSERT_TRUE(store);
  QSqlDatabase database = (*store)->Database();
  const auto kept = store::JigWarningsOf(database, window_->LastRecord().id);
  ASSERT_TRUE(kept) << kept.error().text.toStdString();
  EXPECT_TRUE(kept->empty()) << "relay 5 still warned of after the jig was serviced";
}

// A known-good relay module sits beside three faulty alarm modules in turn: their FAILs are
// no attempts at it. The fourth alarm module is tested, and the relay module, once tested
// itself, is not sent to repair.
TEST_F(Station, FailuresBesideTheKnownGoodModuleNeverSendItToRepair) {
  simulator::JigSettings jig;
  jig.stuck = {{3, false}};
  Open(jig, "relay", [](QSettings& s) {
    s.setValue("units/max_failed_attempts", 3);
    s.setValue("test/patterns", "quick");
  });
  for (const char* alarm : {"KV1-0061", "KV1-0062", "KV1-0063", "KV1-0064"}) {
    SCOPED_TRACE(alarm);
    const int before = window_->RunsFinished();
    Scan(alarm);
    WAIT_UNTIL(window_->RunsFinished() == before + 1);
    EXPECT_TRUE(Text("banner").startsWith("FAIL")) << Text("banner").toStdString();
    EXPECT_EQ(window_->LastRecord().relay_serial, "GOLDEN-1");
  }
  // The known-good module taken off the jig and tested as a unit itself.
  settings_->setValue("jig/known_good", "");
  window_ = std::make_unique<StationWindow>(device_, ports_, *settings_, nullptr, finish_);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  Scan("KV1-0065");
  Scan("GOLDEN-1");
  EXPECT_FALSE(Text("banner").contains("GOLDEN-1")) << Text("banner").toStdString();
  EXPECT_FALSE(Text("retest").contains("GOLDEN-1")) << Text("retest").toStdString();
  WAIT_UNTIL(window_->RunsFinished() == 1);
  EXPECT_EQ(window_->LastRecord().relay_serial, "GOLDEN-1");
  EXPECT_EQ(window_->LastRecord().known_good, record::KnownGood::kNone);
}

// Keeping the run's records that a test holds until it lets them go: a records folder or a
// store that does not answer.
class HeldKeeping {
 public:
  finish::Finished Finish(const record::RunRecord& record, const finish::FinishPlan& plan) {
    std::unique_lock lock(mutex_);
    entered_ = true;
    released_.wait(lock, [this] { return let_go_; });
    lock.unlock();
    return finish::FinishRun(record, plan);
  }
  bool Entered() {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  void LetGo() {
    {
      std::lock_guard lock(mutex_);
      let_go_ = true;
    }
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool entered_ = false;
  bool let_go_ = false;
};

// The next unit's serial scanned while a run is still going is not lost and starts nothing:
// the unit it names is not on the jig yet. It is refused aloud, by name, and Стоп still
// takes Space.
TEST_F(Station, ScanDuringARunIsRefusedByNameAndStartsNothing) {
  auto held = std::make_shared<HeldKeeping>();
  finish_ = [held](const record::RunRecord& record, const finish::FinishPlan& plan) {
    return held->Finish(record, plan);
  };
  simulator::JigSettings jig;
  jig.stuck = {{8, true}};  // a FAIL that takes its time
  Open(jig);
  Scan("KV1-0070");
  Scan("KV2-0070");
  WAIT_UNTIL(window_->Running() && Control<QProgressBar>("progress")->value() >= 2);
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClicks(focus, "KV1-0071");
  QTest::keyClick(focus, Qt::Key_Return);
  EXPECT_TRUE(Text("serial_problem").contains("KV1-0071")) << Text("serial_problem").toStdString();
  EXPECT_TRUE(window_->Running());
  EXPECT_EQ(QApplication::focusWidget(), Control("stop")) << "Стоп is not where the keys are";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  // And while its records are being kept.
  WAIT_UNTIL(held->Entered());
  QCoreApplication::processEvents();
  QTest::keyClicks(QApplication::focusWidget(), "KV1-0072");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(Text("serial_problem").contains("KV1-0072")) << Text("serial_problem").toStdString();
  held->LetGo();
  WAIT_UNTIL(window_->RunsFinished() == 1);
  EXPECT_EQ(window_->LastRecord().alarm_serial, "KV1-0070");
  EXPECT_EQ(window_->LastRecord().result.outcome, record::Outcome::kAborted);
  // Nothing of the refused scan is left to start a run: the pair is asked for anew.
  EXPECT_FALSE(window_->Running());
  EXPECT_EQ(Text("prompt"), "Серийный номер модуля аварий:");
  EXPECT_TRUE(Control<QLineEdit>("serial")->text().isEmpty());
  WAIT_EQ(simulator_.Relays(), protocol::kAllRelaysOff);
}

// What the program writes to its standard error meanwhile, kept in a file.
class CapturedStderr {
 public:
  CapturedStderr() {
    EXPECT_TRUE(file_.open());
    std::fflush(stderr);
    saved_ = ::dup(2);
    ::dup2(file_.handle(), 2);
  }
  ~CapturedStderr() { Restore(); }
  QString Text() {
    Restore();
    file_.seek(0);
    return QString::fromLocal8Bit(file_.readAll());
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  QTemporaryFile file_;
  int saved_ = -1;
};

// The system ends the station while its records folder does not answer: the run stops at
// once with the relays off, the window says it is keeping the records, waits for them only
// so long, then closes saying what was not kept; the keeping finishes on its own later.
TEST_F(Station, TerminationWhileTheRecordsHangClosesWithinItsBoundSayingWhatWasNotKept) {
  auto held = std::make_shared<HeldKeeping>();
  finish_ = [held](const record::RunRecord& record, const finish::FinishPlan& plan) {
    return held->Finish(record, plan);
  };
  simulator::JigSettings jig;
  jig.stuck = {{8, true}};
  Open(jig);
  CloseOnTerminationSignals(*window_);
  Scan("KV1-0080");
  Scan("KV2-0080");
  WAIT_UNTIL(window_->Running() && Control<QProgressBar>("progress")->value() >= 2);
  CapturedStderr stderr_text;
  QElapsedTimer closing;
  closing.start();
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  WAIT_UNTIL(held->Entered());
  WAIT_EQ(simulator_.Relays(), protocol::kAllRelaysOff);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(Control<QProgressBar>("progress")->format().contains("сохран"))
      << Control<QProgressBar>("progress")->format().toStdString();
  WAIT_UNTIL(!window_->isVisible());
  const qint64 closed_after = closing.elapsed();
  RecordProperty("closed_after_ms", static_cast<int>(closed_after));
  EXPECT_GE(closed_after, 4500) << "closed before the bound without the records";
  EXPECT_LE(closed_after, 9000);
  EXPECT_FALSE(window_->Running());
  const QString said = stderr_text.Text();
  for (const char* named : {"KV1-0080", "KV2-0080", "не сохранены"}) {
    EXPECT_TRUE(Text("diagnosis").contains(named)) << Text("diagnosis").toStdString();
    EXPECT_TRUE(said.contains(named)) << said.toStdString();
  }
  EXPECT_TRUE(Text("banner").startsWith("ERROR")) << Text("banner").toStdString();
  // The keeping ends later, with the window gone from its mind: nothing breaks.
  held->LetGo();
  WAIT_UNTIL(RunWorker::Unfinished() == 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window_->RunsFinished(), 0);
  const QDir records(folder_.filePath("records"));
  EXPECT_EQ(records.entryList({"KV1-0080_KV2-0080_*.json"}, QDir::Files).size(), 1);
}

// A station that cannot open its ports says why in the operator's language, the system's
// own message as it gave it.
TEST_F(Station, PortThatCannotBeOpenedIsSaidInTheOperatorsLanguage) {
  Open({}, "", [&](QSettings& s) { s.setValue("ports/alarm", folder_.filePath("no-such-port")); });
  RunPair("KV1-0090", "KV2-0090");
  EXPECT_TRUE(Text("banner").startsWith("ERROR")) << Text("banner").toStdString();
  EXPECT_TRUE(
      Text("diagnosis").contains("(открытие портов): не удаётся открыть порт модуля аварий"))
      << Text("diagnosis").toStdString();
  EXPECT_FALSE(Text("diagnosis").contains("cannot open")) << Text("diagnosis").toStdString();
}

// Every text keeps inside its place, at whatever scale the display runs (the scale is
// fixed when a program starts: the suite runs again at 125, 150 and 200 %).
TEST_F(Station, EveryTextFitsItsPlace) {
  simulator::JigSettings jig;
  jig.bridged = {{4, 5}};
  Open(jig);
  RunPair("KV1-0006", "KV2-0006");
  Scan("KV1-0006");  // the retest line shows too
  ExpectEveryTextToFit();
}

// Every word the window shows is in its operator's language: a text that went past the
// translation shows as English and fails here. (Serial numbers, paths, outcome names and
// units of the record are the record's own.)
TEST_F(Station, EveryTextIsInTheOperatorsLanguage) {
  simulator::JigSettings jig;
  jig.stuck = {{3, false}};
  jig.slow = {{6, std::chrono::milliseconds(180)}};
  simulator::AlarmBehaviour adapter;
  adapter.reply_delay = std::chrono::milliseconds(20);
  simulator_.SetAlarmBehaviour(adapter);
  Open(jig, "", [](QSettings& s) {
    s.setValue("test/latency_limit_ms", 10);
    s.setValue("test/patterns", "quick");
    s.setValue("units/max_failed_attempts", 1);
  });
  std::vector<QString> seen;
  const auto look = [&] {
    QCoreApplication::sendPostedEvents();
    for (QLabel* label : window_->findChildren<QLabel*>()) {
      if (label->objectName() != "paths") seen.push_back(label->text());
    }
    for (QPushButton* button : window_->findChildren<QPushButton*>())
      seen.push_back(button->text());
    seen.push_back(window_->windowTitle());
    seen.push_back(Control<QProgressBar>("progress")->format());
  };
  look();
  RunPair("KV1-0050", "KV2-0050");  // FAIL, a slow adapter
  look();
  Scan("KV1-0050");  // refused for repair
  look();
  Scan("a/b");  // a serial refused
  look();
  const QRegularExpression english(R"(\b[A-Za-z]{3,}\b)");
  const QStringList own = {"PASS", "FAIL", "ERROR", "ABORTED", "KOVIT", "Enter", "Windows",
                           "CON",  "PRN",  "AUX",   "NUL",     "COM",   "LPT"};
  for (const QString& text : seen) {
    for (auto words = english.globalMatch(text); words.hasNext();) {
      const QString word = words.next().captured();
      EXPECT_TRUE(own.contains(word))
          << "'" << word.toStdString() << "' in: " << text.toStdString();
    }
  }
}

// The window fits the screens stations have: a 1366 x 768 screen at 100 %, a 1920 x 1080 one
// at 125 and 150 %, a 1920 x 1200 one at 200 %, each less a taskbar and a title bar (48 px
// at 100 %, scaled).
TEST_F(Station, WindowFitsTheStationsScreenAtItsScale) {
  simulator::JigSettings jig;
  jig.bridged = {{4, 5}};
  Open(jig);
  RunPair("KV1-0006", "KV2-0006");
  Scan("KV1-0006");
  QCoreApplication::sendPostedEvents();
  const double scale = window_->devicePixelRatioF();
  const QSize screen = scale >= 2  ? QSize(1920, 1200)
                       : scale > 1 ? QSize(1920, 1080)
                                   : QSize(1366, 768);
  const QSize needed = window_->minimumSizeHint() * scale;
  RecordProperty("needed", QString("%1x%2").arg(needed.width()).arg(needed.height()).toStdString());
  EXPECT_LE(needed.width(), screen.width()) << "at " << scale << "x";
  EXPECT_LE(needed.height(), screen.height() - 48 * scale)
      << "at " << scale << "x: " << needed.height() << " px high";
}

// The line's company and part number go into each run's record, so that its page, made again
// later from the record alone, shows what the station's page showed.
TEST_F(Station, TheRecordKeepsTheCompanyAndPartNumberOfItsPage) {
  Open({}, "", [](QSettings& s) {
    s.setValue("page/company", "ООО «Ковит»");
    s.setValue("page/part_number", "КВТ.468.001");
  });
  RunPair("KV1-0090", "KV2-0090");
  EXPECT_EQ(window_->LastRecord().company, "ООО «Ковит»");
  EXPECT_EQ(window_->LastRecord().part_number, "КВТ.468.001");
}

}  // namespace
}  // namespace kovit::station
