// The station's set-up as an operator fills it in: what it takes and what it refuses.
#include "apps/station/settings_dialog.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include "apps/station/station_texts.h"

namespace kovit::station {
namespace {

class SetUp : public ::testing::Test {
 protected:
  template <typename Widget>
  Widget* Field(const char* name) {
    auto* widget = dialog_.findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QString Problem() { return Field<QLabel>("problem")->text(); }
  void PressOk() {
    auto* buttons = dialog_.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Ok)->click();
  }

  // A set-up a station can test with: both ports, a jig and an operator.
  static StationSettings Ready() {
    StationSettings settings;
    settings.alarm_port = "/dev/ttyUSB0";
    settings.relay_port = "/dev/ttyUSB1";
    settings.jig_name = "J1";
    settings.operator_name = "Оператор";
    return settings;
  }

  QTemporaryDir folder_;
  serial::FixedPortList ports_{{}};
  SettingsDialog dialog_{Ready(), ports_};
};

// The wiring file and the reply time-out can be set as on the command line, through the
// same reading of the file and the same table of limits.
TEST_F(SetUp, TakesAWiringFileAndEveryLimit) {
  const QString wiring = folder_.filePath("jig.txt");
  QFile file(wiring);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("\xEF\xBB\xBFrelay 1 input 2\r\nrelay 2 input 1\r\n");
  file.close();
  Field<QLineEdit>("wiring")->setText(wiring);
  Field<QSpinBox>("reply_timeout_ms")->setValue(120);
  Field<QSpinBox>("settle_ms")->setValue(45);
  const StationSettings chosen = dialog_.Chosen();
  EXPECT_EQ(chosen.wiring_file, wiring);
  EXPECT_EQ(chosen.limits.reply, std::chrono::milliseconds(120));
  EXPECT_EQ(chosen.limits.settle, std::chrono::milliseconds(45));
  PressOk();
  EXPECT_EQ(dialog_.result(), QDialog::Accepted) << Problem().toStdString();
}

TEST_F(SetUp, RefusesWhatCouldNotBeUsedAndShowsWhere) {
  const QString bad_wiring = folder_.filePath("bad.txt");
  QFile file(bad_wiring);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("relay 1 input 9\n");
  file.close();
  const struct {
    const char* name;
    const char* field;
    QString value;
    QString problem;
  } cases[] = {
      {"a wiring file with a wrong line", "wiring", bad_wiring, "line 1: '9' is no input"},
      {"a wiring file that is not there", "wiring", folder_.filePath("none.txt"),
       "cannot read the wiring file"},
      {"a shift start that is no time", "shift_starts", "06:00, 25:00", "Начала смен"},
      {"a line's server that is no server's address", "line_store", "//server/share/line.sqlite",
       "Сервер линии: адрес вида postgresql://"},
      // Taken, these would only show later as a server out of reach while runs pile up.
      {"a line's server with a parameter the station does not take", "line_store",
       "postgresql://station@db-host/kovit?sslmode=require&options=-cx",
       "Сервер линии: the store's address holds the parameter 'options'"},
      {"a line's server with a password", "line_store",
       "postgresql://station:Secret-1@db-host/kovit",
       "Сервер линии: the store's address holds a password"},
      {"a line's server with a password parameter", "line_store",
       "postgresql://station@db-host/kovit?password=Secret-1",
       "Сервер линии: the store's address holds a password parameter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Field<QLineEdit>(c.field)->setText(c.value);
    PressOk();
    EXPECT_NE(dialog_.result(), QDialog::Accepted);
    EXPECT_TRUE(Problem().contains(c.problem)) << Problem().toStdString();
    EXPECT_FALSE(Problem().contains("Secret-1")) << Problem().toStdString();
    // Said within the dialog, however long the reason.
    dialog_.show();
    QCoreApplication::processEvents();
    auto* problem = Field<QLabel>("problem");
    const QRect room = problem->contentsRect();
    const QRect needed = problem->fontMetrics().boundingRect(
        room, static_cast<int>(problem->alignment()) | Qt::TextWordWrap, problem->text());
    EXPECT_LE(needed.width(), room.width());
    EXPECT_LE(needed.height(), room.height());
    EXPECT_LE(dialog_.width(), 1366);
    // The page with the field is the one shown.
    auto* pages = Field<QTabWidget>("pages");
    EXPECT_TRUE(pages->currentWidget()->isAncestorOf(Field<QLineEdit>(c.field)));
    Field<QLineEdit>(c.field)->clear();
  }
}

// A set-up that cannot test is refused by the field that is missing or wrong, on its page.
TEST_F(SetUp, RefusesWhatCannotWorkByTheField) {
  const struct {
    const char* name;
    const char* field;
    QString value;
    QString problem;
  } cases[] = {
      {"no alarm port", "alarm_port", "", "Порт модуля аварий: выберите порт"},
      {"no relay port", "relay_port", " ", "Порт модуля реле: выберите порт"},
      {"one port for both", "relay_port", "/dev/ttyUSB0", "у каждого модуля свой порт"},
      {"no jig", "jig", "", "Стенд: укажите название стенда"},
      {"no operator", "operator", "  ", "Оператор: укажите имя оператора"},
      {"one beginning for both sides' serials", "relay_prefix", "KV1-",
       "Серийные номера модулей реле начинаются с: не с того же"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsDialog dialog(Ready(), ports_);
    dialog.findChild<QLineEdit*>("alarm_prefix")->setText("KV1-");
    if (auto* port = dialog.findChild<QComboBox*>(c.field)) {
      port->setEditText(c.value);
    } else {
      dialog.findChild<QLineEdit*>(c.field)->setText(c.value);
    }
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    const QString problem = dialog.findChild<QLabel*>("problem")->text();
    EXPECT_TRUE(problem.contains(c.problem)) << problem.toStdString();
    auto* pages = dialog.findChild<QTabWidget*>("pages");
    EXPECT_TRUE(pages->currentWidget()->isAncestorOf(dialog.findChild<QWidget*>(c.field)));
  }
  // Each side a beginning of its own is a set-up that works.
  SettingsDialog dialog(Ready(), ports_);
  dialog.findChild<QLineEdit*>("alarm_prefix")->setText("KV1-");
  dialog.findChild<QLineEdit*>("relay_prefix")->setText("KV2-");
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted)
      << dialog.findChild<QLabel*>("problem")->text().toStdString();
  EXPECT_EQ(dialog.Chosen().relay_prefix, "KV2-");
}

// The line's store is kept with the set-up, and read back as it was written.
TEST_F(SetUp, KeepsTheLinesServer) {
  const QString line = "postgresql://station@db-host:5432/kovit";
  Field<QLineEdit>("line_store")->setText(" " + line + " ");
  PressOk();
  EXPECT_EQ(dialog_.result(), QDialog::Accepted) << Problem().toStdString();
  const StationSettings chosen = dialog_.Chosen();
  EXPECT_EQ(chosen.line_store, line);
  QSettings stored(folder_.filePath("station.ini"), QSettings::IniFormat);
  ASSERT_TRUE(chosen.Save(stored));
  EXPECT_EQ(StationSettings::Load(stored).line_store, line);
}

// The dialog fits the screens stations have at their scale (as the window does).
TEST_F(SetUp, FitsTheStationsScreen) {
  dialog_.show();
  const double scale = dialog_.devicePixelRatioF();
  const QSize screen = scale >= 2  ? QSize(1920, 1200)
                       : scale > 1 ? QSize(1920, 1080)
                                   : QSize(1366, 768);
  const QSize needed = dialog_.minimumSizeHint() * scale;
  EXPECT_LE(needed.width(), screen.width());
  EXPECT_LE(needed.height(), screen.height() - 48 * scale) << needed.height() << " px high";
}

}  // namespace
}  // namespace kovit::station
