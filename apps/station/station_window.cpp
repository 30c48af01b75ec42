#include "apps/station/station_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>
#include <cstdio>

#include "apps/station/elided_lines.h"
#include "apps/station/result_views.h"
#include "apps/station/scrolling_column.h"
#include "apps/station/settings_dialog.h"
#include "apps/station/station_texts.h"
#include "apps/station/tr.h"
#include "apps/station/verdict_banner.h"
#include "finish/jig_hold.h"
#include "finish/record_files.h"
#include "page/drawings.h"
#include "page/error_words.h"
#include "page/run_words.h"
#include "page/unit_page.h"
#include "report/reports.h"

namespace kovit::station {

namespace {

using record::Outcome;

QLabel* Text(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

// A notice shows while it has something to say, and takes no room otherwise.
void Say(QLabel* notice, const QString& text) {
  notice->setText(text);
  notice->setVisible(!text.isEmpty());
}

std::optional<QDateTime> LastReferencePass(QSettings& settings) {
  const QDateTime last =
      QDateTime::fromString(settings.value("reference/last_pass").toString(), Qt::ISODate);
  return last.isValid() ? std::optional<QDateTime>(last) : std::nullopt;
}

}  // namespace

StationWindow::StationWindow(serial::SerialDevice& device, serial::PortList& ports,
                             QSettings& settings, QWidget* parent, RunWorker::Finish finish)
    : QWidget(parent),
      device_(device),
      ports_(ports),
      stored_settings_(settings),
      finish_(std::move(finish)),
      settings_(StationSettings::Load(settings)),
      flow_(settings_, LastReferencePass(settings)) {
  setObjectName("StationWindow");
  setWindowTitle(Tr("KOVIT: test station"));
  BuildControls();
  // Where the operator left it; at first, as large as it likes on the screen it opens on.
  if (!restoreGeometry(stored_settings_.value("window/geometry").toByteArray())) {
    QSize size = sizeHint().expandedTo(minimumSizeHint());
    if (const QScreen* shown_on = screen()) {
      size = size.boundedTo(shown_on->availableGeometry().size()).expandedTo(minimumSizeHint());
    }
    resize(size);
  }
  OpenStore();
  RefreshStanding();
  AskNext();
  Refresh();
}

StationWindow::~StationWindow() {
  // A run still going ends first, with its relays off, before the lines it uses may go;
  // its records are kept on their own, and what it would report is dropped.
  if (worker_) {
    worker_->disconnect(this);
    worker_->Stop();
    worker_->WaitForTheJig(kKeepingBound);
  }
}

void StationWindow::BuildControls() {
  prompt_ = Text("prompt", "", this);
  // The longest prompt (the reference pair's) in two lines beside the entry.
  prompt_->setMinimumHeight(2 * prompt_->fontMetrics().lineSpacing());
  serial_ = new QLineEdit(this);
  serial_->setObjectName("serial");
  // No length is set: a scan too long for a serial is refused whole, never cut to fit.
  QFont large = serial_->font();
  large.setPointSizeF(large.pointSizeF() * 1.5);
  serial_->setFont(large);
  serial_problem_ = Text("serial_problem", "", this);
  serial_problem_->setStyleSheet(QString("color: %1;").arg(page::RefusedColour().name()));
  serial_problem_->hide();
  retest_ = Text("retest", "", this);
  retest_->setStyleSheet(QString("color: %1; font-weight: bold;").arg(page::RetestColour().name()));
  retest_->setFont(large);
  retest_->hide();
  latency_ = Text("latency", "", this);
  latency_->setStyleSheet(QString("background: %1; color: white; font-weight: bold; padding: 4px;")
                              .arg(page::WarningColour().name()));
  latency_->setFont(large);
  latency_->hide();
  // The jig's known-good module wearing: as large as the adapter's warning, on the same
  // ground; it does not stop the line.
  jig_warning_ = Text("jig_warning", "", this);
  jig_warning_->setStyleSheet(
      QString("background: %1; color: white; font-weight: bold; padding: 4px;")
          .arg(page::WarningColour().name()));
  jig_warning_->setFont(large);
  jig_warning_->setWordWrap(true);
  jig_warning_->hide();
  // A held jig: the line stopped, said as large, until a mark or a release frees it.
  jig_hold_ = Text("jig_hold", "", this);
  jig_hold_->setStyleSheet(QString("background: %1; color: white; font-weight: bold; padding: 4px;")
                               .arg(page::HoldColour().name()));
  jig_hold_->setFont(large);
  jig_hold_->hide();
  units_ = new ElidedLines("units", this);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("progress");
  progress_->setFormat(Tr("step %v of %m"));
  banner_ = new VerdictBanner("banner", this);
  diagnosis_ = Text("diagnosis", "", this);
  diagnosis_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The faults, their place and the margins beside the matrix, scrolling when they are more
  // than the matrix is high.
  auto* diagnosis = new ScrollingColumn("diagnosis_area", 3, false, this);
  diagnosis->Add(diagnosis_);
  diagnosis->setMinimumWidth(diagnosis_->fontMetrics().averageCharWidth() * 30);
  paths_ = new ElidedLines("paths", this);
  matrix_ = new MatrixView(this);
  chart_ = new SettleChart(this);
  stop_button_ = new QPushButton(Tr("Stop"), this);
  stop_button_->setObjectName("stop");
  stop_button_->setEnabled(false);
  settings_button_ = new QPushButton(Tr("Set-up…"), this);
  settings_button_->setObjectName("settings");
  release_button_ = new QPushButton(Tr("Release the jig…"), this);
  release_button_->setObjectName("release_jig");
  release_button_->hide();
  recent_ = new QListWidget(this);
  recent_->setObjectName("recent");
  recent_->setMinimumHeight(recent_->fontMetrics().lineSpacing() * 4);
  // It takes the room the rest leaves, never the notices' or the results'.
  recent_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  recent_->setMinimumWidth(
      recent_->fontMetrics().horizontalAdvance("00:00:00  KV1-0001 / KV2-0001  PASS"));
  // Each run on two lines, its outcome in words under its time and pair: wrapped where the
  // list is narrow, never cut.
  recent_->setWordWrap(true);
  recent_->setTextElideMode(Qt::ElideNone);
  recent_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A click picks a run and leaves the keys where a scanner types: in the serial entry. The
  // list is reached with Tab, and Enter there (or a double click) opens the run's page.
  recent_->setFocusPolicy(Qt::TabFocus);
  today_ = new ElidedLines("today", this);
  line_queue_label_ = Text("line_queue", "", this);
  line_queue_ = new LineQueue(line_queue_label_, this);
  // Everything said beside the verdict, the most urgent first, in one place that scrolls
  // when it is more than the window has room for.
  auto* notices = new ScrollingColumn("notices", 1, true, this);
  for (QLabel* notice :
       {serial_problem_, jig_hold_, latency_, jig_warning_, retest_, line_queue_label_}) {
    notices->Add(notice);
  }

  auto* scan = new QHBoxLayout;
  scan->addWidget(prompt_, 2);
  scan->addWidget(serial_, 3);
  auto* results = new QGridLayout;
  results->addWidget(Text("matrix_title", Tr("Relay → input"), this), 0, 1);
  results->addWidget(Text("chart_title", Tr("Inputs' settle times"), this), 0, 2);
  results->addWidget(diagnosis, 0, 0, 2, 1);
  results->addWidget(matrix_, 1, 1, Qt::AlignTop);
  results->addWidget(chart_, 1, 2, Qt::AlignTop);
  results->setColumnStretch(0, 3);
  results->setColumnStretch(2, 2);
  results->setRowStretch(1, 1);
  // The latest runs and the records' paths beside the run's results, so that the window
  // stays low enough for a small screen or a large scale.
  auto* latest = new QVBoxLayout;
  latest->addWidget(Text("recent_title", Tr("Latest (Enter: the page):"), this));
  latest->addWidget(recent_, 1);
  latest->addWidget(paths_);
  auto* middle = new QHBoxLayout;
  middle->addLayout(results, 3);
  middle->addLayout(latest, 2);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(stop_button_);
  bottom->addWidget(today_, 1);
  bottom->addWidget(release_button_);
  bottom->addWidget(settings_button_);
  auto* page = new QVBoxLayout(this);
  page->addLayout(scan);
  page->addWidget(units_);
  page->addWidget(progress_);
  page->addWidget(banner_);
  page->addWidget(notices);
  page->addLayout(middle, 1);
  page->addLayout(bottom);

  connect(serial_, &QLineEdit::returnPressed, this, &StationWindow::SerialEntered);
  connect(stop_button_, &QPushButton::clicked, this, [this] {
    if (worker_) worker_->Stop();
  });
  connect(settings_button_, &QPushButton::clicked, this, &StationWindow::OpenSettings);
  connect(release_button_, &QPushButton::clicked, this, &StationWindow::ReleaseTheJig);
  connect(recent_, &QListWidget::itemActivated, this, &StationWindow::OpenPage);
  setTabOrder(serial_, stop_button_);
  setTabOrder(stop_button_, settings_button_);
  setTabOrder(settings_button_, recent_);
}

void StationWindow::OpenStore() {
  // The station keeps its store in a folder of its own (the user's data folder at first
  // start), made here: the store itself never makes one.
  if (!store::NamesAServer(settings_.store_file)) {
    QDir().mkpath(QFileInfo(settings_.store_file).absolutePath());
  }
  auto opened =
      store::ResultsStore::Open(settings_.store_file, store::ForAdding(settings_.store_file));
  if (opened) {
    store_ = std::move(*opened);
    store_problem_.clear();
    // Only a station's own file queues runs: a station that writes to a server directly has
    // nothing to forward.
    const bool own_file = !store::NamesAServer(settings_.store_file);
    line_queue_->Use(own_file ? settings_.store_file : QString(),
                     own_file ? settings_.line_store : QString());
  } else {
    store_.reset();
    store_problem_ = opened.error().text;
  }
}

store::ForLine StationWindow::ForTheLine() const {
  // Only a station's own file queues: one that writes to a server directly has nothing to
  // forward.
  return !settings_.line_store.isEmpty() && !store::NamesAServer(settings_.store_file)
             ? store::ForLine::kQueue
             : store::ForLine::kNo;
}

void StationWindow::AskNext() {
  const bool alarm = flow_.Asked() == record::Side::kAlarm;
  prompt_->setText(
      flow_.ReferenceDue(QDateTime::currentDateTime())
          ? (alarm ? Tr("Reference pair — the reference alarm module's serial:")
                   : Tr("Reference pair — the reference relay module's serial:"))
          : (alarm ? Tr("Alarm module's serial number:") : Tr("Relay module's serial number:")));
  serial_->clear();
  serial_->setEnabled(true);
  serial_->setFocus();
}

void StationWindow::SerialEntered() {
  Scanned(serial_->text().trimmed());
}

void StationWindow::Scanned(const QString& serial) {
  const ScanFlow::History history = [this](const QString& unit) {
    return store_ ? store_->History(unit)
                  : Expected<std::vector<store::RunSummary>>(std::vector<store::RunSummary>{});
  };
  const ScanFlow::FailedAttempts failed = [this](const QString& unit,
                                                 record::Side side) -> Expected<int> {
    if (!store_) return 0;
    const auto row = store_->Unit(unit, side);
    if (!row) return row.error();
    if (!*row) return 0;
    // A FAIL measured on a jig that was failing is the jig's, not the unit's.
    QSqlDatabase database = store_->Database();
    const auto suspect = store::SuspectFailsOf(database, unit, side);
    if (!suspect) return suspect.error();
    return (*row)->fail_attempts - *suspect;
  };
  // Another program on the store may have held or freed the jig since the last scan.
  if (!Running()) RefreshStanding();
  const ScanFlow::Answer answer =
      flow_.Scanned(serial, Running(), QDateTime::currentDateTime(), history, failed);
  using Verdict = ScanFlow::Verdict;
  if (answer.verdict != Verdict::kWhileRunning) Say(retest_, flow_.Attempts().join("\n"));
  switch (answer.verdict) {
    case Verdict::kWhileRunning:
      // Never lost without a word: the operator hears it and reads which unit it was.
      QApplication::beep();
      Say(serial_problem_,
          Tr("%1 was not taken: a run is going. Scan it again once this unit's outcome shows")
              .arg(answer.serial));
      return;
    case Verdict::kBadSerial:
      Say(serial_problem_, SerialRule());
      serial_->selectAll();
      return;
    case Verdict::kWrongSide:
      QApplication::beep();
      Say(serial_problem_,
          (flow_.Asked() == record::Side::kAlarm
               ? Tr("%1 was not taken: an alarm module's serial number begins with %2")
               : Tr("%1 was not taken: a relay module's serial number begins with %2"))
              .arg(answer.serial, answer.wanted));
      serial_->selectAll();
      return;
    case Verdict::kSameModule:
      QApplication::beep();
      Say(serial_problem_,
          answer.serial == settings_.known_good_serial
              ? Tr("%1 was not taken: it is the known-good module on the jig; scan the unit")
                    .arg(answer.serial)
              : Tr("%1 was not taken: it is the alarm module's serial already; scan the relay "
                   "module")
                    .arg(answer.serial));
      serial_->selectAll();
      return;
    case Verdict::kJigHeld:
      QApplication::beep();
      Say(serial_problem_,
          answer.wanted.isEmpty()
              ? Tr("%1 was not taken: the jig is held").arg(answer.serial)
              : Tr("%1 was not taken: the jig is held; scan the reference module %2")
                    .arg(answer.serial, answer.wanted));
      return AskNext();
    case Verdict::kReferenceFirst:
      Say(serial_problem_,
          Tr("The reference pair first: scan the reference module %1").arg(answer.wanted));
      serial_->selectAll();
      return;
    case Verdict::kToRepair:
      Say(serial_problem_, {});
      return ToRepair(answer);
    case Verdict::kAskRelay:
      Say(serial_problem_, {});
      return AskNext();
    case Verdict::kStart:
      Say(serial_problem_, {});
      return Start(answer);
  }
}

void StationWindow::ToRepair(const ScanFlow::Answer& refused) {
  // Failed too often: the station will not test it again; it goes to repair.
  const QString why =
      Tr("module %1 failed %2 times: send it to repair").arg(refused.serial).arg(refused.failed);
  const store::Refusal refusal{refused.serial,          settings_.station_name,
                               settings_.operator_name, QDateTime::currentDateTime(),
                               refused.failed,          why};
  const Done kept = store_ ? store_->AddRefusal(refusal) : Done(Error{store_problem_});
  banner_->Say(Tr("TO REPAIR: %1").arg(refused.serial));
  banner_->setStyleSheet(
      QString("background: %1; color: white;").arg(page::OutcomeColour(Outcome::kFail).name()));
  diagnosis_->setText(
      kept ? why : why + "\n" + Tr("The refusal was not kept: %1").arg(kept.error().text));
  paths_->clear();
  AskNext();
}

void StationWindow::Start(const ScanFlow::Answer& pair) {
  record_ = {};
  record_.alarm_serial = pair.alarm_serial.toStdString();
  record_.relay_serial = pair.relay_serial.toStdString();
  record_.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  record_.known_good = settings_.known_good;
  record_.reference = pair.reference;
  record_.station = settings_.station_name.toStdString();
  record_.jig = settings_.jig_name.toStdString();
  record_.lot = settings_.lot.toStdString();
  record_.alarm_revision = settings_.alarm_revision.toStdString();
  record_.relay_revision = settings_.relay_revision.toStdString();
  record_.operator_name = settings_.operator_name.toStdString();
  record_.company = settings_.company.toStdString();
  record_.part_number = settings_.part_number.toStdString();
  record_.setup = {settings_.alarm_port.toStdString(),
                   settings_.relay_port.toStdString(),
                   {},
                   settings_.patterns,
                   settings_.limits};
  if (!settings_.wiring_file.isEmpty()) {
    const auto wiring = record::ReadWiringFile(settings_.wiring_file);
    if (!wiring) return Refuse(wiring.error().text);
    record_.setup.wiring = *wiring;
  }
  units_->setText(Tr("Alarm module: %1    Relay module: %2    Pattern set: %3")
                      .arg(QString::fromStdString(record_.alarm_serial),
                           QString::fromStdString(record_.relay_serial),
                           PatternSetInWords(record_.setup.patterns)));
  // What the last run said is not this one's.
  banner_->Say({});
  banner_->setStyleSheet({});
  Say(latency_, {});
  diagnosis_->clear();
  paths_->clear();
  matrix_->Clear();
  chart_->Clear();
  progress_->setFormat(Tr("step %v of %m"));
  progress_->setRange(0, static_cast<int>(record::Patterns(settings_.patterns).size()));
  progress_->setValue(0);
  serial_->setEnabled(false);
  settings_button_->setEnabled(false);
  stop_button_->setEnabled(true);
  stop_button_->setFocus();
  typed_in_run_.clear();

  finish::FinishPlan plan{settings_.records_folder,
                          settings_.store_file,
                          true,
                          {},
                          ForTheLine() == store::ForLine::kQueue,
                          settings_.alike_fails};
  if (settings_.print_pages) {
    plan.print = [](const record::RunRecord& record) -> Done {
      QPrinter printer;
      printer.setPageSize(QPageSize(QPageSize::A4));
      if (!printer.isValid() || !page::DrawUnitPage(record, printer)) {
        return Error{Tr("Printing failed: no printer; the record is kept")};
      }
      return {};
    };
  }
  worker_ = RunWorker::Start(device_, record_, plan, finish_);
  connect(worker_, &RunWorker::StepDone, this, &StationWindow::StepDone);
  connect(worker_, &RunWorker::LatencyMeasured, this, &StationWindow::ShowLatency);
  connect(worker_, &RunWorker::Keeping, this, &StationWindow::Keeping);
  connect(worker_, &RunWorker::Finished, this, &StationWindow::Finished);
}

void StationWindow::Refuse(const QString& why) {
  ShowBanner(Outcome::kError, {});
  diagnosis_->setText(why);
  paths_->clear();
  AskNext();
}

void StationWindow::ShowLatency(const record::ReplyLatency& latency) {
  latency_->setText(page::LatencyInWords(latency, settings_.limits));
  latency_->setVisible(!latency_->text().isEmpty());
}

void StationWindow::ShowBanner(record::Outcome outcome, const QString& detail) {
  QString text = page::OutcomeInWords(outcome);
  if (!detail.isEmpty()) text += ": " + detail;
  banner_->Say(text);
  banner_->setStyleSheet(
      QString("background: %1; color: white;").arg(page::OutcomeColour(outcome).name()));
}

void StationWindow::StepDone(const record::StepResult& step, int total) {
  progress_->setMaximum(total);
  progress_->setValue(step.index);
  matrix_->Show(step);
}

void StationWindow::Keeping() {
  // A slow records folder or store shows as that, not as a station that hangs.
  // Стоп keeps the focus, so that a scan now is still refused aloud rather than typed
  // into the list of the latest runs.
  progress_->setFormat(Tr("keeping the run's records…"));
}

void StationWindow::Finished(const record::RunRecord& record, const finish::Finished& finished) {
  worker_ = nullptr;
  record_ = record;
  if (record_.reference && finished.Kept() && record_.result.outcome == Outcome::kPass) {
    const QDateTime now = QDateTime::currentDateTime();
    flow_.ReferencePassed(now);
    stored_settings_.setValue("reference/last_pass", now.toString(Qt::ISODate));
    stored_settings_.sync();
  }
  ShowOutcome(finished);
  RefreshStanding();
  AskNext();
  if (finished.stored) line_queue_->Drain();
  ++runs_finished_;
  if (closing_) close();
}

void StationWindow::ShowOutcome(const finish::Finished& finished) {
  const record::RunResult& result = record_.result;
  // The first fault in words, large: what the operator reads from across the line.
  const record::Fault* first = nullptr;
  for (const record::Fault& fault : result.faults) {
    if (!first || fault.first_step < first->first_step) first = &fault;
  }
  // A run whose records were not kept is no verdict on the unit: it is tested again.
  const Outcome shown = finished.Kept() ? result.outcome : Outcome::kError;
  ShowBanner(shown, shown == Outcome::kFail && first ? page::FaultInWords(*first) : QString());
  if (shown == Outcome::kFail && finished.jig_hold.suspect) {
    // Measured on a jig that was failing: the unit is tested again, not rejected.
    banner_->Say(page::SuspectFailInWords() +
                 (first ? ": " + page::FaultInWords(*first) : QString()));
    banner_->setStyleSheet(
        QString("background: %1; color: white;").arg(page::RetestColour().name()));
  }
  if (record_.reference) banner_->Say(Tr("REFERENCE: %1").arg(banner_->text()));
  QStringList words;
  if (record_.reference) {
    words << (shown == Outcome::kPass
                  ? Tr("The reference pair passed: the station is ready to test")
                  : Tr("The reference pair did not pass: check the station and the jig; no unit "
                       "is tested until it passes"));
  }
  if (!finished.Kept()) {
    words << Tr("The record was not kept; test the unit again (%1): %2")
                 .arg(page::OutcomeInWords(result.outcome), finished.failure->text);
  }
  if (result.error) words << page::RunErrorInWords(*result.error);
  for (const record::Fault& fault : result.faults) words << page::FaultInWords(fault);
  if (result.first_failing_step > 0) {
    words << Tr("first failing step: %1").arg(result.first_failing_step);
  }
  if (!result.faults.empty()) words << page::LocationInWords(record_.known_good);
  words << page::MarginsInWords(record_);
  if (finished.printing) words << finished.printing->text;
  if (finished.jig_health) words << finished.jig_health->text;
  // A run that did not judge the jig (an ERROR, another set-up) leaves its warning standing.
  if (finished.jig_judged) ShowJigWarnings(finished.jig_warnings);
  diagnosis_->setText(words.join("\n"));
  chart_->Show(result.steps, record_.setup.limits);
  QStringList paths;
  for (const QString& path : {finished.json, finished.junit, finished.page}) {
    if (!path.isEmpty()) paths << finish::Shown(path);
  }
  paths_->setText(paths.join("\n"));
  progress_->setFormat(Tr("step %v of %m"));
  stop_button_->setEnabled(false);
  settings_button_->setEnabled(true);
  Refresh();
  AskNext();
}

void StationWindow::ShowJigWarnings(const std::vector<store::JigWarningRow>& warnings) {
  warnings_ = warnings;
  QStringList words;
  for (const store::JigWarningRow& w : warnings) {
    const page::JigWarningWords said = page::JigWarningInWords(
        w.jig, w.measured, w.module, w.channel, w.module_operations, w.jig_operations);
    words << said.warning << said.operations;
  }
  jig_warning_->setText(words.join("\n"));
  ShowHold();
}

void StationWindow::Refresh() {
  recent_->clear();
  if (!store_) {
    today_->setText(Tr("The store cannot be used: %1").arg(store_problem_));
    return;
  }
  const QDate today = QDate::currentDate();
  // This station's day, as the yield report counts it: its runs, and the share of units that
  // passed at their first attempt.
  const auto days = report::DayAt(*store_, settings_.station_name, today);
  const auto latest = store_->Latest(12);
  if (!days || !latest) {
    today_->setText(
        Tr("The store did not answer: %1").arg((days ? latest.error() : days.error()).text));
    return;
  }
  const store::DayYield& day = *days;
  const std::optional<double> yield = day.FirstPassYield();
  today_->setText(Tr("Today: %1 runs, %2 good, %3 rejects, %4 errors, first-pass yield %5")
                      .arg(day.Runs())
                      .arg(day.passes)
                      .arg(day.fails)
                      .arg(day.errors)
                      .arg(yield ? QLocale().toString(*yield * 100, 'f', 1) + " %" : QString("—")));
  for (const auto& run : *latest) {
    // Today's runs by their time alone: the list stays narrow beside the results.
    const QDateTime started = QDateTime::fromString(run.started_local, Qt::ISODateWithMs);
    const QString when = started.toString(started.date() == today ? "HH:mm:ss" : "dd.MM HH:mm");
    auto* item = new QListWidgetItem(
        QString("%1  %2 / %3\n%4")
            .arg(when, run.alarm_serial, run.relay_serial, page::OutcomeInWords(run.facts.outcome)),
        recent_);
    item->setForeground(page::OutcomeColour(run.facts.outcome));
    item->setData(Qt::UserRole, finish::PagePath(run.record_path));
  }
}

void StationWindow::OpenPage(QListWidgetItem* item) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(item->data(Qt::UserRole).toString()));
  // The next scan is the next unit's, not a search in the list.
  if (!Running()) serial_->setFocus();
}

void StationWindow::OpenSettings() {
  SettingsDialog dialog(settings_, ports_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const StationSettings before = settings_;
  settings_ = dialog.Chosen();
  MarkTheJig(before, dialog.JigServiced());
  // Whatever stood was of the set-up before.
  ShowJigWarnings({});
  // A changed set-up is proved by the reference pair again.
  flow_ = ScanFlow(settings_, std::nullopt);
  stored_settings_.remove("reference/last_pass");
  Say(retest_, {});
  if (const Done saved = settings_.Save(stored_settings_); !saved) Refuse(saved.error().text);
  OpenStore();
  RefreshStanding();
  Refresh();
  AskNext();
}

void StationWindow::RefreshStanding() {
  if (!store_) return;
  const auto standing = finish::JigStandingIn(*store_, settings_.jig_name);
  if (!standing) {
    // The last standing read stays in force; the operator reads why it is not new.
    jig_hold_->setText(
        Tr("Whether the jig is held could not be read: %1").arg(standing.error().text));
    jig_hold_->show();
    return;
  }
  flow_.JigIs(*standing);
  ShowHold();
}

void StationWindow::ShowHold() {
  const std::optional<store::JigHold>& hold = flow_.Jig().hold;
  release_button_->setVisible(hold.has_value());
  // A hold for a warning says what the warning says: the warning's notice gives way to it
  // (its operations are the drift report's and the store's).
  const bool for_the_warning = hold && hold->kind == store::HoldKind::kWarning;
  jig_warning_->setVisible(!warnings_.empty() && !for_the_warning);
  if (!hold) {
    jig_hold_->clear();
    jig_hold_->hide();
    return;
  }
  QStringList words{finish::HoldInWords(*hold) + " " +
                    finish::WhatFreesInWords(*hold, settings_.reference_required)};

  // The units it names: tested again once the jig is checked, not scrapped.
  if (const auto suspects = store_ ? store_->SuspectsToRetest()
                                   : Expected<std::vector<store::SuspectToRetest>>(Error{})) {
    QStringList serials;
    for (const store::SuspectToRetest& s : *suspects) {
      if (s.hold.id == hold->id) serials << s.serial;
    }
    if (!serials.isEmpty()) {
      words << Tr("Test again once the jig is checked: %1").arg(serials.join(", "));
    }
  }
  jig_hold_->setText(words.join("\n"));
  jig_hold_->show();
  MakeRoom();
}

void StationWindow::MakeRoom() {
  if (!isVisible() || isMaximized() || isFullScreen() || !layout()) return;
  layout()->activate();
  int needed = layout()->totalHeightForWidth(width());
  if (needed < 0) needed = layout()->totalSizeHint().height();
  if (const QScreen* shown_on = screen()) {
    const int frame = frameGeometry().height() - height();
    needed = std::min(needed, shown_on->availableGeometry().height() - frame);
  }
  if (needed > height()) resize(width(), needed);
}

void StationWindow::ReleaseTheJig() {
  if (!store_ || !flow_.Jig().hold) return;
  QDialog dialog(this);
  dialog.setObjectName("release_dialog");
  dialog.setWindowTitle(Tr("Release the jig"));
  auto* who = new QLineEdit(&dialog);
  who->setObjectName("release_operator");
  auto* why = new QLineEdit(&dialog);
  why->setObjectName("release_reason");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  // Kept with who released it and why: both are needed.
  const auto complete = [who, why, ok] {
    ok->setEnabled(!who->text().trimmed().isEmpty() && !why->text().trimmed().isEmpty());
  };
  complete();
  connect(who, &QLineEdit::textChanged, &dialog, complete);
  connect(why, &QLineEdit::textChanged, &dialog, complete);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* form = new QFormLayout(&dialog);
  form->addRow(Text("release_hold", finish::HoldInWords(*flow_.Jig().hold), &dialog));
  form->addRow(Tr("Released by:"), who);
  form->addRow(Tr("Why it may test again:"), why);
  form->addRow(buttons);
  if (dialog.exec() == QDialog::Accepted) {
    const auto released = finish::ReleaseJig(*store_, settings_.jig_name, who->text(), why->text(),
                                             settings_.station_name, ForTheLine());
    if (!released) {
      diagnosis_->setText(Tr("The jig was not released: %1").arg(released.error().text));
    } else {
      line_queue_->Drain();
    }
  }
  RefreshStanding();
  AskNext();
}

void StationWindow::MarkTheJig(const StationSettings& before, bool serviced) {
  std::vector<store::JigMark> marks;
  const QString at = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  if (serviced) {
    marks.push_back(
        {settings_.jig_name, store::JigMarkKind::kJigServiced, {}, settings_.station_name, at, {}});
  }
  // Another known-good module on the jig is a series of its own; the mark says when it came.
  if (settings_.known_good != record::KnownGood::kNone &&
      (settings_.known_good != before.known_good ||
       settings_.known_good_serial != before.known_good_serial)) {
    marks.push_back({settings_.jig_name,
                     store::JigMarkKind::kModuleReplaced,
                     settings_.known_good_serial,
                     settings_.station_name,
                     at,
                     {}});
  }
  for (const store::JigMark& mark : marks) {
    // Forwarded once the store is opened again on the new set-up.
    const auto marked = store_ ? finish::MarkJig(*store_, mark, ForTheLine())
                               : Expected<store::JigMark>(Error{store_problem_});
    if (!marked) {
      diagnosis_->setText(Tr("The jig's mark (%1) was not kept: %2")
                              .arg(store::Name(mark.kind), marked.error().text));
    }
  }
}

void StationWindow::keyPressEvent(QKeyEvent* event) {
  // The entry is shut during a run and Стоп has the focus (Space stops): a scan lands here,
  // key by key, and its Enter is refused aloud, never lost.
  if (!Running()) return QWidget::keyPressEvent(event);
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (!typed_in_run_.isEmpty()) Scanned(typed_in_run_.trimmed());
    typed_in_run_.clear();
    return;
  }
  if (!event->text().isEmpty() && event->text().front().isPrint()) {
    typed_in_run_ += event->text();
    return;
  }
  QWidget::keyPressEvent(event);
}

void StationWindow::closeEvent(QCloseEvent* event) {
  if (!worker_ || gave_up_) {
    stored_settings_.setValue("window/geometry", saveGeometry());
    return event->accept();
  }
  // A run in progress stops at once with its relays off; its records are still kept, and
  // the window waits for that, but only so long: a folder that never answers must not
  // hold the station (or a shut-down) for ever.
  event->ignore();
  if (closing_) return;
  closing_ = true;
  worker_->Stop();
  diagnosis_->setText(Tr("Closing: the run is stopped; keeping its records first (at most %1 s)")
                          .arg(kKeepingBound.count()));
  QTimer::singleShot(kKeepingBound, this, &StationWindow::GiveUpKeeping);
}

void StationWindow::GiveUpKeeping() {
  if (!worker_) return;
  // The worker finishes on its own; this window hears no more of it.
  worker_->disconnect(this);
  worker_ = nullptr;
  gave_up_ = true;
  const QString folder = finish::Shown(settings_.records_folder);
  const QString store = finish::Shown(settings_.store_file);
  const QString lost =
      Tr("Not kept: the records of %1 / %2 (JSON, JUnit and page in %3; the store %4) were not "
         "written within %5 s of closing; test the pair again")
          .arg(QString::fromStdString(record_.alarm_serial),
               QString::fromStdString(record_.relay_serial), folder, store)
          .arg(kKeepingBound.count());
  ShowBanner(Outcome::kError, {});
  diagnosis_->setText(lost);
  std::fprintf(stderr, "kovit-station: %s\n", lost.toLocal8Bit().constData());
  std::fflush(stderr);
  close();
}

}  // namespace kovit::station
