#pragma once

#include <QDialog>
#include <vector>

#include "apps/station/station_settings.h"
#include "serial/port_list.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace kovit::station {

// The station's set-up, reached from its window: the port lists as the tester makes them,
// the station, its jig and the jig's wiring, the operator, the pattern set and limits, the records
// folder, a known-good unit, printing.
class SettingsDialog : public QDialog {
 public:
  SettingsDialog(const StationSettings& settings, serial::PortList& ports,
                 QWidget* parent = nullptr);
  StationSettings Chosen() const;
  // The operator says the jig was serviced: its charts start a new baseline.
  bool JigServiced() const;

 private:
  void accept() override;
  // Shows the page a field is on and puts the focus in it.
  void Point(QWidget* field);

  StationSettings settings_;
  QComboBox* alarm_port_;
  QComboBox* relay_port_;
  QLineEdit* station_;
  QLineEdit* operator_;
  QLineEdit* lot_;
  QLineEdit* alarm_revision_;
  QLineEdit* relay_revision_;
  QLineEdit* alarm_prefix_;
  QLineEdit* relay_prefix_;
  QComboBox* patterns_;
  QLineEdit* jig_;
  QLineEdit* wiring_;
  std::vector<QSpinBox*> limits_;  // in the order of the limits' table
  QLineEdit* records_;
  QLineEdit* line_store_;
  QComboBox* known_good_;
  QLineEdit* known_good_serial_;
  QCheckBox* jig_serviced_;
  QCheckBox* print_;
  QLineEdit* company_;
  QLineEdit* part_number_;
  QSpinBox* max_failed_;
  QSpinBox* alike_fails_;
  QCheckBox* reference_required_;
  QLineEdit* reference_alarm_;
  QLineEdit* reference_relay_;
  QLineEdit* shift_starts_;
  QSpinBox* reference_hours_;
  QLabel* problem_;
  QTabWidget* pages_;
};

}  // namespace kovit::station
