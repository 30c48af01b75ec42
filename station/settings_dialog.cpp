/*
 * Builds the form that edits the station's settings and turns its fields back into a
 * StationSettings. The constructor copies the settings it is given and fills the fields from them;
 * Chosen lays the fields' present contents over that copy. Nothing here writes to storage. OK runs
 * accept, which keeps the dialog open while the known-good module's serial number breaks the rule;
 * Cancel goes straight to reject.
 */
#include "station/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "production/serial_number.h"
#include "station/station_texts.h"

namespace kovit::station {

namespace {

QComboBox* PortChoice(serial::PortList& ports, const QString& chosen, QWidget* parent) {
  auto* list = new QComboBox(parent);
  // A port the system does not list (a simulator's line, a renamed adapter) can be typed.
  list->setEditable(true);
  for (const std::string& port : ports.Ports()) list->addItem(QString::fromStdString(port));
  // Works for a port missing from the list only because the box is editable: a fixed list would
  // ignore a text it does not hold.
  list->setCurrentText(chosen);
  return list;
}

QSpinBox* Number(int low, int high, int value, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  // The range has to come first. A new spin box allows 0 to 99, so a value of 2000 set before it
  // would be cut to 99.
  box->setRange(low, high);
  box->setValue(value);
  return box;
}

}  // namespace

SettingsDialog::SettingsDialog(const StationSettings& settings, serial::PortList& ports,
                               QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName("SettingsDialog");
  setWindowTitle("Настройка станции");
  auto* form = new QFormLayout;
  alarm_port_ = PortChoice(ports, settings.alarm_port, this);
  relay_port_ = PortChoice(ports, settings.relay_port, this);
  station_ = new QLineEdit(settings.station_name, this);
  operator_ = new QLineEdit(settings.operator_name, this);
  patterns_ = new QComboBox(this);
  // The row order counts: Chosen takes row 1 as the quick set and any other as the full one.
  patterns_->addItems({"полный (18 шагов)", "быстрый (4 шага)"});
  patterns_->setCurrentIndex(settings.patterns == production::PatternSet::kQuick ? 1 : 0);
  // The ranges of these three boxes equal the bounds StationSettings::Load clamps to, so a loaded
  // value is shown unchanged. Change them together.
  settle_ = Number(1, 10000, static_cast<int>(settings.limits.settle.count()), this);
  confirm_ = Number(1, 100, settings.limits.confirm_reads, this);
  step_ = Number(10, 60000, static_cast<int>(settings.limits.step.count()), this);
  records_ = new QLineEdit(settings.records_folder, this);
  auto* browse = new QPushButton("Обзор…", this);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString folder =
        QFileDialog::getExistingDirectory(this, "Папка протоколов", records_->text());
    // A cancelled folder dialog returns an empty string; the path already in the field then stays.
    if (!folder.isEmpty()) records_->setText(folder);
  });
  auto* records_row = new QHBoxLayout;
  records_row->addWidget(records_);
  records_row->addWidget(browse);
  known_good_ = new QComboBox(this);
  // The rows must follow the numeric order of KnownGood, starting at 0, because the index is cast
  // from the enum here and back to it in Chosen.
  known_good_->addItems({"нет", "модуль аварий", "модуль реле"});
  known_good_->setCurrentIndex(static_cast<int>(settings.known_good));
  known_good_serial_ = new QLineEdit(settings.known_good_serial, this);
  print_ = new QCheckBox("Печатать страницу после каждого испытания", this);
  print_->setChecked(settings.print_pages);
  problem_ = new QLabel(this);
  problem_->setObjectName("problem");
  problem_->setStyleSheet("color: #c00000;");

  form->addRow("Порт модуля аварий:", alarm_port_);
  form->addRow("Порт модуля реле:", relay_port_);
  form->addRow("Станция:", station_);
  form->addRow("Оператор:", operator_);
  form->addRow("Набор шаблонов:", patterns_);
  form->addRow("Предел установления, мс:", settle_);
  form->addRow("Подтверждающих чтений:", confirm_);
  form->addRow("Предел шага, мс:", step_);
  form->addRow("Папка протоколов:", records_row);
  form->addRow("Эталонный модуль:", known_good_);
  form->addRow("Серийный номер эталона:", known_good_serial_);
  form->addRow(print_);
  form->addRow(problem_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
  form->addRow(buttons);
  // The layout was made without a parent and passes to the dialog here; records_row went to the
  // form in the same way through addRow.
  setLayout(form);
}

StationSettings SettingsDialog::Chosen() const {
  // Starting from the stored copy keeps what has no field in the form, such as store_file.
  StationSettings chosen = settings_;
  chosen.alarm_port = alarm_port_->currentText().trimmed();
  chosen.relay_port = relay_port_->currentText().trimmed();
  chosen.station_name = station_->text().trimmed();
  chosen.operator_name = operator_->text().trimmed();
  chosen.patterns = patterns_->currentIndex() == 1 ? production::PatternSet::kQuick
                                                   : production::PatternSet::kFull;
  chosen.limits.settle = std::chrono::milliseconds(settle_->value());
  chosen.limits.confirm_reads = confirm_->value();
  chosen.limits.step = std::chrono::milliseconds(step_->value());
  chosen.records_folder = records_->text().trimmed();
  chosen.known_good = static_cast<production::KnownGood>(known_good_->currentIndex());
  chosen.known_good_serial = known_good_serial_->text().trimmed();
  chosen.print_pages = print_->isChecked();
  return chosen;
}

void SettingsDialog::accept() {
  const StationSettings chosen = Chosen();
  // The serial number is checked only when a known-good module is chosen; with none, whatever the
  // field holds is accepted.
  if (chosen.known_good != production::KnownGood::kNone) {
    if (production::SerialNumberProblem(chosen.known_good_serial.toStdString())) {
      problem_->setText(kSerialRule);
      known_good_serial_->setFocus();
      // Returning before QDialog::accept leaves the dialog open with everything typed so far, and
      // the cursor in the field to correct.
      return;
    }
  }
  QDialog::accept();
}

}  // namespace kovit::station
