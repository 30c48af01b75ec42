#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include "core/texts.h"
#include "tests/ui/window_fixture.h"
#include "ui/circle_lamp.h"
#include "ui/lamp_colours.h"

namespace kovit::testing {
namespace {

class WindowLayout : public WindowTest {
 protected:
  void SetUp() override { Open(device_, {"/dev/kovit-a", "/dev/kovit-b", "/dev/kovit-c"}); }
  serial::PosixSerialDevice device_;
};

struct Placement {
  QString name;
  QString container;
  QRect geometry;
  QString text;  // caption or label text; empty where the control shows none
};

QString TextOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  return {};
}

std::vector<Placement> ExpectedPlacements() {
  std::vector<Placement> table = {
      {"Image1", "Form1", {0, 0, 585, 41}, ""},
      {"GroupBox3", "Form1", {0, 48, 585, 65}, "Настройки"},
      {"bRefreshports", "GroupBox3", {6, 24, 99, 25}, "Обновить порты"},
      {"Label2", "GroupBox3", {120, 30, 111, 13}, "Интервал опроса, мс:"},
      {"seInterval", "GroupBox3", {232, 27, 81, 22}, ""},
      {"GroupBox1", "Form1", {0, 120, 585, 97}, "Внешние сигналы(аварии)"},
      {"cbAlarmsPort", "GroupBox1", {8, 24, 145, 21}, ""},
      {"Label19", "GroupBox1", {8, 56, 57, 13}, "Состояние:"},
      {"lPortAlarm", "GroupBox1", {64, 56, 68, 13}, "Порт закрыт!"},
      {"Label18", "GroupBox1", {176, 60, 63, 13}, "Выбор реле:"},
      {"GroupBox2", "Form1", {0, 224, 585, 105}, "Управление реле"},
      {"cbRelaysPort", "GroupBox2", {8, 24, 145, 21}, ""},
      {"Label21", "GroupBox2", {8, 56, 57, 13}, "Состояние:"},
      {"lPortRelay", "GroupBox2", {64, 56, 68, 13}, "Порт закрыт!"},
      {"cbManual", "GroupBox2", {8, 72, 121, 17}, "Ручное управление"},
      {"bStart", "Form1", {204, 336, 75, 25}, "Старт"},
      {"Button2", "Form1", {308, 336, 75, 25}, "Выход"},
      {"Label20", "Form1", {410, 344, 176, 24}, "example.com"},
  };
  const char* alarm_digits[] = {"Label1",  "Label3",  "Label8",  "Label7",
                                "Label11", "Label12", "Label14", "Label13"};
  const char* relay_digits[] = {"Label4",  "Label5",  "Label9",  "Label6",
                                "Label10", "Label15", "Label17", "Label16"};
  for (int i = 1; i <= 8; ++i) {
    const int left = 240 + 40 * (i - 1);
    const QString digit = QString::number(i);
    table.push_back({QString("sAlarm%1").arg(i), "GroupBox1", {left, 16, 33, 33}, ""});
    table.push_back({alarm_digits[i - 1], "GroupBox1", {left + 12, 23, 11, 20}, digit});
    table.push_back({QString("cbAR%1").arg(i), "GroupBox1", {left, 56, 33, 21}, ""});
    table.push_back({QString("sRelay%1").arg(i), "GroupBox2", {left, 16, 33, 33}, ""});
    table.push_back({relay_digits[i - 1], "GroupBox2", {left + 12, 23, 11, 20}, digit});
    table.push_back({QString("bbRelay%1").arg(i), "GroupBox2", {left, 56, 33, 25}, ""});
  }
  return table;
}

TEST_F(WindowLayout, IsAFixedWindowWithTheProductCaption) {
  EXPECT_EQ(window_->objectName(), "Form1");
  EXPECT_EQ(window_->size(), QSize(584, 371));
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
  EXPECT_EQ(window_->windowTitle(), "DavoDira: KOVIT1 + KOVIT2 v1.0");
  const auto flags = window_->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  // The classic face at 11 px, or a wider stand-in a pixel smaller.
  EXPECT_EQ(window_->font().pixelSize(),
            QFontInfo(window_->font()).family() == "MS Sans Serif" ? 11 : 10);
  EXPECT_FALSE(window_->windowIcon().isNull());
}

TEST_F(WindowLayout, EveryControlSitsWhereItBelongsWithItsText) {
  for (const Placement& expected : ExpectedPlacements()) {
    SCOPED_TRACE(expected.name.toStdString());
    QWidget* control = Control(expected.name);
    if (!control) continue;
    EXPECT_EQ(control->parentWidget()->objectName(), expected.container);
    EXPECT_EQ(control->geometry(), expected.geometry);
    EXPECT_EQ(TextOf(control), expected.text);
  }
}

// Where a control's text ends, drawn from its left edge in its own font.
int TextRight(QWidget* control) {
  const QFontMetrics metrics(control->font());
  int indent = 0;
  if (auto* check = qobject_cast<QCheckBox*>(control)) {
    QStyleOptionButton option;
    option.initFrom(check);
    indent = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check).left();
  }
  return control->x() + indent + metrics.horizontalAdvance(TextOf(control));
}

TEST_F(WindowLayout, EveryTextFitsItsBoxAndTouchesNoNeighbour) {
  for (QWidget* control : window_->findChildren<QWidget*>()) {
    if (!qobject_cast<QLabel*>(control) && !qobject_cast<QCheckBox*>(control)) continue;
    if (TextOf(control).isEmpty() || control->objectName() == "Image1") continue;
    SCOPED_TRACE(control->objectName().toStdString());
    const int right = TextRight(control);
    EXPECT_LE(right, control->geometry().right() + 1) << "the text overflows its box";
    // Anything beside it in the same row, other than the lamp a digit is drawn over.
    for (QWidget* other :
         control->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other == control || qobject_cast<ui::CircleLamp*>(other)) continue;
      const bool same_row =
          other->y() < control->geometry().bottom() && control->y() < other->geometry().bottom();
      if (!same_row || other->x() <= control->x()) continue;
      EXPECT_LT(right, other->x()) << "the text runs into " << other->objectName().toStdString();
    }
  }
  for (const char* name :
       {"GroupBox1", "GroupBox2", "GroupBox3", "bRefreshports", "bStart", "Button2"}) {
    QWidget* control = Control(name);
    EXPECT_LE(QFontMetrics(control->font()).horizontalAdvance(TextOf(control)),
              control->width() - 8)
        << name;
  }
}

TEST_F(WindowLayout, ControlsHaveTheirSettings) {
  auto* interval = Control<QSpinBox>("seInterval");
  EXPECT_EQ(interval->minimum(), 10);
  EXPECT_EQ(interval->maximum(), 100000);
  EXPECT_EQ(interval->singleStep(), 1);
  EXPECT_EQ(interval->value(), 500);

  auto* timer = Control<QTimer>("Timer1");
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 500);

  auto* link = Control<QLabel>("Label20");
  EXPECT_TRUE(link->font().bold() && link->font().italic() && link->font().underline());
  EXPECT_EQ(link->font().pixelSize(), 19);
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));

  auto* digit = Control<QLabel>("Label1");
  EXPECT_TRUE(digit->font().bold());
  EXPECT_EQ(digit->font().pixelSize(), 16);

  for (int i = 1; i <= 8; ++i) {
    auto* selector = Control<QComboBox>(QString("cbAR%1").arg(i));
    ASSERT_EQ(selector->count(), 8);
    for (int item = 0; item < 8; ++item)
      EXPECT_EQ(selector->itemText(item), QString::number(item + 1));
    EXPECT_EQ(selector->maxVisibleItems(), 9);
    auto* button = Control<QPushButton>(QString("bbRelay%1").arg(i));
    const QIcon icon = button->icon();
    EXPECT_FALSE(icon.isNull());
    EXPECT_NE(icon.pixmap(18, QIcon::Normal).toImage(), icon.pixmap(18, QIcon::Disabled).toImage())
        << "the disabled picture must look different";
  }
}

TEST_F(WindowLayout, StartsIdleWithEverythingOff) {
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(Control<ui::CircleLamp>(QString("sAlarm%1").arg(i))->Colour(), ui::kGrey);
    EXPECT_EQ(Control<ui::CircleLamp>(QString("sRelay%1").arg(i))->Colour(), ui::kGrey);
    EXPECT_EQ(Control<QComboBox>(QString("cbAR%1").arg(i))->currentIndex(), -1);
    EXPECT_TRUE(Control<QPushButton>(QString("bbRelay%1").arg(i))->isEnabled());
  }
  EXPECT_TRUE(Control<QCheckBox>("cbManual")->isChecked());
  EXPECT_EQ(Control<QPushButton>("bStart")->text(), core::kStartCaption);
  for (const char* list : {"cbAlarmsPort", "cbRelaysPort"}) {
    auto* ports = Control<QComboBox>(list);
    ASSERT_EQ(ports->count(), 3);
    EXPECT_EQ(ports->itemText(0), "/dev/kovit-a");
    EXPECT_EQ(ports->itemText(2), "/dev/kovit-c");
    EXPECT_EQ(ports->currentIndex(), -1);
  }
  EXPECT_EQ(window_->TesterLogic().AlarmsPortHandle(), serial::kInvalidPortHandle);
}

TEST_F(WindowLayout, KeyboardOrderRunsThroughTheGroupsThenTheButtons) {
  QStringList expected{"cbAlarmsPort"};
  for (int i = 1; i <= 8; ++i) expected << QString("cbAR%1").arg(i);
  expected << "cbRelaysPort";
  for (int i = 1; i <= 8; ++i) expected << QString("bbRelay%1").arg(i);
  expected << "cbManual"
           << "bRefreshports"
           << "seInterval"
           << "bStart"
           << "Button2";

  QStringList actual;
  QWidget* widget = Control("cbAlarmsPort");
  do {
    if (widget->focusPolicy() & Qt::TabFocus) actual << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget && widget->objectName() != "cbAlarmsPort" && actual.size() < 64);
  // The spin box's inner line edit carries no name of its own.
  actual.removeAll("");
  actual.removeAll("qt_spinbox_lineedit");
  EXPECT_EQ(actual, expected);
}

TEST(WindowWithoutPorts, ShowsTwoEmptyListsAndNoMessage) {
  serial::PosixSerialDevice device;
  serial::FixedPortList none({});
  ui::TForm1 window(device, none);
  window.show();
  QTest::qWait(20);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(window.findChild<QComboBox*>("cbAlarmsPort")->count(), 0);
  EXPECT_EQ(window.findChild<QComboBox*>("cbRelaysPort")->count(), 0);
}

}  // namespace
}  // namespace kovit::testing
