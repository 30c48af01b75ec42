#pragma once

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

namespace kovit::bench {

// Starts the tester's window polling as an operator does: each port chosen from its list,
// input 1 given relay 1, the interval typed, Старт clicked.
inline void StartPolling(QWidget& window, const QString& alarm_port, const QString& relay_port,
                         int interval_ms) {
  const auto choose = [&](const char* list_name, const QString& item) {
    auto* list = window.findChild<QComboBox*>(list_name);
    const int index = list->findText(item);
    list->setCurrentIndex(index);
    emit list->activated(index);
  };
  choose("cbAlarmsPort", alarm_port);
  choose("cbRelaysPort", relay_port);
  choose("cbAR1", "1");
  window.findChild<QSpinBox*>("seInterval")->setValue(interval_ms);
  window.findChild<QPushButton*>("bStart")->click();
}

}  // namespace kovit::bench
