#pragma once

#include <QString>

namespace kovit::ui {

// The object names of the eight-fold controls, channel 1 to 8.
inline QString AlarmLampName(int channel) {
  return QString("sAlarm%1").arg(channel);
}
inline QString RelayLampName(int channel) {
  return QString("sRelay%1").arg(channel);
}
inline QString AlarmSelectorName(int channel) {
  return QString("cbAR%1").arg(channel);
}
inline QString RelayButtonName(int channel) {
  return QString("bbRelay%1").arg(channel);
}
// The digit labels drawn over the lamps kept their numbers from the order they were made.
inline QString AlarmDigitName(int channel) {
  static const char* const names[] = {"Label1",  "Label3",  "Label8",  "Label7",
                                      "Label11", "Label12", "Label14", "Label13"};
  return names[channel - 1];
}
inline QString RelayDigitName(int channel) {
  static const char* const names[] = {"Label4",  "Label5",  "Label9",  "Label6",
                                      "Label10", "Label15", "Label17", "Label16"};
  return names[channel - 1];
}

}  // namespace kovit::ui
