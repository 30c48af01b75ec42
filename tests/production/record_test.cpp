// The records of a passing and a failing run, read back as their readers read them.
#include "record/record.h"

#include "production/loopback_run.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include "serial/posix_serial_device.h"
#include "tests/production/test_limits.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::production {

using namespace kovit::record;
namespace {

// A real loopback run against the simulated jig produces each record, which is then encoded and
// parsed again with Qt's JSON or XML reader, so the checks see what a consumer would. The record's
// identity and setup are filled in before the run and its result after it, and the run uses the
// record's own setup, so the ports and limits written are those that applied. The passing run
// checks the complete JSON layout; a run with input 3 stuck at 0 checks how a failure appears in
// JSON and in JUnit form.
RunRecord RecordOfARun(const simulator::JigSettings& jig) {
  simulator::ModuleSimulator simulator;
  simulator.PlaceOnJig(jig);
  serial::PosixSerialDevice device;
  RunRecord record;
  record.id = "0b7e4c2a-5d1f-4a7e-9c3b-2f6d8e1a9b40";
  record.alarm_serial = "A-0001";
  record.relay_serial = "R.0002";
  record.known_good = KnownGood::kRelay;
  record.station = "line-2";
  record.operator_name = "Operator One";
  record.setup = {simulator.AlarmPath(),
                  simulator.RelayPath(),
                  {},
                  PatternSet::kFull,
                  testing::kBusyMachineLimits};
  std::atomic<bool> stop{false};
  record.result = RunLoopback(device, record.setup, stop);
  return record;
}

// Uses EXPECT because a fatal assertion cannot be used in a function that returns a value. If
// parsing fails the object is empty, and the caller's lookups then read as empty strings, zeros
// and false.
QJsonObject Json(const RunRecord& record) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(RecordJson(record), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return document.object();
}

TEST(RecordJson, OfAPassingRunHoldsWhoWhatHowAndEveryStep) {
  const RunRecord record = RecordOfARun({});
  const QJsonObject json = Json(record);
  EXPECT_EQ(json["format"].toString(), "kovit-production-record");
  EXPECT_EQ(json["format_version"].toInt(), kRecordFormatVersion);
  EXPECT_EQ(json["id"].toString(), record.id);
  EXPECT_EQ(json["program"]["name"].toString(), "kovit-production-test");
  // Only its presence is checked, so a new version does not break the test.
  EXPECT_FALSE(json["program"]["version"].toString().isEmpty());
  EXPECT_EQ(json["station"].toString(), "line-2");
  EXPECT_EQ(json["operator"].toString(), "Operator One");
  EXPECT_EQ(json["units"]["alarm"]["serial"].toString(), "A-0001");
  EXPECT_FALSE(json["units"]["alarm"]["known_good"].toBool());
  EXPECT_EQ(json["units"]["relay"]["serial"].toString(), "R.0002");
  EXPECT_TRUE(json["units"]["relay"]["known_good"].toBool());
  EXPECT_EQ(json["ports"]["alarm"].toString().toStdString(), record.setup.alarm_port);
  EXPECT_EQ(json["patterns"].toString(), "full");
  // This and the next two values come from kBusyMachineLimits and must change with it, as must the
  // 600 ms in the JUnit failure message.
  EXPECT_EQ(json["limits"]["settle_ms"].toInt(), 200);
  EXPECT_EQ(json["limits"]["confirm_reads"].toInt(), 3);
  EXPECT_EQ(json["limits"]["step_ms"].toInt(), 600);
  EXPECT_EQ(json["wiring"].toArray().size(), 8);
  // The array counts from 0 and the channels from 1, so index 2 is relay 3, wired straight to
  // input 3.
  EXPECT_EQ(json["wiring"][2]["relay"].toInt(), 3);
  EXPECT_EQ(json["wiring"][2]["input"].toInt(), 3);
  for (const char* when : {"started", "ended"}) {
    // Both spellings of a zero offset are accepted.
    EXPECT_TRUE(json[when]["utc"].toString().endsWith("+00:00") ||
                json[when]["utc"].toString().endsWith("Z"))
        << json[when]["utc"].toString().toStdString();
    EXPECT_FALSE(json[when]["local"].toString().isEmpty());
    EXPECT_FALSE(json[when]["zone"].toString().isEmpty());
  }
  EXPECT_GT(json["settle_resolution_ms"].toDouble(), 0.0);
  EXPECT_EQ(json["outcome"].toString(), "PASS");
  // A missing key reads as undefined, not null, so this also proves that the key is written.
  EXPECT_TRUE(json["first_failing_step"].isNull());
  EXPECT_TRUE(json["error"].isNull());
  EXPECT_TRUE(json["diagnosis"]["faults"].toArray().isEmpty());

  const QJsonArray steps = json["steps"].toArray();
  // All off, eight walking-one, eight walking-zero and all on: 1 + 8 + 8 + 1 = 18. It is fatal
  // because the entries are indexed next.
  ASSERT_EQ(steps.size(), 18);
  const QJsonObject walking_three = steps[3].toObject();  // 0x00, 0x01, 0x02, then 0x04
  EXPECT_EQ(walking_three["index"].toInt(), 4);
  EXPECT_EQ(walking_three["relays"].toString(), "0x04");
  EXPECT_EQ(walking_three["expected"].toString(), "0x04");
  EXPECT_EQ(walking_three["read"].toString(), "0x04");
  EXPECT_TRUE(walking_three["confirmed"].toBool());
  // The relays operate in 8 ms on the simulated jig.
  EXPECT_GE(walking_three["settle_ms"].toDouble(), 8.0);
  // Index 2 is input 3, which is bit 2 of the step's 0x04, so it is the one input expected to read
  // 1.
  const QJsonObject input3 = walking_three["channels"][2].toObject();
  EXPECT_EQ(input3["input"].toInt(), 3);
  EXPECT_EQ(input3["expected"].toInt(), 1);
  EXPECT_EQ(input3["read"].toInt(), 1);
  EXPECT_EQ(input3["result"].toString(), "pass");
  EXPECT_GE(input3["settle_ms"].toDouble(), 8.0);
}

TEST(RecordJson, OfAFailingRunNamesTheFaultAndTheFirstFailingStep) {
  simulator::JigSettings jig;
  // Input 3 is held at 0 whatever relay 3 does.
  jig.stuck = {{3, false}};
  const QJsonObject json = Json(RecordOfARun(jig));
  EXPECT_EQ(json["outcome"].toString(), "FAIL");
  // Step 4 is the first to switch relay 3 on.
  EXPECT_EQ(json["first_failing_step"].toInt(), 4);
  const QJsonArray faults = json["diagnosis"]["faults"].toArray();
  ASSERT_EQ(faults.size(), 1);
  EXPECT_EQ(faults[0]["kind"].toString(), "stuck_at_0");
  EXPECT_EQ(faults[0]["channel"].toInt(), 3);
  EXPECT_EQ(faults[0]["text"].toString(), "channel 3 stuck at 0");
  // With the relay module known to be good, the fault is the alarm module's or the jig's.
  EXPECT_TRUE(json["diagnosis"]["location"].toString().contains("alarm module or the jig"));
  const QJsonObject step4 = json["steps"][3].toObject();
  // The expected 0x04 is never read, as input 3 stays at 0 and the step reads 0x00.
  EXPECT_FALSE(step4["confirmed"].toBool());
  EXPECT_EQ(step4["read"].toString(), "0x00");
  EXPECT_EQ(step4["channels"][2]["result"].toString(), "fail");
  // An input that never reached its level has no settle time; a 0 would look like an instant one.
  EXPECT_TRUE(step4["channels"][2]["settle_ms"].isNull());
}

TEST(RecordJUnit, IsASuiteWithPropertiesAndACasePerChannelMeasurement) {
  simulator::JigSettings jig;
  jig.stuck = {{3, false}};
  const RunRecord record = RecordOfARun(jig);
  const auto junit = RecordJUnit(record);
  // Checked before the dereference below, since encoding can fail and then holds an error instead
  // of text.
  ASSERT_TRUE(junit) << junit.error().text.toStdString();
  QXmlStreamReader xml(*junit);
  QMap<QString, QString> properties;
  int testcases = 0;
  int failures = 0;
  QString first_failure;
  QXmlStreamAttributes suite;
  // One pass gathers everything. atEnd also turns true on malformed XML, so the loop ends either
  // way and hasError tells the two apart afterwards.
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    // Kept in a variable because the reader's attributes belong to the current element and are
    // gone after the next read.
    if (xml.name() == u"testsuite") suite = xml.attributes();
    if (xml.name() == u"property") {
      properties[xml.attributes().value("name").toString()] =
          xml.attributes().value("value").toString();
    }
    if (xml.name() == u"testcase") ++testcases;
    if (xml.name() == u"failure") {
      // Only the first message is kept, in document order.
      if (first_failure.isEmpty()) first_failure = xml.attributes().value("message").toString();
      ++failures;
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  // One test case per channel in each step: 18 * 8 = 144.
  EXPECT_EQ(testcases, 18 * 8);
  // The totals in the suite's attributes must agree with the elements actually counted, since
  // readers may rely on either.
  EXPECT_EQ(suite.value("tests").toInt(), testcases);
  EXPECT_EQ(suite.value("failures").toInt(), failures);
  // A failing unit counts as failures; errors are kept for a station that could not test.
  EXPECT_EQ(suite.value("errors").toInt(), 0);
  // Input 3 fails wherever relay 3 is on: its walking-one step, seven walking-zero steps and
  // all-on. (A machine busy enough to hold a reply past the settle limit adds slow ones.)
  EXPECT_GE(failures, 1 + 7 + 1);
  EXPECT_EQ(properties["alarm_serial"], "A-0001");
  EXPECT_EQ(properties["relay_serial"], "R.0002");
  EXPECT_EQ(properties["station"], "line-2");
  EXPECT_EQ(properties["operator"], "Operator One");
  // The first failure is channel 3 in step 4, where relay 3 is first switched on: 1 expected, 0
  // read until the step limit ran out.
  EXPECT_EQ(first_failure, "expected 1, read 0 within the step limit of 600 ms");
}

}  // namespace
}  // namespace kovit::production
