/*
 * Builds one table of control rectangles and looks rows up in it by object name. Single controls
 * are written out, while those that repeat per channel are computed from the channel's column and
 * named by the shared channel-name functions, so the layout code finds them under the same names.
 * The table is built on the first lookup and does not change afterwards.
 */
#include "ui/window_geometry.h"

#include <stdexcept>

#include "protocol/module_protocol.h"
#include "ui/channel_names.h"

namespace kovit::ui {

namespace {

// Channel i (1 to 8) sits in its own column of the alarm and relay groups.
constexpr int ChannelLeft(int channel) {
  // Columns are 40 pixels apart: channel 1 starts at 240 and channel 8 at 520, where a 33 pixel
  // lamp ends at 553, inside the group's 585.
  return 240 + 40 * (channel - 1);
}

std::vector<ControlPlace> MakeGeometry() {
  std::vector<ControlPlace> table = {
      {"Image1", "Form1", {0, 0, 585, 41}},
      {"GroupBox3", "Form1", {0, 48, 585, 65}},
      {"bRefreshports", "GroupBox3", {6, 24, 99, 25}},
      {"Label2", "GroupBox3", {120, 30, 111, 13}},
      {"seInterval", "GroupBox3", {232, 27, 81, 22}},
      {"GroupBox1", "Form1", {0, 120, 585, 97}},
      {"cbAlarmsPort", "GroupBox1", {8, 24, 145, 21}},
      {"Label19", "GroupBox1", {8, 56, 57, 13}},
      {"lPortAlarm", "GroupBox1", {64, 56, 68, 13}},
      {"Label18", "GroupBox1", {176, 60, 63, 13}},
      {"GroupBox2", "Form1", {0, 224, 585, 105}},
      {"cbRelaysPort", "GroupBox2", {8, 24, 145, 21}},
      {"Label21", "GroupBox2", {8, 56, 57, 13}},
      {"lPortRelay", "GroupBox2", {64, 56, 68, 13}},
      {"cbManual", "GroupBox2", {8, 72, 121, 17}},
      {"bStart", "Form1", {204, 336, 75, 25}},
      {"Button2", "Form1", {308, 336, 75, 25}},
      {"Label20", "Form1", {410, 344, 176, 24}},
  };
  for (int channel = 1; channel <= protocol::kChannels; ++channel) {
    const int left = ChannelLeft(channel);
    table.push_back({AlarmLampName(channel), "GroupBox1", {left, 16, 33, 33}});
    // Measured from the group, not from the lamp: for channel 1 the digit sits at (252, 23), over
    // a lamp at (240, 16).
    table.push_back({AlarmDigitName(channel), "GroupBox1", {left + 12, 23, 11, 20}});
    table.push_back({AlarmSelectorName(channel), "GroupBox1", {left, 56, 33, 21}});
    table.push_back({RelayLampName(channel), "GroupBox2", {left, 16, 33, 33}});
    table.push_back({RelayDigitName(channel), "GroupBox2", {left + 12, 23, 11, 20}});
    table.push_back({RelayButtonName(channel), "GroupBox2", {left, 56, 33, 25}});
  }
  return table;
}

}  // namespace

const std::vector<ControlPlace>& WindowGeometry() {
  static const std::vector<ControlPlace> table = MakeGeometry();
  return table;
}

const ControlPlace& PlaceOf(const QString& name) {
  for (const auto& place : WindowGeometry()) {
    if (place.name == name) return place;
  }
  throw std::out_of_range("no place for " + name.toStdString());
}

}  // namespace kovit::ui
