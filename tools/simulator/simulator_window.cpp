/*
 * Shows a running ModuleSimulator in a window and lets the user switch its inputs and pull its
 * cables. User actions go straight to the simulator through the switches' signals. In the other
 * direction nothing is pushed: a timer calls Refresh, which reads the relays, inputs and new
 * traffic and updates the widgets. The simulator holds the state, and the widgets follow it.
 */
#include "tools/simulator/simulator_window.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/widgets/circle_lamp.h"
#include "ui/widgets/lamp_colours.h"

namespace kovit::simulator {

namespace {

// Times count from `started`. A byte 0xAA sent to the alarm module after 12.5 ms reads "12.500 ms
// alarm <- AA", with the time padded to ten characters so that the columns line up.
QString Describe(const Traffic& traffic, Clock::time_point started) {
  const double ms = std::chrono::duration<double, std::milli>(traffic.at - started).count();
  const bool alarm = traffic.line == Line::kAlarm;
  const bool in = traffic.direction == Direction::kToModule;
  return QString("%1 ms  %2 %3 %4")
      .arg(ms, 10, 'f', 3)
      .arg(alarm ? "alarm" : "relay")
      .arg(in ? "<-" : "->")
      .arg(QString("%1").arg(traffic.byte, 2, 16, QChar('0')).toUpper());
}

}  // namespace

// The simulator cannot be copied and is used on every refresh, so it must outlive the window.
SimulatorWindow::SimulatorWindow(ModuleSimulator& simulator, QWidget* parent)
    : QWidget(parent), simulator_(simulator) {
  setObjectName("SimulatorWindow");
  setWindowTitle("KOVIT module simulator");

  auto* alarm_box = new QGroupBox("Alarm module — inputs", this);
  auto* alarm_grid = new QGridLayout(alarm_box);
  alarm_grid->addWidget(new QLabel("Port: " + QString::fromStdString(simulator.AlarmPath())), 0, 0,
                        1, 6);
  alarm_grid->addWidget(CableSwitch(Line::kAlarm, "pullAlarmCable"), 0, 6, 1, 2);
  for (int i = 0; i < 8; ++i) {
    inputs_[i] = new QCheckBox(QString::number(i + 1), alarm_box);
    inputs_[i]->setObjectName(QString("input%1").arg(i + 1));
    inputs_[i]->setChecked(simulator.Inputs() & (1u << i));
    // Connected after the starting state is set, so building the window sends nothing back.
    // InputsSwitched reads all eight boxes, and the later ones do not exist yet at this point.
    connect(inputs_[i], &QCheckBox::toggled, this, &SimulatorWindow::InputsSwitched);
    alarm_grid->addWidget(inputs_[i], 1, i);
  }

  auto* relay_box = new QGroupBox("Relay module — relays", this);
  auto* relay_grid = new QGridLayout(relay_box);
  relay_grid->addWidget(new QLabel("Port: " + QString::fromStdString(simulator.RelayPath())), 0, 0,
                        1, 6);
  relay_grid->addWidget(CableSwitch(Line::kRelay, "pullRelayCable"), 0, 6, 1, 2);
  for (int i = 0; i < 8; ++i) {
    relays_[i] = new ui::CircleLamp(relay_box);
    relays_[i]->setObjectName(QString("relay%1").arg(i + 1));
    relays_[i]->setFixedSize(24, 24);
    relay_grid->addWidget(relays_[i], 1, i);
    relay_grid->addWidget(new QLabel(QString::number(i + 1)), 2, i, Qt::AlignHCenter);
  }

  log_ = new QPlainTextEdit(this);
  log_->setObjectName("trafficLog");
  log_->setReadOnly(true);
  // The oldest lines are dropped beyond 2000, so a long run does not fill the memory.
  log_->setMaximumBlockCount(2000);
  log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(alarm_box);
  layout->addWidget(relay_box);
  layout->addWidget(new QLabel("Traffic (<- to the module, -> from it):"));
  layout->addWidget(log_, 1);
  resize(420, 480);

  refresh_ = new QTimer(this);
  connect(refresh_, &QTimer::timeout, this, &SimulatorWindow::Refresh);
  // Twenty refreshes a second. A relay that switches and returns between two of them does not show
  // on its lamp, but its bytes still reach the log.
  refresh_->start(50);
}

QPushButton* SimulatorWindow::CableSwitch(Line line, const QString& name) {
  // Pulls the line's cable and plugs it back in, to rehearse a lost adapter: the tester
  // sees its port fail until it is chosen again.
  auto* button = new QPushButton("Pull cable", this);
  button->setObjectName(name);
  button->setCheckable(true);
  button->setEnabled(simulator_.CanUnplug(line));
  if (!button->isEnabled()) button->setToolTip("A real port's cable is pulled by hand.");
  // Unplug returns once the line is dead, so the window waits for that, and the new label appears
  // after the cable is really out.
  connect(button, &QPushButton::toggled, this, [this, button, line](bool pulled) {
    if (pulled) {
      simulator_.Unplug(line);
    } else {
      simulator_.Replug(line);
    }
    button->setText(pulled ? "Plug cable in" : "Pull cable");
  });
  return button;
}

// Builds the whole byte from all the boxes, whichever one was switched: box i + 1 is bit i, so
// boxes 1 and 3 give 0x05.
void SimulatorWindow::InputsSwitched() {
  std::uint8_t inputs = 0;
  for (int i = 0; i < 8; ++i) {
    if (inputs_[i]->isChecked()) inputs |= static_cast<std::uint8_t>(1u << i);
  }
  simulator_.SetInputs(inputs);
}

void SimulatorWindow::Refresh() {
  const std::uint8_t relays = simulator_.Relays();
  for (int i = 0; i < 8; ++i) relays_[i]->SetColour((relays >> i) & 1u ? ui::kRed : ui::kGrey);

  // A script may change the inputs too; the switches follow without echoing back.
  const std::uint8_t inputs = simulator_.Inputs();
  for (int i = 0; i < 8; ++i) {
    // Unblocked, each box would call InputsSwitched while later boxes still show the old state:
    // going from 0x00 to 0x03, the first would set the simulator to 0x01. The block ends with each
    // pass of the loop.
    const QSignalBlocker quiet(inputs_[i]);
    inputs_[i]->setChecked((inputs >> i) & 1u);
  }

  // This empties the simulator's log, so another reader would miss these entries. It comes after
  // the lamps and switches because the early return must not skip them.
  const auto traffic = simulator_.TakeTraffic();
  if (traffic.empty()) return;
  QStringList lines;
  for (const auto& entry : traffic) lines << Describe(entry, started_);
  // The batch is appended in one call, yet each line becomes a block of its own and counts towards
  // the log's limit.
  log_->appendPlainText(lines.join('\n'));
}

}  // namespace kovit::simulator
