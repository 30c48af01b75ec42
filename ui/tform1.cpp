// The window's life and the routing of every event to its handler.
#include "ui/tform1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>

#include "ui/interval_box.h"
#include "ui/message_boxes.h"
#include "ui/site.h"

namespace kovit::ui {

TForm1::TForm1(serial::SerialDevice& device, serial::PortList& ports, QWidget* parent)
    : QWidget(parent),
      tester_(std::make_unique<core::Tester>(*this, device, ports)),
      guard_(
          [this](const std::string& text) { ShowErrorBox(this, QString::fromStdString(text)); }) {
  CreateControls();
  ConnectEvents();
  FormCreate();
  Timer1->start();
}

// The ports stay as they are: the relays keep their last state after the program ends.
TForm1::~TForm1() = default;

void TForm1::ConnectEvents() {
  connect(bRefreshports, &QPushButton::clicked, this, &TForm1::bRefreshportsClick);
  connect(seInterval, &IntervalBox::intervalChanged, this, &TForm1::seIntervalChange);
  connect(cbAlarmsPort, &QComboBox::activated, this, &TForm1::cbAlarmsPortChange);
  connect(cbRelaysPort, &QComboBox::activated, this, &TForm1::cbRelaysPortChange);
  for (int channel = 1; channel <= protocol::kChannels; ++channel) {
    // Noted before the change handler runs, which reads it.
    connect(AlarmSelectors[channel], &QComboBox::currentIndexChanged, this,
            [this, channel] { NoteSelection(channel); });
    connect(AlarmSelectors[channel], &QComboBox::activated, this,
            [this, channel] { cbARChange(channel); });
    connect(AlarmSelectors[channel], &QWidget::customContextMenuRequested, this,
            [this, channel] { cbARContextPopup(channel); });
    connect(RelayButtons[channel], &QPushButton::clicked, this,
            [this, channel] { bbRelayClick(channel); });
  }
  connect(cbManual, &QCheckBox::toggled, this, &TForm1::cbManualClick);
  connect(bStart, &QPushButton::clicked, this, &TForm1::bStartClick);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Label20, &QLabel::linkActivated, this, &TForm1::Label20Click);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

void TForm1::FormCreate() {
  // Both port handles start invalid, as the tester is made.
  guard_.Run([this] { tester_->bRefreshportsClick(); });
}

void TForm1::bRefreshportsClick() {
  guard_.Run([this] { tester_->bRefreshportsClick(); });
}

void TForm1::seIntervalChange(int value) {
  guard_.Run([this, value] { tester_->seIntervalChange(value); });
}

void TForm1::cbAlarmsPortChange(int index) {
  const std::string port = cbAlarmsPort->itemText(index).toStdString();
  guard_.Run([this, &port] { tester_->cbAlarmsPortChange(port); });
}

void TForm1::cbRelaysPortChange(int index) {
  const std::string port = cbRelaysPort->itemText(index).toStdString();
  guard_.Run([this, &port] { tester_->cbRelaysPortChange(port); });
}

void TForm1::cbARChange(int input) {
  guard_.Run([this, input] { tester_->cbARChange(input); });
}

void TForm1::cbARContextPopup(int input) {
  guard_.Run([this, input] { tester_->cbARContextPopup(input); });
}

void TForm1::bbRelayClick(int relay) {
  guard_.Run([this, relay] { tester_->bbRelayClick(relay); });
}

void TForm1::cbManualClick() {
  guard_.Run([this] { tester_->cbManualClick(); });
}

void TForm1::bStartClick() {
  guard_.Run([this] { tester_->bStartClick(); });
}

void TForm1::Button2Click() {
  // Nothing is sent and no port is closed: the relays keep their last state.
  guard_.Run([this] { close(); });
}

void TForm1::Label20Click() {
  guard_.Run([] { QDesktopServices::openUrl(QUrl(SiteAddress)); });
}

void TForm1::Timer1Timer() {
  // A tick that finds another event still open is dropped, never queued: the next one
  // comes soon enough, and stale polls must not pile up behind a box.
  guard_.Run([this] { tester_->Timer1Timer(); });
}

}  // namespace kovit::ui
