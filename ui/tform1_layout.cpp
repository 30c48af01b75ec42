// Layout and settings of every control of the window.
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "core/texts.h"
#include "ui/alarm_selector.h"
#include "ui/artwork.h"
#include "ui/circle_lamp.h"
#include "ui/interval_box.h"
#include "ui/link_label.h"
#include "ui/site.h"
#include "ui/tform1.h"

namespace kovit::ui {

namespace {

constexpr int kClientWidth = 584;
constexpr int kClientHeight = 371;

// Channel i (1 to 8) sits in its own column of the alarm and relay groups.
constexpr int ChannelLeft(int channel) {
  return 240 + 40 * (channel - 1);
}

// "MS Sans Serif" at 11 px where the system has it. A stand-in face is wider at the same
// size: Liberation Sans at 11 px runs "Состояние:" into "Порт открыт!" and "Выбор реле:"
// into the first selector; at 10 px every text keeps inside its box.
QFont WindowFont() {
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  if (QFontInfo(font).family() != font.family()) font.setPixelSize(10);
  return font;
}

template <typename Widget>
Widget* Place(Widget* widget, const QString& name, int left, int top, int width, int height) {
  widget->setObjectName(name);
  widget->setGeometry(left, top, width, height);
  return widget;
}

QLabel* TextLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                  int width, int height) {
  return Place(new QLabel(text, parent), name, left, top, width, height);
}

// A lamp with its channel number drawn over it.
CircleLamp* NumberedLamp(QWidget* parent, const QString& lamp_name, const char* digit_name,
                         int channel) {
  auto* lamp = Place(new CircleLamp(parent), lamp_name, ChannelLeft(channel), 16, 33, 33);

  auto* digit = TextLabel(parent, digit_name, QString::number(channel), ChannelLeft(channel) + 12,
                          23, 11, 20);
  QFont bold = digit->font();
  bold.setPixelSize(16);
  bold.setBold(true);
  digit->setFont(bold);
  digit->setAttribute(Qt::WA_TranslucentBackground);
  digit->setAttribute(Qt::WA_TransparentForMouseEvents);
  digit->raise();
  return lamp;
}

constexpr const char* kAlarmDigitNames[] = {"Label1",  "Label3",  "Label8",  "Label7",
                                            "Label11", "Label12", "Label14", "Label13"};
constexpr const char* kRelayDigitNames[] = {"Label4",  "Label5",  "Label9",  "Label6",
                                            "Label10", "Label15", "Label17", "Label16"};

}  // namespace

void TForm1::CreateControls() {
  setObjectName("Form1");
  setWindowTitle("DavoDira: KOVIT1 + KOVIT2 v1.0");
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);

  setFont(WindowFont());
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);

  Image1 = Place(new QLabel(this), "Image1", 0, 0, 585, 41);
  Image1->setPixmap(Banner());
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  CreateSettingsGroup();
  CreateAlarmGroup();
  CreateRelayGroup();

  bStart = Place(new QPushButton(core::kStartCaption, this), "bStart", 204, 336, 75, 25);
  Button2 = Place(new QPushButton("Выход", this), "Button2", 308, 336, 75, 25);

  Label20 = Place(new LinkLabel(kSiteHostName, this), "Label20", 410, 344, 176, 24);
  QFont link = Label20->font();
  link.setPixelSize(19);
  link.setBold(true);
  link.setItalic(true);
  link.setUnderline(true);
  Label20->setFont(link);
  QPalette blue = Label20->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  Label20->setPalette(blue);
  Label20->setCursor(Qt::PointingHandCursor);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setTimerType(Qt::PreciseTimer);
  Timer1->setInterval(500);

  SetKeyboardOrder();
}

void TForm1::CreateSettingsGroup() {
  GroupBox3 = Place(new QGroupBox("Настройки", this), "GroupBox3", 0, 48, 585, 65);
  bRefreshports =
      Place(new QPushButton("Обновить порты", GroupBox3), "bRefreshports", 6, 24, 99, 25);
  Label2 = TextLabel(GroupBox3, "Label2", "Интервал опроса, мс:", 120, 30, 111, 13);
  seInterval = Place(new IntervalBox(GroupBox3), "seInterval", 232, 27, 81, 22);
  seInterval->setRange(10, 100000);
  seInterval->setSingleStep(1);
  seInterval->setValue(500);
}

void TForm1::CreateAlarmGroup() {
  GroupBox1 = Place(new QGroupBox("Внешние сигналы(аварии)", this), "GroupBox1", 0, 120, 585, 97);
  cbAlarmsPort = Place(new QComboBox(GroupBox1), "cbAlarmsPort", 8, 24, 145, 21);
  Label19 = TextLabel(GroupBox1, "Label19", "Состояние:", 8, 56, 57, 13);
  lPortAlarm = TextLabel(GroupBox1, "lPortAlarm", core::kPortClosed, 64, 56, 68, 13);
  Label18 = TextLabel(GroupBox1, "Label18", "Выбор реле:", 176, 60, 63, 13);
  for (int input = 1; input <= core::kChannels; ++input) {
    sAlarm[input] =
        NumberedLamp(GroupBox1, QString("sAlarm%1").arg(input), kAlarmDigitNames[input - 1], input);
    auto* selector = Place(new AlarmSelector(GroupBox1), QString("cbAR%1").arg(input),
                           ChannelLeft(input), 56, 33, 21);
    for (int relay = 1; relay <= core::kChannels; ++relay)
      selector->addItem(QString::number(relay));
    selector->setMaxVisibleItems(9);
    selector->setCurrentIndex(-1);
    AlarmSelectors[input] = selector;
  }
}

void TForm1::CreateRelayGroup() {
  GroupBox2 = Place(new QGroupBox("Управление реле", this), "GroupBox2", 0, 224, 585, 105);
  cbRelaysPort = Place(new QComboBox(GroupBox2), "cbRelaysPort", 8, 24, 145, 21);
  Label21 = TextLabel(GroupBox2, "Label21", "Состояние:", 8, 56, 57, 13);
  lPortRelay = TextLabel(GroupBox2, "lPortRelay", core::kPortClosed, 64, 56, 68, 13);
  const QIcon check_mark = CheckMarkIcon();
  for (int relay = 1; relay <= core::kChannels; ++relay) {
    sRelay[relay] =
        NumberedLamp(GroupBox2, QString("sRelay%1").arg(relay), kRelayDigitNames[relay - 1], relay);
    auto* button = Place(new QPushButton(GroupBox2), QString("bbRelay%1").arg(relay),
                         ChannelLeft(relay), 56, 33, 25);
    button->setIcon(check_mark);
    // The buttons carry the OK result of a dialog; this window is no dialog and never
    // reads it, so only the flag is kept for whoever looks the controls up.
    button->setDefault(true);
    button->setProperty("modalResult", 1);
    RelayButtons[relay] = button;
  }
  cbManual = Place(new QCheckBox("Ручное управление", GroupBox2), "cbManual", 8, 72, 121, 17);
  cbManual->setChecked(true);
}

void TForm1::SetKeyboardOrder() {
  QList<QWidget*> order{cbAlarmsPort};
  for (int input = 1; input <= core::kChannels; ++input) order << AlarmSelectors[input];
  order << cbRelaysPort;
  for (int relay = 1; relay <= core::kChannels; ++relay) order << RelayButtons[relay];
  order << cbManual << bRefreshports << seInterval << bStart << Button2;
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

}  // namespace kovit::ui
