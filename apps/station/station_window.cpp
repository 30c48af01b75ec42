#include "apps/station/station_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

#include "apps/station/result_views.h"
#include "apps/station/settings_dialog.h"
#include "apps/station/station_texts.h"
#include "apps/station/tr.h"
#include "finish/record_files.h"
#include "page/drawings.h"
#include "page/run_words.h"
#include "page/unit_page.h"
#include "production/loopback_run.h"
#include "record/serial_number.h"

namespace kovit::station {

namespace {

using record::Outcome;

QLabel* Text(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

}  // namespace

StationWindow::StationWindow(serial::SerialDevice& device, serial::PortList& ports,
                             QSettings& settings, QWidget* parent)
    : QWidget(parent),
      device_(device),
      ports_(ports),
      stored_settings_(settings),
      settings_(StationSettings::Load(settings)) {
  const QDateTime last =
      QDateTime::fromString(settings.value("reference/last_pass").toString(), Qt::ISODate);
  if (last.isValid()) last_reference_pass_ = last;
  setObjectName("StationWindow");
  setWindowTitle(Tr("KOVIT: test station"));
  BuildControls();
  OpenStore();
  AskFor(FirstAsked());
  Refresh();
}

StationWindow::~StationWindow() {
  // A run still going ends first, with its relays off; what it would report is dropped.
  if (worker_) {
    stop_ = true;
    worker_->wait();
    delete worker_;
  }
}

void StationWindow::BuildControls() {
  prompt_ = Text("prompt", "", this);
  serial_ = new QLineEdit(this);
  serial_->setObjectName("serial");
  // No length is set: a scan too long for a serial is refused whole, never cut to fit.
  QFont large = serial_->font();
  large.setPointSizeF(large.pointSizeF() * 1.5);
  serial_->setFont(large);
  serial_problem_ = Text("serial_problem", "", this);
  serial_problem_->setStyleSheet("color: #c00000;");
  retest_ = Text("retest", "", this);
  retest_->setStyleSheet("color: #a05000; font-weight: bold;");
  retest_->setFont(large);
  latency_ = Text("latency", "", this);
  latency_->setStyleSheet("background: #dc8c00; color: white; font-weight: bold; padding: 4px;");
  latency_->setFont(large);
  latency_->hide();
  units_ = Text("units", "", this);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("progress");
  progress_->setFormat(Tr("step %v of %m"));
  banner_ = new QLabel(this);
  banner_->setObjectName("banner");
  banner_->setAlignment(Qt::AlignCenter);
  banner_->setMinimumHeight(70);
  QFont huge = banner_->font();
  huge.setPointSizeF(huge.pointSizeF() * 3);
  huge.setBold(true);
  banner_->setFont(huge);
  banner_->setWordWrap(true);
  diagnosis_ = Text("diagnosis", "", this);
  // Wide enough that a pair's faults, their place and its margins fit beside the matrix.
  diagnosis_->setMinimumWidth(diagnosis_->fontMetrics().horizontalAdvance(QString(36, QChar('x'))));
  diagnosis_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  paths_ = Text("paths", "", this);
  paths_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  matrix_ = new MatrixView(this);
  chart_ = new SettleChart(this);
  stop_button_ = new QPushButton(Tr("Stop"), this);
  stop_button_->setObjectName("stop");
  stop_button_->setEnabled(false);
  settings_button_ = new QPushButton(Tr("Set-up…"), this);
  settings_button_->setObjectName("settings");
  recent_ = new QListWidget(this);
  recent_->setObjectName("recent");
  recent_->setMinimumHeight(90);
  recent_->setMinimumWidth(
      recent_->fontMetrics().horizontalAdvance("00:00:00  KV1-0001 / KV2-0001  PASS"));
  today_ = Text("today", "", this);

  auto* scan = new QHBoxLayout;
  scan->addWidget(prompt_, 2);
  scan->addWidget(serial_, 3);
  auto* results = new QGridLayout;
  results->addWidget(Text("matrix_title", Tr("Relay → input"), this), 0, 1);
  results->addWidget(Text("chart_title", Tr("Inputs' settle times"), this), 0, 2);
  results->addWidget(diagnosis_, 1, 0, Qt::AlignTop);
  results->addWidget(matrix_, 1, 1, Qt::AlignTop);
  results->addWidget(chart_, 1, 2, Qt::AlignTop);
  results->setColumnStretch(0, 3);
  results->setColumnStretch(2, 2);
  auto* run = new QVBoxLayout;
  run->addLayout(results);
  run->addWidget(paths_);
  run->addStretch();
  // The latest runs beside the run's results, so that the window stays low enough for a
  // small screen or a large scale.
  auto* latest = new QVBoxLayout;
  latest->addWidget(Text("recent_title", Tr("Latest (Enter: the page):"), this));
  latest->addWidget(recent_, 1);
  auto* middle = new QHBoxLayout;
  middle->addLayout(run, 3);
  middle->addLayout(latest, 2);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(stop_button_);
  bottom->addWidget(today_, 1);
  bottom->addWidget(settings_button_);
  auto* page = new QVBoxLayout(this);
  page->addLayout(scan);
  page->addWidget(latency_);
  page->addWidget(serial_problem_);
  page->addWidget(retest_);
  page->addWidget(units_);
  page->addWidget(progress_);
  page->addWidget(banner_);
  page->addLayout(middle, 1);
  page->addLayout(bottom);
  setMinimumWidth(720);

  connect(serial_, &QLineEdit::returnPressed, this, &StationWindow::SerialEntered);
  connect(stop_button_, &QPushButton::clicked, this, [this] { stop_ = true; });
  connect(settings_button_, &QPushButton::clicked, this, &StationWindow::OpenSettings);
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
  auto opened = store::ResultsStore::Open(settings_.store_file, store::ResultsStore::Mode::kCreate);
  if (opened) {
    store_ = std::move(*opened);
    store_problem_.clear();
  } else {
    store_.reset();
    store_problem_ = opened.error().text;
  }
}

void StationWindow::AskFor(Waiting what) {
  waiting_ = what;
  const bool alarm = what == Waiting::kAlarmSerial;
  prompt_->setText(
      ReferenceDue()
          ? (alarm ? Tr("Reference pair — the reference alarm module's serial:")
                   : Tr("Reference pair — the reference relay module's serial:"))
          : (alarm ? Tr("Alarm module's serial number:") : Tr("Relay module's serial number:")));
  serial_->clear();
  serial_->setEnabled(true);
  serial_->setFocus();
}

bool StationWindow::ReferenceDue() const {
  return settings_.reference_required &&
         settings_.reference_schedule.Due(QDateTime::currentDateTime(), last_reference_pass_);
}

bool StationWindow::AttemptsAllowed(const QString& serial) {
  if (!store_) return true;
  const auto history = store_->History(serial);
  if (!history) {
    attempts_ << Tr("The store did not answer: %1").arg(history.error().text);
    retest_->setText(attempts_.join("\n"));
    return true;
  }
  if (history->empty()) return true;
  // Every earlier attempt, newest first: the operator sees what this unit went through.
  QStringList earlier;
  int failed = 0;
  for (const store::RunSummary& run : *history) {
    earlier << QDateTime::fromString(run.started_local, Qt::ISODateWithMs).toString("dd.MM HH:mm") +
                   " " + run.outcome;
    if (run.outcome == record::Name(Outcome::kFail)) ++failed;
  }
  attempts_ << Tr("Retest: %1 — %2 attempts (%3)")
                   .arg(serial)
                   .arg(history->size())
                   .arg(earlier.join(", "));
  retest_->setText(attempts_.join("\n"));
  if (settings_.max_failed_attempts == 0 || failed < settings_.max_failed_attempts) return true;

  // Failed too often: the station will not test it again; it goes to repair.
  const QString why = Tr("module %1 failed %2 times: send it to repair").arg(serial).arg(failed);
  store::Refusal refusal{
      serial, settings_.station_name, settings_.operator_name, QDateTime::currentDateTime(), failed,
      why};
  const Done kept = store_->AddRefusal(refusal);
  banner_->setText(Tr("TO REPAIR: %1").arg(serial));
  banner_->setStyleSheet(
      QString("background: %1; color: white;").arg(page::OutcomeColour(Outcome::kFail).name()));
  diagnosis_->setText(
      kept ? why : why + "\n" + Tr("The refusal was not kept: %1").arg(kept.error().text));
  paths_->clear();
  AskFor(FirstAsked());
  return false;
}

void StationWindow::SerialEntered() {
  const QString serial = serial_->text().trimmed();
  if (record::SerialNumberProblem(serial.toStdString())) {
    serial_problem_->setText(SerialRule());
    serial_->selectAll();
    return;
  }
  serial_problem_->clear();
  if (waiting_ == FirstAsked()) attempts_.clear();
  if (ReferenceDue()) {
    const QString wanted =
        waiting_ == Waiting::kAlarmSerial ? settings_.reference_alarm : settings_.reference_relay;
    if (serial != wanted) {
      serial_problem_->setText(
          Tr("The reference pair first: scan the reference module %1").arg(wanted));
      serial_->selectAll();
      return;
    }
    retest_->clear();
  } else if (!AttemptsAllowed(serial)) {
    return;
  }
  const bool alarm_is_known = settings_.known_good == record::KnownGood::kAlarm;
  const bool relay_is_known = settings_.known_good == record::KnownGood::kRelay;
  if (waiting_ == Waiting::kAlarmSerial && !alarm_is_known) {
    record_ = {};
    record_.alarm_serial = serial.toStdString();
    if (relay_is_known) {
      record_.relay_serial = settings_.known_good_serial.toStdString();
      Start();
    } else {
      AskFor(Waiting::kRelaySerial);
    }
    return;
  }
  if (alarm_is_known) {
    record_ = {};
    record_.alarm_serial = settings_.known_good_serial.toStdString();
  }
  record_.relay_serial = serial.toStdString();
  Start();
}

void StationWindow::Start() {
  record_.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  record_.known_good = settings_.known_good;
  record_.reference = ReferenceDue();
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
  units_->setText(Tr("Alarm module: %1    Relay module: %2")
                      .arg(QString::fromStdString(record_.alarm_serial),
                           QString::fromStdString(record_.relay_serial)));
  banner_->clear();
  banner_->setStyleSheet({});
  diagnosis_->clear();
  paths_->clear();
  matrix_->Clear();
  chart_->Clear();
  progress_->setRange(0, static_cast<int>(record::Patterns(settings_.patterns).size()));
  progress_->setValue(0);
  serial_->setEnabled(false);
  settings_button_->setEnabled(false);
  stop_button_->setEnabled(true);
  stop_button_->setFocus();
  stop_ = false;

  // The run waits on the lines and its finishing on files, the store and the printer; the
  // window stays live on its own thread and hears of each step and of the end through
  // queued calls. A run stopped by closing the window still finishes its records.
  finish::FinishPlan plan{settings_.records_folder, settings_.store_file, true, {}};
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
  worker_ = QThread::create([this, record = record_, plan] {
    record::RunRecord run = record;
    run.result = production::RunLoopback(
        device_, run.setup, stop_,
        [this](const record::StepResult& step, int total) {
          QMetaObject::invokeMethod(
              this, [this, step, total] { StepDone(step, total); }, Qt::QueuedConnection);
        },
        [this](const record::ReplyLatency& latency) {
          QMetaObject::invokeMethod(
              this, [this, latency] { ShowLatency(latency); }, Qt::QueuedConnection);
        });
    const finish::Finished finished = finish::FinishRun(run, plan);
    QMetaObject::invokeMethod(
        this, [this, run, finished] { Finished(run, finished); }, Qt::QueuedConnection);
  });
  worker_->start();
}

void StationWindow::Refuse(const QString& why) {
  ShowBanner(Outcome::kError, {});
  diagnosis_->setText(why);
  paths_->clear();
  AskFor(FirstAsked());
}

void StationWindow::ShowLatency(const record::ReplyLatency& latency) {
  latency_->setText(page::LatencyInWords(latency, settings_.limits));
  latency_->setVisible(!latency_->text().isEmpty());
}

void StationWindow::ShowBanner(record::Outcome outcome, const QString& detail) {
  QString text = page::OutcomeInWords(outcome);
  if (!detail.isEmpty()) text += ": " + detail;
  banner_->setText(text);
  banner_->setStyleSheet(
      QString("background: %1; color: white;").arg(page::OutcomeColour(outcome).name()));
}

void StationWindow::StepDone(const record::StepResult& step, int total) {
  progress_->setMaximum(total);
  progress_->setValue(step.index);
  matrix_->Show(step);
}

void StationWindow::Finished(const record::RunRecord& record, const finish::Finished& finished) {
  worker_->wait();
  delete worker_;
  worker_ = nullptr;
  record_ = record;
  if (record_.reference && finished.Kept() && record_.result.outcome == Outcome::kPass) {
    last_reference_pass_ = QDateTime::currentDateTime();
    stored_settings_.setValue("reference/last_pass", last_reference_pass_->toString(Qt::ISODate));
    stored_settings_.sync();
  }
  ShowOutcome(finished);
  ++runs_finished_;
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
  if (record_.reference) banner_->setText(Tr("REFERENCE: %1").arg(banner_->text()));
  QStringList words;
  if (record_.reference) {
    words << (shown == Outcome::kPass
                  ? Tr("The reference pair passed: the station is ready to test")
                  : Tr("The reference pair did not pass: check the station and the jig; no unit "
                       "is tested until it passes"));
  }
  if (!finished.Kept()) {
    words << Tr("The record was not kept; test the unit again (%1): %2")
                 .arg(record::Name(result.outcome), finished.failure->text);
  }
  if (result.error) {
    words << Tr("the station could not test (%1): %2")
                 .arg(QString::fromStdString(result.error->where),
                      QString::fromStdString(result.error->text));
  }
  for (const record::Fault& fault : result.faults) words << page::FaultInWords(fault);
  if (result.first_failing_step > 0) {
    words << Tr("first failing step: %1").arg(result.first_failing_step);
  }
  if (!result.faults.empty()) words << page::LocationInWords(record_.known_good);
  words << page::MarginsInWords(record_);
  if (finished.printing) words << finished.printing->text;
  diagnosis_->setText(words.join("\n"));
  chart_->Show(result.steps, record_.setup.limits);
  QStringList paths;
  for (const QString& path : {finished.json, finished.junit, finished.page}) {
    if (!path.isEmpty()) paths << finish::Shown(path);
  }
  paths_->setText(paths.join("\n"));
  stop_button_->setEnabled(false);
  settings_button_->setEnabled(true);
  Refresh();
  AskFor(FirstAsked());
}

StationWindow::Waiting StationWindow::FirstAsked() const {
  // With a known-good alarm module on the jig only the relay module is scanned.
  return settings_.known_good == record::KnownGood::kAlarm ? Waiting::kRelaySerial
                                                           : Waiting::kAlarmSerial;
}

void StationWindow::Refresh() {
  recent_->clear();
  if (!store_) {
    today_->setText(Tr("The store cannot be used: %1").arg(store_problem_));
    return;
  }
  const QDate today = QDate::currentDate();
  const auto days = store_->Yield(today, today);
  const auto latest = store_->Latest(12);
  if (!days || !latest) {
    today_->setText(
        Tr("The store did not answer: %1").arg((days ? latest.error() : days.error()).text));
    return;
  }
  // This station's day: its runs, and the share of units that passed at their first attempt.
  store::DayYield day;
  for (const auto& d : *days) {
    if (d.station == settings_.station_name) day = d;
  }
  const int total = day.passes + day.fails + day.errors + day.aborted;
  today_->setText(Tr("Today: %1 runs, %2 good, %3 rejects, %4 errors, first-pass yield %5 %")
                      .arg(total)
                      .arg(day.passes)
                      .arg(day.fails)
                      .arg(day.errors)
                      .arg(day.FirstPassYield()
                               ? QString::number(*day.FirstPassYield() * 100, 'f', 1)
                               : QString("—")));
  for (const auto& run : *latest) {
    // Today's runs by their time alone: the list stays narrow beside the results.
    const QDateTime started = QDateTime::fromString(run.started_local, Qt::ISODateWithMs);
    const QString when = started.toString(started.date() == today ? "HH:mm:ss" : "dd.MM HH:mm");
    auto* item = new QListWidgetItem(
        QString("%1  %2 / %3  %4").arg(when, run.alarm_serial, run.relay_serial, run.outcome),
        recent_);
    item->setData(Qt::UserRole, finish::PagePath(run.record_path));
  }
}

void StationWindow::OpenPage(QListWidgetItem* item) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(item->data(Qt::UserRole).toString()));
}

void StationWindow::OpenSettings() {
  SettingsDialog dialog(settings_, ports_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  settings_ = dialog.Chosen();
  // A changed set-up is proved by the reference pair again.
  last_reference_pass_.reset();
  stored_settings_.remove("reference/last_pass");
  if (const Done saved = settings_.Save(stored_settings_); !saved) Refuse(saved.error().text);
  OpenStore();
  Refresh();
  AskFor(FirstAsked());
}

void StationWindow::closeEvent(QCloseEvent* event) {
  // A run in progress ends first, with its relays off and its records kept; what it has to
  // show is shown before the window goes.
  if (worker_) {
    stop_ = true;
    worker_->wait();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  }
  event->accept();
}

}  // namespace kovit::station
