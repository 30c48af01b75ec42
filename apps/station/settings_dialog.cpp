/*
 * Lets the operator edit a copy of the station's set-up. The constructor fills the widgets from
 * the settings given, Chosen() reads them back over the copy, and accept() judges what Chosen()
 * gives before the dialog may close as accepted. A refusal writes its reason under the pages, and
 * Point() brings up the field it is about. The limits' boxes are matched to their table by index
 * alone, and the pattern and known-good lists by position, so the order in which items are added
 * carries meaning. Nothing is saved here: the choice is only handed out.
 */
#include "apps/station/settings_dialog.h"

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
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

#include "apps/station/station_texts.h"
#include "apps/station/tr.h"
#include "finish/record_files.h"
#include "page/drawings.h"
#include "record/serial_number.h"
#include "store/connection.h"
#include "store/server_address.h"

namespace kovit::station {

namespace {

QComboBox* PortChoice(serial::PortList& ports, const QString& chosen, QWidget* parent) {
  auto* list = new QComboBox(parent);
  // A port the system does not list (a simulator's line, a renamed adapter) can be typed.
  list->setEditable(true);
  for (const std::string& port : ports.Ports()) list->addItem(QString::fromStdString(port));
  // On an editable list this sets the text itself, listed or not, so a saved port whose adapter is
  // unplugged just now is still shown and kept. An empty choice also clears the first listed port,
  // which the list would otherwise show as if it had been chosen.
  list->setCurrentText(chosen);
  return list;
}

// Each limit's words in the set-up, by the limits' table.
QString LimitLabel(record::LimitId id) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // limit added without words here; its row would get an empty label.
  switch (id) {
    case record::LimitId::kSettle:
      return Tr("Settle limit, ms:");
    case record::LimitId::kConfirmReads:
      return Tr("Confirming reads:");
    case record::LimitId::kStep:
      return Tr("Step limit, ms:");
    case record::LimitId::kReply:
      return Tr("Reply time-out, ms:");
    case record::LimitId::kMarginal:
      return Tr("Marked marginal past, % of the limit:");
    case record::LimitId::kLatency:
      return Tr("Reply latency limit, ms (0: half the settle limit):");
  }
  return {};
}

// A path box with a button that picks it; wide enough to show a whole path.
QHBoxLayout* PathRow(QLineEdit* box, const std::function<QString()>& pick, QWidget* parent) {
  // Measured in the box's own font, so the room for 48 characters grows with the font.
  box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(48, QChar('x'))));
  auto* browse = new QPushButton(Tr("Browse…"), parent);
  // The box is the connection's context: once it is gone the lambda is no longer called. `pick` is
  // captured by copy, since the reference passed in need not outlive this function.
  QObject::connect(browse, &QPushButton::clicked, box, [box, pick] {
    const QString chosen = pick();
    // QFileDialog gives an empty string when it is cancelled, and that must not wipe the path
    // already in the box.
    if (!chosen.isEmpty()) box->setText(chosen);
  });
  // Made without a parent: the form takes the row over when it is added there.
  auto* row = new QHBoxLayout;
  row->addWidget(box);
  row->addWidget(browse);
  return row;
}

}  // namespace

// The copy kept in settings_ is what Chosen() starts from; the widgets are filled from the same
// values. The port list is used only during construction, so ports that appear later are not
// listed until the dialog is built again.
SettingsDialog::SettingsDialog(const StationSettings& settings, serial::PortList& ports,
                               QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName("SettingsDialog");
  setWindowTitle(Tr("Station set-up"));
  alarm_port_ = PortChoice(ports, settings.alarm_port, this);
  alarm_port_->setObjectName("alarm_port");
  relay_port_ = PortChoice(ports, settings.relay_port, this);
  relay_port_->setObjectName("relay_port");
  station_ = new QLineEdit(settings.station_name, this);
  station_->setObjectName("station");
  operator_ = new QLineEdit(settings.operator_name, this);
  operator_->setObjectName("operator");
  lot_ = new QLineEdit(settings.lot, this);
  lot_->setObjectName("lot");
  alarm_revision_ = new QLineEdit(settings.alarm_revision, this);
  alarm_revision_->setObjectName("alarm_revision");
  relay_revision_ = new QLineEdit(settings.relay_revision, this);
  relay_revision_->setObjectName("relay_revision");
  patterns_ = new QComboBox(this);
  // The position is the meaning: 0 is the full set and 1 the quick one, here and in Chosen().
  patterns_->addItems({PatternSetInWords(record::PatternSet::kFull),
                       PatternSetInWords(record::PatternSet::kQuick)});
  patterns_->setCurrentIndex(settings.patterns == record::PatternSet::kQuick ? 1 : 0);
  // One box for each entry, in the table's order, so that limits_[i] belongs to kLimitTable[i].
  // The rows of the test page and Chosen() both count on it.
  for (const record::LimitEntry& entry : record::kLimitTable) {
    auto* box = new QSpinBox(this);
    box->setObjectName(entry.key);
    // The range goes in before the value: a new spin box runs from 0 to 99 and would cut a limit
    // of 250 down to 99.
    box->setRange(static_cast<int>(entry.low), static_cast<int>(entry.high));
    box->setValue(static_cast<int>(ValueOf(settings.limits, entry.id)));
    limits_.push_back(box);
  }
  jig_ = new QLineEdit(settings.jig_name, this);
  jig_->setObjectName("jig");
  wiring_ = new QLineEdit(settings.wiring_file, this);
  wiring_->setObjectName("wiring");
  wiring_->setPlaceholderText(Tr("none: relay k closes input k"));
  auto* wiring_row = PathRow(
      wiring_,
      [this] {
        return finish::Shown(
            QFileDialog::getOpenFileName(this, Tr("The jig's wiring file"), wiring_->text()));
      },
      this);
  // Shown, and so kept, with the system's own separators.
  records_ = new QLineEdit(finish::Shown(settings.records_folder), this);
  records_->setObjectName("records");
  auto* records_row = PathRow(
      records_,
      [this] {
        return finish::Shown(
            QFileDialog::getExistingDirectory(this, Tr("Records folder"), records_->text()));
      },
      this);
  alarm_prefix_ = new QLineEdit(settings.alarm_prefix, this);
  alarm_prefix_->setObjectName("alarm_prefix");
  alarm_prefix_->setPlaceholderText(Tr("any"));
  relay_prefix_ = new QLineEdit(settings.relay_prefix, this);
  relay_prefix_->setObjectName("relay_prefix");
  relay_prefix_->setPlaceholderText(Tr("any"));
  line_store_ = new QLineEdit(settings.line_store, this);
  line_store_->setObjectName("line_store");
  line_store_->setPlaceholderText(Tr("none: the runs stay at this station"));
  known_good_ = new QComboBox(this);
  // The index is cast from and to record::KnownGood, so these items must stand in the order of its
  // values. An item put in between would shift the meaning of those after it.
  known_good_->addItems({Tr("none"), Tr("alarm module"), Tr("relay module")});
  known_good_->setCurrentIndex(static_cast<int>(settings.known_good));
  known_good_serial_ = new QLineEdit(settings.known_good_serial, this);
  jig_serviced_ = new QCheckBox(Tr("The jig has been serviced: its charts start again"), this);
  jig_serviced_->setObjectName("jig_serviced");
  print_ = new QCheckBox(Tr("Print the page after each test"), this);
  print_->setChecked(settings.print_pages);
  company_ = new QLineEdit(settings.company, this);
  company_->setObjectName("company");
  part_number_ = new QLineEdit(settings.part_number, this);
  part_number_->setObjectName("part_number");
  max_failed_ = new QSpinBox(this);
  max_failed_->setObjectName("max_failed_attempts");
  // The same bounds as StationSettings::Load clamps to. A spin box shows its special text at its
  // lowest value, so 0 reads "no limit" while value() still gives 0; the two boxes like it below
  // work the same way.
  max_failed_->setRange(0, 100);
  max_failed_->setSpecialValueText(Tr("no limit"));
  max_failed_->setValue(settings.max_failed_attempts);
  alike_fails_ = new QSpinBox(this);
  alike_fails_->setObjectName("alike_fails");
  alike_fails_->setRange(0, finish::kMostAlikeFails);
  alike_fails_->setSpecialValueText(Tr("never"));
  alike_fails_->setValue(settings.alike_fails);
  reference_required_ = new QCheckBox(Tr("Prove the station with its reference pair"), this);
  reference_required_->setObjectName("reference_required");
  reference_required_->setChecked(settings.reference_required);
  reference_alarm_ = new QLineEdit(settings.reference_alarm, this);
  reference_alarm_->setObjectName("reference_alarm");
  reference_relay_ = new QLineEdit(settings.reference_relay, this);
  reference_relay_->setObjectName("reference_relay");
  QStringList starts;
  // Written in the form Chosen() parses, so an untouched field comes back as it was: 06:00 and
  // 14:00 become "06:00, 14:00", which is split at the comma and trimmed.
  for (const QTime& start : settings.reference_schedule.shift_starts) {
    starts << start.toString("HH:mm");
  }
  shift_starts_ = new QLineEdit(starts.join(", "), this);
  shift_starts_->setObjectName("shift_starts");
  shift_starts_->setPlaceholderText(Tr("for example 06:00, 14:00, 22:00"));
  reference_hours_ = new QSpinBox(this);
  reference_hours_->setObjectName("reference_every_hours");
  reference_hours_->setRange(0, 168);
  reference_hours_->setSpecialValueText(Tr("none"));
  reference_hours_->setValue(settings.reference_schedule.every_hours);
  problem_ = new QLabel(this);
  problem_->setObjectName("problem");
  // A refused address is said with the parameters the station takes: a long line, wrapped
  // within the dialog rather than widening it past the screen.
  problem_->setWordWrap(true);
  problem_->setStyleSheet(QString("color: %1;").arg(page::RefusedColour().name()));

  // Three pages, so that the dialog fits a small screen or a large scale.
  auto* station = new QFormLayout;
  station->addRow(Tr("Alarm module's port:"), alarm_port_);
  station->addRow(Tr("Relay module's port:"), relay_port_);
  station->addRow(Tr("Station:"), station_);
  station->addRow(Tr("Jig:"), jig_);
  station->addRow(Tr("Jig wiring:"), wiring_row);
  station->addRow(Tr("Operator:"), operator_);
  station->addRow(Tr("Records folder:"), records_row);
  station->addRow(Tr("Line's server:"), line_store_);
  station->addRow(print_);
  station->addRow(Tr("Company on the page:"), company_);
  station->addRow(Tr("Part number on the page:"), part_number_);
  auto* test = new QFormLayout;
  test->addRow(Tr("Pattern set:"), patterns_);
  // limits_ and the table share the index, so each label comes from the entry its box was made
  // for.
  for (std::size_t i = 0; i < limits_.size(); ++i) {
    test->addRow(LimitLabel(record::kLimitTable[i].id), limits_[i]);
  }
  test->addRow(Tr("Failed attempts before repair:"), max_failed_);
  test->addRow(Tr("Alike FAILs in a row that stop the jig:"), alike_fails_);
  auto* units = new QFormLayout;
  units->addRow(Tr("Lot / work order:"), lot_);
  units->addRow(Tr("Alarm module's revision:"), alarm_revision_);
  units->addRow(Tr("Relay module's revision:"), relay_revision_);
  units->addRow(Tr("Alarm modules' serials begin with:"), alarm_prefix_);
  units->addRow(Tr("Relay modules' serials begin with:"), relay_prefix_);
  units->addRow(Tr("Known-good module on the jig:"), known_good_);
  units->addRow(Tr("Known-good module's serial:"), known_good_serial_);
  units->addRow(jig_serviced_);
  units->addRow(reference_required_);
  units->addRow(Tr("Reference alarm module:"), reference_alarm_);
  units->addRow(Tr("Reference relay module:"), reference_relay_);
  units->addRow(Tr("Shifts start at:"), shift_starts_);
  units->addRow(Tr("Reference pair at least every, hours:"), reference_hours_);
  pages_ = new QTabWidget(this);
  auto* pages = pages_;
  pages->setObjectName("pages");
  for (const auto& [form, title] : {std::pair{station, Tr("Station")}, std::pair{test, Tr("Test")},
                                    std::pair{units, Tr("Units and reference")}}) {
    auto* page = new QWidget(pages);
    // Setting the layout makes the form's widgets children of this page, those in the nested path
    // rows too, although they were created with the dialog as parent. Point() finds a field's page
    // by that ancestry.
    page->setLayout(form);
    pages->addTab(page, title);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // OK goes to the accept() of this class, which may refuse and leave the dialog open; Cancel
  // closes it with no checks.
  connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages);
  // Outside the pages, so the reason for a refusal stays in sight whichever page is up.
  layout->addWidget(problem_);
  layout->addWidget(buttons);
}

// Asked for apart from Chosen(), because it tells of an event and is no setting: the box starts
// unticked each time the dialog is built, and StationSettings has no part of it.
bool SettingsDialog::JigServiced() const {
  return jig_serviced_->isChecked();
}

StationSettings SettingsDialog::Chosen() const {
  // Starting from the copy keeps what has no widget here, such as store_file; a blank
  // StationSettings would lose it.
  StationSettings chosen = settings_;
  chosen.alarm_port = alarm_port_->currentText().trimmed();
  chosen.relay_port = relay_port_->currentText().trimmed();
  chosen.station_name = station_->text().trimmed();
  chosen.operator_name = operator_->text().trimmed();
  chosen.lot = lot_->text().trimmed();
  chosen.alarm_revision = alarm_revision_->text().trimmed();
  chosen.relay_revision = relay_revision_->text().trimmed();
  chosen.alarm_prefix = alarm_prefix_->text().trimmed();
  chosen.relay_prefix = relay_prefix_->text().trimmed();
  chosen.patterns =
      patterns_->currentIndex() == 1 ? record::PatternSet::kQuick : record::PatternSet::kFull;
  chosen.jig_name = jig_->text().trimmed();
  chosen.wiring_file = wiring_->text().trimmed();
  for (std::size_t i = 0; i < limits_.size(); ++i) {
    // The box took its range from this same entry, so the value is within the limit's bounds.
    SetLimit(chosen.limits, record::kLimitTable[i].id, limits_[i]->value());
  }
  chosen.records_folder = records_->text().trimmed();
  chosen.line_store = line_store_->text().trimmed();
  chosen.known_good = static_cast<record::KnownGood>(known_good_->currentIndex());
  chosen.known_good_serial = known_good_serial_->text().trimmed();
  chosen.print_pages = print_->isChecked();
  chosen.company = company_->text().trimmed();
  chosen.part_number = part_number_->text().trimmed();
  chosen.max_failed_attempts = max_failed_->value();
  chosen.alike_fails = alike_fails_->value();
  chosen.reference_required = reference_required_->isChecked();
  chosen.reference_alarm = reference_alarm_->text().trimmed();
  chosen.reference_relay = reference_relay_->text().trimmed();
  // The copy already holds the old times. Without clearing, 06:00 left in the field would be in
  // the schedule twice.
  chosen.reference_schedule.shift_starts.clear();
  // Empty parts are skipped, so "06:00,,14:00" gives two times.
  for (const QString& start : shift_starts_->text().split(',', Qt::SkipEmptyParts)) {
    // A part that is no time, such as 25:00, goes in as an invalid QTime. It is kept rather than
    // dropped so that accept() can find it and refuse; a caller of Chosen() before that may
    // therefore meet invalid times.
    chosen.reference_schedule.shift_starts << QTime::fromString(start.trimmed(), "HH:mm");
  }
  chosen.reference_schedule.every_hours = reference_hours_->value();
  return chosen;
}

// The page is raised before the focus is set, since a field on a hidden page cannot take the keys.
// The field must be on one of the pages; otherwise the page stays as it is.
void SettingsDialog::Point(QWidget* field) {
  for (int i = 0; i < pages_->count(); ++i) {
    if (pages_->widget(i)->isAncestorOf(field)) pages_->setCurrentIndex(i);
  }
  field->setFocus();
}

// Checks run one after another and the first that fails ends them, so the operator is told one
// thing at a time. A refusal returns without calling QDialog::accept(), which leaves the dialog
// open with everything typed still in it.
void SettingsDialog::accept() {
  const StationSettings chosen = Chosen();
  // What a station cannot test without, each said by its field.
  const struct {
    bool missing;
    QWidget* field;
    const char* why;
  } needed[] = {
      {chosen.alarm_port.isEmpty(), alarm_port_,
       "Alarm module's port: choose the port the alarm module is on"},
      {chosen.relay_port.isEmpty(), relay_port_,
       "Relay module's port: choose the port the relay module is on"},
      {chosen.alarm_port == chosen.relay_port, relay_port_,
       "Relay module's port: the alarm module is on this port; each module has a port of its own"},
      {chosen.jig_name.isEmpty(), jig_,
       "Jig: give the jig's name; its holds, warnings and marks are kept by it"},
      {chosen.operator_name.isEmpty(), operator_,
       "Operator: give the operator's name; every record says who tested"},
      {!chosen.alarm_prefix.isEmpty() && chosen.alarm_prefix == chosen.relay_prefix, relay_prefix_,
       "Relay modules' serials begin with: a beginning other than the alarm modules'"},
  };
  // The rows are tried in order, and the order matters: two empty ports are equal as well, but the
  // row for the missing alarm port comes first and gives the fitting reason. Equal prefixes are
  // refused only when they are not empty, since an empty one lets any serial through.
  for (const auto& n : needed) {
    if (!n.missing) continue;
    problem_->setText(Tr(n.why));
    Point(n.field);
    return;
  }
  // No file is a valid choice: relay k then closes input k. A named file is read here just to
  // learn whether it can be used; what was read is dropped and only the path stays in the set-up.
  if (!chosen.wiring_file.isEmpty()) {
    if (const auto wiring = record::ReadWiringFile(chosen.wiring_file); !wiring) {
      problem_->setText(wiring.error().text);
      Point(wiring_);
      return;
    }
  }
  // The general form is checked first, so a text that names no server is answered with an example.
  // What passes goes on to the parser, whose own reason is shown. An empty field skips both and
  // keeps the runs at this station.
  if (!chosen.line_store.isEmpty() && !store::NamesAServer(chosen.line_store)) {
    problem_->setText(Tr("Line's server: an address as postgresql://user@host:port/database"));
    Point(line_store_);
    return;
  }
  // A parameter the station does not take, or a password, is refused here: taken, it would
  // only show later as a server out of reach while the queue grows.
  if (!chosen.line_store.isEmpty()) {
    if (const auto address = store::ParseServerAddress(chosen.line_store); !address) {
      problem_->setText(Tr("Line's server: %1").arg(address.error().text));
      Point(line_store_);
      return;
    }
  }
  // Finds the invalid times Chosen() left in, whether or not the reference pair is required.
  for (const QTime& start : chosen.reference_schedule.shift_starts) {
    if (!start.isValid()) {
      problem_->setText(
          Tr("Shifts start at: times as HH:MM, separated by commas, for example 06:00, 14:00"));
      Point(shift_starts_);
      return;
    }
  }
  if (chosen.reference_required) {
    // The boxes are gone through rather than the chosen values, so that the one at fault can be
    // pointed at. With the requirement unticked, half-filled serials do not hold up the dialog.
    for (auto* serial : {reference_alarm_, reference_relay_}) {
      if (record::SerialNumberProblem(serial->text().trimmed().toStdString())) {
        problem_->setText(SerialRule());
        Point(serial);
        return;
      }
    }
  }
  // The serial matters only when a known-good module is named; with "none" whatever stands in its
  // box is let through.
  if (chosen.known_good != record::KnownGood::kNone) {
    if (record::SerialNumberProblem(chosen.known_good_serial.toStdString())) {
      problem_->setText(SerialRule());
      Point(known_good_serial_);
      return;
    }
  }
  // The one way to an accepted dialog, reached when every check above has passed.
  QDialog::accept();
}

}  // namespace kovit::station
