#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocumentFragment>
#include <QTimer>
#include <algorithm>

#include "core/texts.h"
#include "tests/support/modal_box_watcher.h"
#include "tests/support/scripted_device.h"
#include "tests/ui/window_fixture.h"
#include "ui/channel_names.h"
#include "ui/widgets/circle_lamp.h"
#include "ui/widgets/lamp_colours.h"
#include "ui/window_geometry.h"

namespace kovit::testing {
namespace {

class WindowLayout : public WindowTest {
 protected:
  void SetUp() override { Open(device_, {"/dev/kovit-a", "/dev/kovit-b", "/dev/kovit-c"}); }
  ScriptedDevice device_;
};

// What a control shows as text, rich text as the operator reads it.
QString TextOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    return label->textFormat() == Qt::RichText
               ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
               : label->text();
  }
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  return {};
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
  // The classic face at 11 px, or a wider stand-in a little smaller.
  EXPECT_LE(window_->font().pixelSize(), 11);
  EXPECT_GE(window_->font().pixelSize(), 8);
  EXPECT_FALSE(window_->windowIcon().isNull());
}

TEST_F(WindowLayout, EveryControlSitsWhereTheGeometryTableSays) {
  QStringList placed;
  for (const auto& place : ui::WindowGeometry()) {
    SCOPED_TRACE(place.name.toStdString());
    placed << place.name;
    QWidget* control = Control(place.name);
    if (!control) continue;
    EXPECT_EQ(control->parentWidget()->objectName(), place.container);
    EXPECT_EQ(control->geometry(), place.geometry);
  }
  // And nothing the window shows was left out of the table.
  for (QWidget* control : window_->findChildren<QWidget*>()) {
    const QString name = control->objectName();
    if (name.isEmpty() || name.startsWith("qt_") || !control->isVisibleTo(window_.get())) continue;
    if (control->parentWidget() != window_.get() &&
        !control->parentWidget()->objectName().startsWith("GroupBox")) {
      continue;  // a part of a control, not a control of the window
    }
    EXPECT_TRUE(placed.contains(name)) << name.toStdString() << " has no place in the table";
  }
}

TEST_F(WindowLayout, ControlsKeepInsideTheirGroupAndOffEachOther) {
  const auto is_label = [](QWidget* w) { return qobject_cast<QLabel*>(w) != nullptr; };
  for (QWidget* container : {static_cast<QWidget*>(window_.get()), Control("GroupBox1"),
                             Control("GroupBox2"), Control("GroupBox3")}) {
    const auto controls = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
      if (control->objectName().isEmpty() || !control->isVisibleTo(window_.get())) continue;
      SCOPED_TRACE(control->objectName().toStdString());
      // The banner, the group boxes and the link run a pixel or two past the client area,
      // as the window was drawn; none of them has anything to show there.
      EXPECT_TRUE(container->rect().adjusted(0, 0, 2, 0).contains(control->geometry()))
          << "outside " << container->objectName().toStdString();
      // Labels may share a pixel with a neighbour (their texts are checked on their own);
      // nothing the operator works or watches may hide another.
      if (is_label(control)) continue;
      for (QWidget* other : controls) {
        if (other == control || other->objectName().isEmpty() || is_label(other)) continue;
        if (!other->isVisibleTo(window_.get())) continue;
        EXPECT_FALSE(control->geometry().intersects(other->geometry()))
            << "overlaps " << other->objectName().toStdString();
      }
    }
  }
}

TEST_F(WindowLayout, ControlsShowTheirTexts) {
  const std::pair<const char*, const char*> texts[] = {
      {"GroupBox3", "Настройки"},
      {"bRefreshports", "Обновить порты"},
      {"Label2", "Интервал опроса, мс:"},
      {"GroupBox1", "Внешние сигналы(аварии)"},
      {"Label19", "Состояние:"},
      {"lPortAlarm", "Порт закрыт!"},
      {"Label18", "Выбор реле:"},
      {"GroupBox2", "Управление реле"},
      {"Label21", "Состояние:"},
      {"lPortRelay", "Порт закрыт!"},
      {"cbManual", "Ручное управление"},
      {"bStart", "Старт"},
      {"Button2", "Выход"},
      {"Label20", "example.com"},
  };
  for (const auto& [name, text] : texts) EXPECT_EQ(TextOf(Control(name)), text) << name;
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(TextOf(Control(ui::AlarmDigitName(i))), QString::number(i));
    EXPECT_EQ(TextOf(Control(ui::RelayDigitName(i))), QString::number(i));
    EXPECT_EQ(TextOf(Control(ui::RelayButtonName(i))), "");
  }
}

// The README's picture is the window: a change to the window shows here until the picture
// is drawn again (build/tools/window-picture docs/window.png).
TEST(WindowPicture, MatchesTheCommittedPicture) {
#ifdef _WIN32
  GTEST_SKIP() << "the picture shows the window as drawn on Debian, with its fonts";
#endif
  ScriptedDevice device;
  serial::FixedPortList none({});
  ui::TForm1 window(device, none);
  if (window.devicePixelRatioF() != 1.0) {
    GTEST_SKIP() << "the picture is the window at 100 %; this display is scaled";
  }
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage committed =
      QImage(KOVIT_SOURCE_DIR "/docs/window.png").convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(committed.isNull());
  ASSERT_EQ(drawn.size(), committed.size());
  int differing = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      const QColor a = drawn.pixelColor(x, y);
      const QColor b = committed.pixelColor(x, y);
      const int diff = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                 std::abs(a.blue() - b.blue())});
      if (diff > 48) ++differing;
    }
  }
  // Font hinting may move a few pixels; a moved control or a changed text moves a hundred
  // or more.
  EXPECT_LT(differing, drawn.width() * drawn.height() / 5000)
      << differing << " pixels differ from docs/window.png";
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
  if (QFontDatabase::families().isEmpty()) {
    GTEST_SKIP() << "this platform offers Qt no fonts (Qt for Windows under Wine): nothing to "
                    "measure the texts with";
  }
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

// On a scaled display the pictures are drawn at the display's own resolution: a picture
// drawn at 100 % and stretched shows blurred edges.
TEST_F(WindowLayout, PicturesAreDrawnAtTheDisplaysResolution) {
  const qreal ratio = window_->devicePixelRatioF();
  const QPixmap banner = Control<QLabel>("Image1")->pixmap();
  EXPECT_EQ(banner.devicePixelRatio(), ratio);
  EXPECT_EQ(banner.deviceIndependentSize().toSize(), QSize(583, 40));
  const QPixmap mark =
      Control<QPushButton>("bbRelay1")->icon().pixmap(QSize(18, 18), ratio, QIcon::Normal);
  EXPECT_EQ(mark.size(), QSize(18, 18) * ratio);
  // The window icon offers the sizes a desktop asks of a window and draws each at its own
  // resolution, the lit lamp's red in its middle.
  const QIcon icon = window_->windowIcon();
  ASSERT_FALSE(icon.availableSizes().isEmpty());
  for (const QSize size : icon.availableSizes()) {
    const QImage drawn = icon.pixmap(size).toImage();
    EXPECT_EQ(drawn.size(), size * ratio);
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() * 13 / 32).red(), 255)
        << size.width();
  }
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const QImage lamp = Control("sAlarm1")->grab().toImage();
  EXPECT_EQ(lamp.size(), Control("sAlarm1")->size() * ratio) << "the lamp was not drawn sharp";
}

// Qt's own texts (a box's button, an entry's menu) speak the window's language.
TEST(QtTexts, AreRussian) {
#ifdef _WIN32
  GTEST_SKIP() << "the tests run beside Qt's build, not the bundle that carries the file";
#endif
  // (Qt's Russian keeps "OK" in Latin letters, as Russian Windows shows it.)
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Отмена"));
  EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Copy"), QString("&Копировать"));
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

class WindowOnLongPortNames : public WindowTest {
 protected:
  ScriptedDevice device_;
};

// A port list keeps the size of its place; its drop-down widens to show whole port names,
// as long as a USB adapter's stable name is. (Qt's list widens its drop-down to its items
// when it opens.)
TEST_F(WindowOnLongPortNames, DropDownsShowWholePortNames) {
  const QString long_name = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  Open(device_, {"/dev/ttyUSB0", long_name.toStdString()});
  for (const char* name : {"cbAlarmsPort", "cbRelaysPort"}) {
    SCOPED_TRACE(name);
    auto* list = Control<QComboBox>(name);
    EXPECT_EQ(list->geometry(), ui::PlaceOf(name).geometry);
    list->showPopup();
    WAIT_UNTIL(list->view()->isVisible());
    EXPECT_GT(list->view()->width(), list->view()->fontMetrics().horizontalAdvance(long_name));
    list->hidePopup();
    WAIT_UNTIL(!list->view()->isVisible());
  }
}

TEST(WindowWithoutPorts, ShowsTwoEmptyListsAndNoMessage) {
  // A box raised while the window is made would hold the constructor in its own loop:
  // the watcher answers it, and the test counts it.
  ModalBoxWatcher boxes;
  ScriptedDevice device;
  serial::FixedPortList none({});
  ui::TForm1 window(device, none);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text.toStdString();
  EXPECT_EQ(window.findChild<QComboBox*>("cbAlarmsPort")->count(), 0);
  EXPECT_EQ(window.findChild<QComboBox*>("cbRelaysPort")->count(), 0);
}

}  // namespace
}  // namespace kovit::testing
