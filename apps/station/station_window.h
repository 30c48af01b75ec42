#pragma once

#include <QPointer>
#include <QSettings>
#include <QWidget>
#include <chrono>
#include <memory>

#include "apps/station/line_queue.h"
#include "apps/station/run_worker.h"
#include "apps/station/scan_flow.h"
#include "apps/station/station_settings.h"
#include "finish/finish_run.h"
#include "record/run_record.h"
#include "serial/port_list.h"
#include "serial/serial_device.h"
#include "store/results_store.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

namespace kovit::station {

class MatrixView;
class SettleChart;
class VerdictBanner;

// The line's test station: scan the modules' serial numbers and the run starts by itself;
// the matrix fills in as it goes, Стоп aborts it; then a large outcome banner, the faults
// in words, the matrix with the faulty cells marked, each input's settle time, the record's
// paths, and the focus back in the serial entry for the next unit. What a scan comes to is
// ScanFlow's to say, the run and the keeping of its records RunWorker's; the window shows
// them. The outcome shows only once the records are kept, and a run whose records were not
// kept shows as ERROR and is not counted.
class StationWindow : public QWidget {
 public:
  // How long a closing window waits for a stopped run's records to be kept.
  static constexpr std::chrono::seconds kKeepingBound{5};

  StationWindow(serial::SerialDevice& device, serial::PortList& ports, QSettings& settings,
                QWidget* parent = nullptr, RunWorker::Finish finish = finish::FinishRun);
  ~StationWindow() override;

  // Runs finished (and their records kept, or not) since the window opened: what a test
  // waits on.
  int RunsFinished() const { return runs_finished_; }
  const record::RunRecord& LastRecord() const { return record_; }
  bool Running() const { return worker_ != nullptr; }
  void OpenSettings();
  // The runs not yet on the line's server, and their forwarder.
  const LineQueue& Queue() const { return *line_queue_; }

 private:
  void BuildControls();
  void OpenStore();
  // What the operator changed on the jig, marked in the store: its charts start again.
  void MarkTheJig(const StationSettings& before, bool serviced);
  // Whether what this station keeps is queued for the line's store.
  store::ForLine ForTheLine() const;
  // Asks for the serial the scanning flow wants next, in the entry, with the focus there.
  void AskNext();
  void SerialEntered();
  void Scanned(const QString& serial);
  void Start(const ScanFlow::Answer& pair);
  void ToRepair(const ScanFlow::Answer& refused);
  void StepDone(const record::StepResult& step, int total);
  void Keeping();
  void Finished(const record::RunRecord& record, const finish::Finished& finished);
  // A unit that cannot be tested as the set-up stands: said, and the unit asked for again.
  void Refuse(const QString& why);
  void ShowBanner(record::Outcome outcome, const QString& detail);
  void ShowLatency(const record::ReplyLatency& latency);
  void ShowOutcome(const finish::Finished& finished);
  // The jig's warnings after a run of its known-good module or reference pair; none hides them.
  void ShowJigWarnings(const std::vector<store::JigWarningRow>& warnings);
  // The jig's standing read from the store again (another program may have held or freed it),
  // given to the scanning flow and shown: a held jig's notice, what frees it, its suspects.
  void RefreshStanding();
  void ShowHold();
  // A notice shown takes its room from nothing else: the window grows to what its layout
  // needs at its width, as far as its screen allows.
  void MakeRoom();
  // An engineer's release of the held jig, with their name and the reason.
  void ReleaseTheJig();
  // The records of the run were not kept in time: said, and the window closes without them.
  void GiveUpKeeping();
  void Refresh();
  void OpenPage(QListWidgetItem* item);
  void closeEvent(QCloseEvent* event) override;
  // A scanner types into whatever has the focus: during a run, Стоп.
  void keyPressEvent(QKeyEvent* event) override;

  serial::SerialDevice& device_;
  serial::PortList& ports_;
  QSettings& stored_settings_;
  RunWorker::Finish finish_;
  StationSettings settings_;
  ScanFlow flow_;
  std::unique_ptr<store::ResultsStore> store_;
  QString store_problem_;

  record::RunRecord record_;
  QPointer<RunWorker> worker_;
  bool closing_ = false;  // waiting for the stopped run's records before closing
  bool gave_up_ = false;  // closing without them
  QString typed_in_run_;  // what a scanner typed during a run, up to its Enter
  int runs_finished_ = 0;

  QLabel* prompt_;
  QLineEdit* serial_;
  QLabel* serial_problem_;
  QLabel* retest_;
  QLabel* latency_;
  QLabel* jig_warning_;
  std::vector<store::JigWarningRow> warnings_;  // shown in jig_warning_, or in the hold's
  QLabel* jig_hold_;
  QLabel* units_;
  QProgressBar* progress_;
  VerdictBanner* banner_;
  QLabel* diagnosis_;
  QLabel* paths_;
  MatrixView* matrix_;
  SettleChart* chart_;
  QPushButton* stop_button_;
  QPushButton* settings_button_;
  QPushButton* release_button_;
  QListWidget* recent_;
  QLabel* today_;
  QLabel* line_queue_label_;
  LineQueue* line_queue_;
};

}  // namespace kovit::station
