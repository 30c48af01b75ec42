// Layout and settings of every control of the window.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <string_view>

#include "core/texts.h"
#include "ui/artwork.h"
#include "ui/channel_names.h"
#include "ui/interval_box.h"
#include "ui/site.h"
#include "ui/tform1.h"
#include "ui/widgets/circle_lamp.h"
#include "ui/window_fonts.h"
#include "ui/window_geometry.h"

namespace kovit::ui {

namespace {

// The window's plain labels, in the window's face, and the texts they open with.
struct PlainLabel {
  const char* name;
  const char* text;
};
constexpr PlainLabel kPlainLabels[] = {
    {"Label2", "Интервал опроса, мс:"}, {"Label19", "Состояние:"},
    {"lPortAlarm", core::kPortClosed},  {"Label18", "Выбор реле:"},
    {"Label21", "Состояние:"},          {"lPortRelay", core::kPortClosed},
};

constexpr int kLargestPixels = 11;

// The window's face: "MS Sans Serif" at 11 px where the system has it. A stand-in is often
// wider at the same size (Liberation Sans at 11 px runs "Состояние:" into "Порт открыт!"),
// and a bitmap face may not scale at all, so the size steps down, and then the face gives
// way to common scalable ones, until every text keeps inside its box with a pixel to spare.
// Chosen from the texts and their boxes before any control exists: a font set on the
// window later goes to every control in it, which costs a start-up dearly.
QFont FittingWindowFont() {
  for (const char* family : {"MS Sans Serif", "Tahoma", "Arial", "Liberation Sans"}) {
    QFont font(family);
    for (int pixels = kLargestPixels; pixels >= 8; --pixels) {
      font.setPixelSize(pixels);
      const QFontMetrics metrics(font);
      const auto fits = [&](const PlainLabel& label) {
        return metrics.horizontalAdvance(label.text) <= PlaceOf(label.name).geometry.width() - 2;
      };
      if (std::all_of(std::begin(kPlainLabels), std::end(kPlainLabels), fits)) return font;
    }
  }
  // Nothing fits: the classic face, as it was asked for.
  QFont font("MS Sans Serif");
  font.setPixelSize(kLargestPixels);
  return font;
}

// The banner's lettering, in fonts the window draws in already (the digits' font, and the
// face at the size tried first): each font a start-up loads costs it milliseconds.
QPixmap WindowBanner(const QWidget& window) {
  QFont subtitle = window.font();
  subtitle.setPixelSize(kLargestPixels);
  return Banner(window.devicePixelRatioF(), DigitFont(window.font()), subtitle);
}

// Names the control and puts it where the window's geometry table says.
template <typename Widget>
Widget* Place(Widget* widget, const QString& name) {
  widget->setObjectName(name);
  widget->setGeometry(PlaceOf(name).geometry);
  return widget;
}

QLabel* TextLabel(QWidget* parent, const QString& name, const QString& text) {
  return Place(new QLabel(text, parent), name);
}

QLabel* PlainTextLabel(QWidget* parent, const char* name) {
  const auto* label =
      std::find_if(std::begin(kPlainLabels), std::end(kPlainLabels),
                   [&](const PlainLabel& plain) { return std::string_view(plain.name) == name; });
  return TextLabel(parent, name, label->text);
}

// A lamp with its channel number drawn over it.
CircleLamp* NumberedLamp(QWidget* parent, const QString& lamp_name, const QString& digit_name,
                         int channel) {
  auto* lamp = Place(new CircleLamp(parent), lamp_name);

  auto* digit = TextLabel(parent, digit_name, QString::number(channel));
  digit->setFont(DigitFont(digit->font()));
  lamp->DrawOver(digit);
  return lamp;
}

}  // namespace

void TForm1::CreateControls() {
  setObjectName("Form1");
  setWindowTitle("DavoDira: KOVIT1 + KOVIT2 v1.0");
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);

  setFont(FittingWindowFont());
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);

  Image1 = Place(new QLabel(this), "Image1");
  Image1->setPixmap(WindowBanner(*this));
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  CreateSettingsGroup();
  CreateAlarmGroup();
  CreateRelayGroup();

  bStart = Place(new QPushButton(core::kStartCaption, this), "bStart");
  Button2 = Place(new QPushButton("Выход", this), "Button2");

  // The host name as a link: the label reports the click, the window opens the address.
  // Its font before its text: the text is laid out again on each change of either.
  Label20 = Place(new QLabel(this), "Label20");
  Label20->setFont(LinkFont(Label20->font()));
  Label20->setTextFormat(Qt::RichText);
  Label20->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  Label20->setOpenExternalLinks(false);
  Label20->setText(
      QString("<a href=\"%1\" style=\"color: #0000ff;\">%2</a>").arg(SiteAddress, kSiteHostName));

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setTimerType(Qt::PreciseTimer);
  Timer1->setInterval(500);

  SetKeyboardOrder();
}

void TForm1::CreateSettingsGroup() {
  GroupBox3 = Place(new QGroupBox("Настройки", this), "GroupBox3");
  bRefreshports = Place(new QPushButton("Обновить порты", GroupBox3), "bRefreshports");
  Label2 = PlainTextLabel(GroupBox3, "Label2");
  seInterval = Place(new IntervalBox(GroupBox3), "seInterval");
  seInterval->setRange(10, 100000);
  seInterval->setSingleStep(1);
  seInterval->setValue(500);
}

void TForm1::CreateAlarmGroup() {
  GroupBox1 = Place(new QGroupBox("Внешние сигналы(аварии)", this), "GroupBox1");
  cbAlarmsPort = Place(new QComboBox(GroupBox1), "cbAlarmsPort");
  Label19 = PlainTextLabel(GroupBox1, "Label19");
  lPortAlarm = PlainTextLabel(GroupBox1, "lPortAlarm");
  Label18 = PlainTextLabel(GroupBox1, "Label18");
  for (int input = 1; input <= protocol::kChannels; ++input) {
    sAlarm[input] = NumberedLamp(GroupBox1, AlarmLampName(input), AlarmDigitName(input), input);
    auto* selector = Place(new QComboBox(GroupBox1), AlarmSelectorName(input));
    for (int relay = 1; relay <= protocol::kChannels; ++relay)
      selector->addItem(QString::number(relay));
    selector->setMaxVisibleItems(9);
    // A right-click asks for the assignment to be removed, and opens no menu.
    selector->setContextMenuPolicy(Qt::CustomContextMenu);
    selector->setCurrentIndex(-1);
    AlarmSelectors[input] = selector;
  }
}

void TForm1::CreateRelayGroup() {
  GroupBox2 = Place(new QGroupBox("Управление реле", this), "GroupBox2");
  cbRelaysPort = Place(new QComboBox(GroupBox2), "cbRelaysPort");
  Label21 = PlainTextLabel(GroupBox2, "Label21");
  lPortRelay = PlainTextLabel(GroupBox2, "lPortRelay");
  const QIcon check_mark = CheckMarkIcon(devicePixelRatioF());
  for (int relay = 1; relay <= protocol::kChannels; ++relay) {
    sRelay[relay] = NumberedLamp(GroupBox2, RelayLampName(relay), RelayDigitName(relay), relay);
    auto* button = Place(new QPushButton(GroupBox2), RelayButtonName(relay));
    button->setIcon(check_mark);
    // Drawn as default buttons. (They also carried the OK result of a dialog, which a
    // window that is no dialog never reads, so that is left out.)
    button->setDefault(true);
    RelayButtons[relay] = button;
  }
  cbManual = Place(new QCheckBox("Ручное управление", GroupBox2), "cbManual");
  cbManual->setChecked(true);
}

void TForm1::SetKeyboardOrder() {
  QList<QWidget*> order{cbAlarmsPort};
  for (int input = 1; input <= protocol::kChannels; ++input) order << AlarmSelectors[input];
  order << cbRelaysPort;
  for (int relay = 1; relay <= protocol::kChannels; ++relay) order << RelayButtons[relay];
  order << cbManual << bRefreshports << seInterval << bStart << Button2;
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

}  // namespace kovit::ui
