#pragma once

#include <QWidget>
#include <array>

#include "tools/simulator/module_simulator.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kovit::ui {
class CircleLamp;
}

namespace kovit::simulator {

// The two modules for people: eight input switches, eight relay lamps, a switch per line
// that pulls its cable, and a hex log of both lines, each byte with the time it crossed.
class SimulatorWindow : public QWidget {
  Q_OBJECT
 public:
  explicit SimulatorWindow(ModuleSimulator& simulator, QWidget* parent = nullptr);

 private:
  void Refresh();
  void InputsSwitched();
  QPushButton* CableSwitch(Line line, const QString& name);

  ModuleSimulator& simulator_;
  std::array<QCheckBox*, 8> inputs_{};
  std::array<ui::CircleLamp*, 8> relays_{};
  QPlainTextEdit* log_ = nullptr;
  QTimer* refresh_ = nullptr;
  Clock::time_point started_ = Clock::now();
};

}  // namespace kovit::simulator
