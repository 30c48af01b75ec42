// The station on a jig whose wire to input 5 breaks after its reference pair passed: the
// third pair that FAILs alike holds the jig, said large in Russian with what frees it and the
// units to test again; no unit is taken while it is held, across a restart of the station;
// the command line on the same store sees the same hold, and its release makes the reference
// pair due at the station; the station's own release needs a name and a reason.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QTimer>
#include <string>
#include <vector>

#include "testkit/run_program.h"
#include "tests/apps/station/station_rig.h"

namespace kovit::station {
namespace {

class HeldJigAtTheStation : public Station {
 protected:
  void OpenWithReferencePair(const simulator::JigSettings& jig) {
    Open(jig, "", [](QSettings& s) {
      s.setValue("station/jig", "J1");
      s.setValue("test/patterns", "quick");
      s.setValue("reference/required", true);
      s.setValue("reference/alarm_serial", "REF-A");
      s.setValue("reference/relay_serial", "REF-R");
    });
  }
  // Three pairs on a broken wire to input 5, after the reference pair passed.
  void HoldTheJig() {
    OpenWithReferencePair({});
    RunPair("REF-A", "REF-R");
    ASSERT_TRUE(Text("banner").contains("PASS")) << Text("banner").toStdString();
    simulator::JigSettings broken;
    broken.stuck = {{5, false}};
    simulator_.PlaceOnJig(broken);
    for (const char* n : {"1", "2", "3"}) {
      RunPair(QString("KV1-000%1").arg(n), QString("KV2-000%1").arg(n));
    }
  }
  testing::ProgramOutcome CommandLine(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(),
                     {"--store", folder_.filePath("store/results.sqlite").toStdString()});
    return testing::RunProgram(KOVIT_PRODUCTION_TEST, arguments);
  }
};

TEST_F(HeldJigAtTheStation, ABrokenWireHoldsTheJigUntilTheReferencePairPasses) {
  OpenWithReferencePair({});
  RunPair("REF-A", "REF-R");
  simulator::JigSettings broken;
  broken.stuck = {{5, false}};
  simulator_.PlaceOnJig(broken);
  auto* hold = Control<QLabel>("jig_hold");
  RunPair("KV1-0001", "KV2-0001");
  RunPair("KV1-0002", "KV2-0002");
  EXPECT_EQ(Text("banner"), "FAIL — брак: вход 5 залип в 0");
  EXPECT_FALSE(hold->isVisible());
  RunPair("KV1-0003", "KV2-0003");
  // The FAIL that completes the row is a retest, not a reject; the jig says why it stopped.
  EXPECT_EQ(Text("banner"), "FAIL — повторить после проверки стенда: вход 5 залип в 0");
  ASSERT_TRUE(hold->isVisible());
  EXPECT_EQ(hold->text(),
            "Стенд J1 остановлен: 3 модуля подряд: вход 5 залип в 0. Проверьте стенд эталонной "
            "парой (годная пара снимает остановку) или обслужите стенд и отметьте это в "
            "настройке.\nИспытать снова после проверки стенда: KV1-0001, KV2-0001, KV1-0002, "
            "KV2-0002, KV1-0003, KV2-0003");
  EXPECT_GT(hold->font().pointSizeF(), Control<QLabel>("diagnosis")->font().pointSizeF());
  EXPECT_TRUE(Control<QPushButton>("release_jig")->isVisible());
  EXPECT_TRUE(Text("prompt").startsWith("Эталонная пара")) << Text("prompt").toStdString();
  ExpectEveryTextToFit();

  // A unit scanned now is refused aloud and starts nothing.
  const int runs = window_->RunsFinished();
  const std::size_t polls = simulator_.AlarmBytesReceived();
  Scan("KV1-0004");
  EXPECT_EQ(Text("serial_problem"),
            "KV1-0004 не принят: стенд остановлен; отсканируйте модуль эталонной пары REF-A");
  EXPECT_FALSE(window_->Running());
  EXPECT_EQ(window_->RunsFinished(), runs);
  EXPECT_EQ(simulator_.AlarmBytesReceived(), polls);

  // The hold is the store's: a station started again finds it.
  window_.reset();
  OpenWithReferencePair(broken);
  ASSERT_TRUE(Control<QLabel>("jig_hold")->isVisible());
  EXPECT_TRUE(Text("jig_hold").startsWith("Стенд J1 остановлен")) << Text("jig_hold").toStdString();

  // A reference pair that fails on the broken wire keeps it held; one that passes frees it.
  RunPair("REF-A", "REF-R");
  EXPECT_TRUE(Control<QLabel>("jig_hold")->isVisible());
  simulator_.PlaceOnJig({});
  RunPair("REF-A", "REF-R");
  EXPECT_FALSE(Control<QLabel>("jig_hold")->isVisible()) << Text("jig_hold").toStdString();
  EXPECT_FALSE(Control<QPushButton>("release_jig")->isVisible());
  EXPECT_EQ(Text("prompt"), "Серийный номер модуля аварий:");
  RunPair("KV1-0004", "KV2-0004");
  EXPECT_TRUE(Text("banner").startsWith("PASS")) << Text("banner").toStdString();
  EXPECT_EQ(window_->RunsFinished(), 3) << "the runs since the station's restart";
}

TEST_F(HeldJigAtTheStation, TheCommandLineSeesTheHoldAndItsReleaseMakesTheReferencePairDue) {
  HoldTheJig();
  ASSERT_TRUE(Control<QLabel>("jig_hold")->isVisible());
  // The command line on the station's store: the same hold, and no test on the held jig.
  const auto stations = CommandLine({"--report", "stations", "--format", "csv"});
  EXPECT_NE(stations.out.find(",J1,since "), std::string::npos) << stations.out;
  const auto refused =
      CommandLine({"--alarm-port", "/nonexistent/alarm", "--relay-port", "/nonexistent/relay",
                   "--alarm-serial", "KV1-0009", "--relay-serial", "KV2-0009", "--jig", "J1",
                   "--out", folder_.filePath("cli").toStdString()});
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_NE(refused.err.find("nothing was tested: Jig J1 is stopped"), std::string::npos)
      << refused.err;
  const auto released = CommandLine(
      {"--release-jig", "J1", "--reason", "wire re-soldered", "--operator", "Engineer"});
  ASSERT_EQ(released.exit_status, 0) << released.err;

  // At the next scan the station reads the release: free, and the reference pair first.
  simulator_.PlaceOnJig({});
  Scan("KV1-0005");
  EXPECT_FALSE(Control<QLabel>("jig_hold")->isVisible());
  EXPECT_EQ(Text("serial_problem"), "Сначала эталонная пара: отсканируйте эталонный модуль REF-A")
      << Text("serial_problem").toStdString();
  EXPECT_FALSE(window_->Running());
  RunPair("REF-A", "REF-R");
  RunPair("KV1-0005", "KV2-0005");
  EXPECT_TRUE(Text("banner").startsWith("PASS")) << Text("banner").toStdString();
}

// The station's own release: refused until both who and why are given, then kept.
TEST_F(HeldJigAtTheStation, TheStationsReleaseNeedsWhoAndWhy) {
  HoldTheJig();
  ASSERT_TRUE(Control<QPushButton>("release_jig")->isVisible());
  std::vector<bool> ok_enabled;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->objectName() != "release_dialog") return;
    QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    auto* who = dialog->findChild<QLineEdit*>("release_operator");
    auto* why = dialog->findChild<QLineEdit*>("release_reason");
    ok_enabled.push_back(ok->isEnabled());
    who->setText("Engineer");
    ok_enabled.push_back(ok->isEnabled());
    why->setText("  ");
    ok_enabled.push_back(ok->isEnabled());
    why->setText("wire re-soldered");
    ok_enabled.push_back(ok->isEnabled());
    ok->click();
    if (QApplication::activeModalWidget() == dialog) dialog->reject();
  });
  answer.start(20);
  Control<QPushButton>("release_jig")->click();
  answer.stop();
  EXPECT_EQ(ok_enabled, (std::vector<bool>{false, false, false, true}));
  EXPECT_FALSE(Control<QLabel>("jig_hold")->isVisible());
  const auto released = CommandLine({"--release-jig", "J1", "--reason", "x", "--operator", "E"});
  EXPECT_EQ(released.exit_status, 1) << "the station's release was not kept: " << released.err;
  // Released: the reference pair is due before the next unit.
  EXPECT_TRUE(Text("prompt").startsWith("Эталонная пара")) << Text("prompt").toStdString();
}

// A suspect FAIL is the jig's, not the unit's: it does not send the unit to repair.
TEST_F(HeldJigAtTheStation, ASuspectFailDoesNotCountTowardRepair) {
  simulator::JigSettings broken;
  broken.stuck = {{5, false}};
  Open(broken, "", [](QSettings& s) {
    s.setValue("station/jig", "J1");
    s.setValue("test/patterns", "quick");
    s.setValue("units/max_failed_attempts", 1);
  });
  for (const char* n : {"1", "2", "3"}) {
    RunPair(QString("KV1-000%1").arg(n), QString("KV2-000%1").arg(n));
  }
  ASSERT_TRUE(Control<QLabel>("jig_hold")->isVisible());
  ASSERT_EQ(CommandLine({"--mark-jig", "serviced", "--jig", "J1"}).exit_status, 0);
  simulator_.PlaceOnJig({});
  // Its one FAIL was suspect: at a limit of one failed attempt it is still tested.
  Scan("KV1-0001");
  EXPECT_EQ(Text("prompt"), "Серийный номер модуля реле:") << Text("banner").toStdString();
  const int before = window_->RunsFinished();
  Scan("KV2-0001");
  WAIT_UNTIL(window_->RunsFinished() == before + 1);
  EXPECT_TRUE(Text("banner").startsWith("PASS")) << Text("banner").toStdString();
}

}  // namespace
}  // namespace kovit::station
