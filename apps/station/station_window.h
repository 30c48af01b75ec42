#pragma once

#include <QDateTime>
#include <QSettings>
#include <QStringList>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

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

// The line's test station: scan the modules' serial numbers and the run starts by itself;
// the matrix fills in as it goes, Стоп aborts it; then a large outcome banner, the faults
// in words, the matrix with the faulty cells marked, each input's settle time, the record's
// paths, and the focus back in the serial entry for the next unit. Every run is finished off
// this window's thread into the records folder (JSON, JUnit, PDF page) and the station's
// store; the outcome shows only once that is done, and a run whose records were not kept
// shows as ERROR and is not counted.
class StationWindow : public QWidget {
 public:
  StationWindow(serial::SerialDevice& device, serial::PortList& ports, QSettings& settings,
                QWidget* parent = nullptr);
  ~StationWindow() override;

  // Runs finished (and their records kept, or not) since the window opened: what a test
  // waits on.
  int RunsFinished() const { return runs_finished_; }
  const record::RunRecord& LastRecord() const { return record_; }
  bool Running() const { return worker_ != nullptr; }
  void OpenSettings();

 private:
  enum class Waiting { kAlarmSerial, kRelaySerial };

  void BuildControls();
  void OpenStore();
  void AskFor(Waiting what);
  Waiting FirstAsked() const;
  void SerialEntered();
  void Start();
  void StepDone(const record::StepResult& step, int total);
  void Finished(const record::RunRecord& record, const finish::Finished& finished);
  // A unit that cannot be tested as the set-up stands: said, and the unit asked for again.
  void Refuse(const QString& why);
  void ShowBanner(record::Outcome outcome, const QString& detail);
  void ShowLatency(const record::ReplyLatency& latency);
  // Whether the reference pair must pass before another unit is tested.
  bool ReferenceDue() const;
  // Shows the unit's earlier attempts; false when it failed too often and is refused.
  bool AttemptsAllowed(const QString& serial);
  void ShowOutcome(const finish::Finished& finished);
  void Refresh();
  void OpenPage(QListWidgetItem* item);
  void closeEvent(QCloseEvent* event) override;

  serial::SerialDevice& device_;
  serial::PortList& ports_;
  QSettings& stored_settings_;
  StationSettings settings_;
  std::unique_ptr<store::ResultsStore> store_;
  QString store_problem_;

  Waiting waiting_ = Waiting::kAlarmSerial;
  record::RunRecord record_;
  std::atomic<bool> stop_{false};
  QThread* worker_ = nullptr;
  int runs_finished_ = 0;

  QLabel* prompt_;
  QLineEdit* serial_;
  QLabel* serial_problem_;
  QLabel* retest_;
  QStringList attempts_;  // the earlier attempts of the pair being scanned
  QLabel* latency_;
  std::optional<QDateTime> last_reference_pass_;
  QLabel* units_;
  QProgressBar* progress_;
  QLabel* banner_;
  QLabel* diagnosis_;
  QLabel* paths_;
  MatrixView* matrix_;
  SettleChart* chart_;
  QPushButton* stop_button_;
  QPushButton* settings_button_;
  QListWidget* recent_;
  QLabel* today_;
};

}  // namespace kovit::station
