// The record's reader is its writer's inverse: every run written as JSON reads back equal,
// field by field; an earlier format still reads.
#include "record/record_reader.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "record/record.h"
#include "tests/store/sample_runs.h"

namespace kovit::record {
namespace {

// Works on its own copy and overwrites the traceability fields, some limits and the latency, then
// hands the copy back. FirstFormatStillReads relies on the lot being non-empty here: it proves
// that the reader drops it for format 1.
RunRecord Traced(RunRecord record) {
  record.alarm_revision = "B2";
  record.relay_revision = "C1";
  record.lot = "WO-2026-118";
  record.jig = "jig-3";
  record.known_good = KnownGood::kRelay;
  // 10800 s, which agrees with the zone named on the next line.
  record.result.utc_offset_s = 3 * 3600;
  record.result.zone = "Europe/Moscow";
  // Three different values, so that two of them exchanged between writer and reader would fail the
  // comparison.
  record.result.latency = {std::chrono::microseconds(16100), std::chrono::microseconds(16300),
                           std::chrono::microseconds(17900)};
  record.setup.limits.marginal_percent = 75;
  record.setup.limits.latency = std::chrono::milliseconds(20);
  // Text outside ASCII, with quotation marks of its own, must come through the JSON unchanged.
  record.company = "ООО «Ковит-Электро»";
  record.part_number = "KV-AI8-R8";
  return record;
}

// Builds one run for each shape a record can take, then writes and reads them all in a single
// loop. A new kind of run needs only another entry in the list.
TEST(RecordRoundTrip, EveryKindOfRunReadsBackAsWritten) {
  const QDateTime at = QDateTime::fromString("2026-12-14T16:53:27.250", Qt::ISODateWithMs);
  std::vector<std::pair<const char*, RunRecord>> runs;
  runs.emplace_back("pass", testing::SampleRun("id-pass", "A1", "R1", Outcome::kPass, at));
  // The second number is the other channel of a pair and is 0 where a fault concerns one channel;
  // the third is the step it first showed in. Bridged 4 and 5 from step 5 is thus 4, 5, 5, and
  // slow channel 5 from step 6 is 5, 0, 6.
  const Fault faults[] = {
      {FaultKind::kStuckAt0, 3, 0, 4, "channel 3 stuck at 0"},
      {FaultKind::kStuckAt1, 2, 0, 1, "channel 2 stuck at 1"},
      {FaultKind::kBridgedOr, 4, 5, 5, "channels 4 and 5 bridged (wired-OR)"},
      {FaultKind::kBridgedAnd, 6, 7, 12, "channels 6 and 7 bridged (wired-AND)"},
      {FaultKind::kSwapped, 1, 2, 2, "channels 1 and 2 swapped"},
      {FaultKind::kWrongReading, 8, 0, 9, "channel 8 reads wrong from step 9"},
      {FaultKind::kSlow, 5, 0, 6, "channel 5 slow (settled in 41 ms in step 6, limit 30 ms)"},
      {FaultKind::kChattering, 1, 0, 2, "channel 1 chattering (3 reversals in step 2)"},
  };
  for (const Fault& fault : faults) {
    auto run = testing::SampleRun("id-" + QString(Name(fault.kind)), "A2", "R2", Outcome::kFail, at,
                                  {fault});
    run.result.first_failing_step = fault.first_step;
    // Channels count from 1 and the array from 0, so a fault on channel 6 changes element 5. The
    // second step is changed whichever step the fault names: the run only has to read back equal,
    // not to be a plausible measurement.
    auto& channel = run.result.steps[1].channels[fault.channel - 1];
    // Across the fault kinds this puts the slow, the chattering and the wrong verdict through the
    // JSON.
    channel.verdict = fault.kind == FaultKind::kSlow         ? ChannelVerdict::kSlow
                      : fault.kind == FaultKind::kChattering ? ChannelVerdict::kChattering
                                                             : ChannelVerdict::kWrong;
    channel.chatter = 3;
    // An absent settling time must come back absent, not as zero.
    channel.settle.reset();
    runs.emplace_back(Name(fault.kind), run);
  }
  auto error = testing::SampleRun("id-error", "A3", "R3", Outcome::kError, at);
  error.result.error = RunError{"first poll", "no reply from the alarm module on COM3", 0};
  // A run can stop before its first step, so an empty list of steps has to survive too.
  error.result.steps.clear();
  runs.emplace_back("error", error);
  auto aborted = testing::SampleRun("id-aborted", "A4", "R4", Outcome::kAborted, at);
  aborted.result.steps.resize(5);
  // The fifth and last step was cut short before its reading: a step without a reading differs
  // from one that read 0.
  aborted.result.steps[4].read.reset();
  runs.emplace_back("aborted", aborted);
  // The steps measured a pass, but the relays could not be switched off after them.
  auto unswitched = testing::SampleRun("id-unswitched", "A6", "R6", Outcome::kError, at);
  unswitched.result.error = RunError{"end", "the relays may still be on", 5};
  // The final outcome and the measured one differ here, so a reader that filled one from the other
  // would be caught.
  unswitched.result.measured_outcome = Outcome::kPass;
  runs.emplace_back("relays not switched off", unswitched);
  auto busy = testing::SampleRun("id-busy", "A7", "R7", Outcome::kError, at);
  busy.result.error = RunError{"open", "cannot open the alarm module's port COM3", 5};
  busy.result.steps.clear();
  // Nothing was written because the port did not open. A reader that took true for granted would
  // fail on this run.
  busy.result.wrote_to_ports = false;
  runs.emplace_back("busy port", busy);
  runs.emplace_back("traced",
                    Traced(testing::SampleRun("id-traced", "A5", "R5", Outcome::kPass, at)));

  for (const auto& [name, written] : runs) {
    SCOPED_TRACE(name);
    const auto read = RecordFromJson(RecordJson(written));
    // A refused record ends the whole test, since the lines below dereference the result; the runs
    // after it are then not checked.
    ASSERT_TRUE(read) << read.error().text.toStdString();
    // Field by field, so that a failure names the one that differs.
    EXPECT_EQ(read->id, written.id);
    EXPECT_EQ(read->alarm_serial, written.alarm_serial);
    EXPECT_EQ(read->relay_serial, written.relay_serial);
    EXPECT_EQ(read->alarm_revision, written.alarm_revision);
    EXPECT_EQ(read->relay_revision, written.relay_revision);
    EXPECT_EQ(read->lot, written.lot);
    EXPECT_EQ(read->jig, written.jig);
    EXPECT_EQ(read->known_good, written.known_good);
    EXPECT_EQ(read->station, written.station);
    EXPECT_EQ(read->operator_name, written.operator_name);
    EXPECT_EQ(read->program, written.program);
    EXPECT_EQ(read->company, written.company);
    EXPECT_EQ(read->part_number, written.part_number);
    EXPECT_EQ(read->result.wrote_to_ports, written.result.wrote_to_ports);
    EXPECT_EQ(read->result.measured_outcome, written.result.measured_outcome);
    EXPECT_EQ(read->setup, written.setup);
    EXPECT_EQ(read->result.outcome, written.result.outcome);
    EXPECT_EQ(read->result.error, written.result.error);
    EXPECT_EQ(read->result.faults, written.result.faults);
    EXPECT_EQ(read->result.first_failing_step, written.result.first_failing_step);
    EXPECT_EQ(read->result.resolution, written.result.resolution);
    EXPECT_EQ(read->result.started, written.result.started);
    EXPECT_EQ(read->result.ended, written.result.ended);
    EXPECT_EQ(read->result.utc_offset_s, written.result.utc_offset_s);
    EXPECT_EQ(read->result.zone, written.result.zone);
    EXPECT_EQ(read->result.latency, written.result.latency);
    EXPECT_EQ(read->reference, written.reference);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the written
    // one's size.
    ASSERT_EQ(read->result.steps.size(), written.result.steps.size());
    for (std::size_t i = 0; i < written.result.steps.size(); ++i) {
      EXPECT_EQ(read->result.steps[i], written.result.steps[i]) << "step " << i + 1;
    }
    // Comes last as a net for what the list above does not name: a difference that the record's
    // own equality sees still fails, only without saying where.
    EXPECT_EQ(*read, written);
  }
}

// A record of the first format, as stations wrote them before: read, its new fields empty.
TEST(RecordRoundTrip, FirstFormatStillReads) {
  // Starts from a record with its newer fields filled, so that the empty values expected below can
  // come only from the format number and not from fields that were empty anyway.
  auto record =
      Traced(testing::SampleRun("id-v1", "A1", "R1", Outcome::kPass,
                                QDateTime::fromString("2026-11-02T10:00:00", Qt::ISODate)));
  QByteArray json = RecordJson(record);
  // Only the number changes; the lot and the other newer fields stay in the text. The search
  // depends on the writer's exact spacing: if that changed, nothing would be replaced, the record
  // would still be read in the current format, and the lot check below would fail.
  json.replace(QString("\"format_version\": %1").arg(kRecordFormatVersion).toUtf8(),
               "\"format_version\": 1");
  const auto read = RecordFromJson(json);
  ASSERT_TRUE(read) << read.error().text.toStdString();
  EXPECT_EQ(read->alarm_serial, "A1");
  EXPECT_EQ(read->result.utc_offset_s, 3 * 3600);  // the station's local day, from the record
  // The text still holds "WO-2026-118"; under format 1 it is not taken over.
  EXPECT_EQ(read->lot, "");
  EXPECT_EQ(read->program.commit, "");
}

// Records of format 2 do not say whether the run wrote to a port: only a run that stopped
// while opening its ports, or at its first byte, wrote nothing.
TEST(RecordRoundTrip, SecondFormatSaysWhetherTheRunWroteFromWhereItStopped) {
  // The place where the error happened decides, not its text or code: "start" and "step 4" carry
  // the same message and the same code 5, yet the first means nothing was written and the second
  // that something was.
  const QDateTime at = QDateTime::fromString("2026-11-02T10:00:00", Qt::ISODate);
  const struct {
    const char* name;
    Outcome outcome;
    std::optional<RunError> error;
    bool wrote;
  } cases[] = {
      {"pass", Outcome::kPass, std::nullopt, true},
      {"fail", Outcome::kFail, std::nullopt, true},
      {"a busy port", Outcome::kError, RunError{"open", "busy", 16}, false},
      {"the first byte refused", Outcome::kError, RunError{"start", "cannot write", 5}, false},
      {"no reply", Outcome::kError, RunError{"first poll", "no reply", 0}, true},
      {"a line lost mid-run", Outcome::kError, RunError{"step 4", "cannot write", 5}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto record = testing::SampleRun("id-v2", "A1", "R1", c.outcome, at);
    record.result.error = c.error;
    // Set to the opposite of what is expected, so a value that leaked through from the record
    // would fail in every row: the pass row puts in false and wants true.
    record.result.wrote_to_ports = !c.wrote;  // what the old format cannot say is inferred
    // Edited as a JSON object rather than as text, because whole keys have to go and not just a
    // number.
    QJsonObject root = QJsonDocument::fromJson(RecordJson(record)).object();
    root["format_version"] = 2;
    root.remove("wrote_to_ports");
    root.remove("measured_outcome");
    root.remove("page");
    const auto read = RecordFromJson(QJsonDocument(root).toJson());
    ASSERT_TRUE(read) << read.error().text.toStdString();
    EXPECT_EQ(read->result.wrote_to_ports, c.wrote);
  }
}

}  // namespace
}  // namespace kovit::record
