#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "core/tester.h"
#include "core/tester_view.h"
#include "serial/port_list.h"
#include "serial/serial_device.h"
#include "ui/event_guard.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace kovit::ui {

class IntervalBox;
class CircleLamp;

// The tester's one window. It holds the controls that carry tester state, shows them to
// the logic through TesterView, and routes every event through one EventGuard.
class TForm1 final : public QWidget, public core::TesterView {
  Q_OBJECT
 public:
  // `ports` decides what the port lists offer: the system's ports, or a bench's own.
  TForm1(serial::SerialDevice& device, serial::PortList& ports, QWidget* parent = nullptr);
  ~TForm1() override;

  core::Tester& TesterLogic() { return *tester_; }

  // TesterView.
  void ShowMessage(const std::string& text) override;
  void SetAlarmLamp(int input, core::Lamp lamp) override;
  core::Lamp RelayLamp(int relay) const override;
  void SetRelayLamp(int relay, core::Lamp lamp) override;
  void SetRelayButtonEnabled(int relay, bool enabled) override;
  std::optional<int> SelectedRelay(int input) const override;
  void ClearSelection(int input) override;
  void SetSelectorEnabled(int input, bool enabled) override;
  bool ManualChecked() const override;
  std::string StartCaption() const override;
  void SetStartCaption(const std::string& caption) override;
  void SetAlarmPortStatus(const std::string& text) override;
  void SetRelayPortStatus(const std::string& text) override;
  void SetPortLists(const std::vector<std::string>& ports) override;
  void SetPollInterval(int milliseconds) override;

 private:
  // Layout and settings of every control.
  void CreateControls();
  void CreateAlarmGroup();
  void CreateRelayGroup();
  void CreateSettingsGroup();
  void SetKeyboardOrder();
  // Event routing.
  void ConnectEvents();

  void FormCreate();
  // Keeps the relay an input's selector names, as it changes: a tick reads it eight times.
  void NoteSelection(int input);

 private slots:
  // Handlers; each runs through guard_.
  void bRefreshportsClick();
  void seIntervalChange(int value);
  void cbAlarmsPortChange(int index);
  void cbRelaysPortChange(int index);
  void cbARChange(int input);
  void cbARContextPopup(int input);
  void bbRelayClick(int relay);
  void cbManualClick();
  void bStartClick();
  void Button2Click();
  void Label20Click();
  void Timer1Timer();

 private:
  QLabel* Image1 = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  QPushButton* bRefreshports = nullptr;
  QLabel* Label2 = nullptr;
  IntervalBox* seInterval = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QComboBox* cbAlarmsPort = nullptr;
  QLabel* Label19 = nullptr;
  QLabel* lPortAlarm = nullptr;
  std::array<CircleLamp*, 9> sAlarm{};  // index 1..8
  QLabel* Label18 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QComboBox* cbRelaysPort = nullptr;
  QLabel* Label21 = nullptr;
  QLabel* lPortRelay = nullptr;
  std::array<CircleLamp*, 9> sRelay{};
  QCheckBox* cbManual = nullptr;
  QPushButton* bStart = nullptr;
  QPushButton* Button2 = nullptr;
  QLabel* Label20 = nullptr;
  QTimer* Timer1 = nullptr;

  // bbRelay1..8 and cbAR1..8, indexed by relay and by input (1 to 8); fixed for the
  // window's life.
  std::array<QPushButton*, 9> RelayButtons{};
  std::array<QComboBox*, 9> AlarmSelectors{};
  std::array<std::optional<int>, 9> assigned_relays_{};

  std::unique_ptr<core::Tester> tester_;
  EventGuard guard_;
};

}  // namespace kovit::ui
