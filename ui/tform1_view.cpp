// The window's controls as tester state, for the logic.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include "ui/message_boxes.h"
#include "ui/tform1.h"
#include "ui/widgets/circle_lamp.h"
#include "ui/widgets/lamp_colours.h"

namespace kovit::ui {

namespace {

QColor LampColour(core::Lamp lamp) {
  return lamp == core::Lamp::kRed ? kRed : kGrey;
}

}  // namespace

void TForm1::ShowMessage(const std::string& text) {
  ShowMessageBox(this, QString::fromStdString(text));
}

void TForm1::SetAlarmLamp(int input, core::Lamp lamp) {
  // Inputs run from 1 to 8: at() throws for 9, but slot 0 passes its check and holds a null
  // pointer.
  sAlarm.at(input)->SetColour(LampColour(lamp));
}

core::Lamp TForm1::RelayLamp(int relay) const {
  // The lamp itself stores the relay's state. Comparing exact colours works because a lamp starts
  // grey and LampColour yields only kRed or kGrey.
  return sRelay.at(relay)->Colour() == kRed ? core::Lamp::kRed : core::Lamp::kGrey;
}

void TForm1::SetRelayLamp(int relay, core::Lamp lamp) {
  sRelay.at(relay)->SetColour(LampColour(lamp));
}

void TForm1::SetRelayButtonEnabled(int relay, bool enabled) {
  RelayButtons.at(relay)->setEnabled(enabled);
}

std::optional<int> TForm1::SelectedRelay(int input) const {
  return assigned_relays_.at(input);
}

void TForm1::NoteSelection(int input) {
  // Items "1" to "8" stand in that order, so the item's place names the relay.
  const int index = AlarmSelectors.at(input)->currentIndex();
  // Index 0 gives relay 1 and index 7 gives relay 8; -1, a selector with nothing chosen, gives no
  // relay.
  assigned_relays_.at(input) =
      index >= 0 && index < protocol::kChannels ? std::optional<int>(index + 1) : std::nullopt;
}

void TForm1::ClearSelection(int input) {
  {
    // With signals blocked, currentIndexChanged does not reach the window, so the selection is
    // noted by hand below; otherwise SelectedRelay would go on returning the old relay.
    const QSignalBlocker quiet(AlarmSelectors.at(input));
    AlarmSelectors.at(input)->setCurrentIndex(-1);
  }
  NoteSelection(input);
}

void TForm1::SetSelectorEnabled(int input, bool enabled) {
  AlarmSelectors.at(input)->setEnabled(enabled);
}

bool TForm1::ManualChecked() const {
  return cbManual->isChecked();
}

std::string TForm1::StartCaption() const {
  return bStart->text().toStdString();
}

void TForm1::SetStartCaption(const std::string& caption) {
  bStart->setText(QString::fromStdString(caption));
}

void TForm1::SetAlarmPortStatus(const std::string& text) {
  lPortAlarm->setText(QString::fromStdString(text));
}

void TForm1::SetRelayPortStatus(const std::string& text) {
  lPortRelay->setText(QString::fromStdString(text));
}

void TForm1::SetPortLists(const std::vector<std::string>& ports) {
  for (QComboBox* list : {cbAlarmsPort, cbRelaysPort}) {
    const QSignalBlocker quiet(list);
    list->clear();
    for (const auto& port : ports) list->addItem(QString::fromStdString(port));
    // Qt makes the first item added to an empty combo box current, so the choice is cleared last;
    // otherwise a port would look chosen although its handler never ran.
    list->setCurrentIndex(-1);
  }
}

void TForm1::SetPollInterval(int milliseconds) {
  // A running QTimer starts its wait over with the new interval.
  Timer1->setInterval(milliseconds);
}

}  // namespace kovit::ui
